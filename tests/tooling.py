"""Where the tests find the programs they drive besides the module, and what
becomes of a test whose program is missing.

The test tools (the dump programs of the differential tests) come from the
build whose module the tests import: that build lists them in its
test_tools.json. `make test` names the file in DRAVO_TEST_TOOLS; one tool's
variable (DRAVO_FLUENT_DUMP, ...) names that tool alone. Node and the
reference packages of tests/node are what `make node` installs; `make test`
puts that Node first on PATH.
"""

import json
import os
import pathlib
import shutil

import pytest

NODE_DIR = pathlib.Path(__file__).resolve().parent / "node"


def missing(reason):
    """Skips the test for want of a tool; under CI=true, where set-up installs
    every tool the tests use, fails it instead."""
    if os.environ.get("CI") == "true":
        pytest.fail(f"{reason} (CI installs every tool the tests use)", pytrace=False)
    pytest.skip(reason)


def tools_manifest():
    explicit = os.environ.get("DRAVO_TEST_TOOLS")
    if explicit:
        return pathlib.Path(explicit)
    from dravo_core import _native
    # <build>/python/dravo_core/_native*.so in a build tree.
    return pathlib.Path(_native.__file__).resolve().parents[2] / "test_tools.json"


def find_tool(name, variable):
    """The path of the test tool `name`, or None where the build has none."""
    explicit = os.environ.get(variable)
    if explicit:
        return pathlib.Path(explicit)
    manifest = tools_manifest()
    if not manifest.is_file():
        return None
    path = json.loads(manifest.read_text()).get(name)
    return pathlib.Path(path) if path and os.path.exists(path) else None


def require_tool(name, variable):
    tool = find_tool(name, variable)
    if tool is None:
        missing(f"{name} is built only by the C++ test build (DRAVO_BUILD_TESTS=ON)")
    return tool


def require_node(*packages):
    """Node on PATH with the named packages of tests/node installed."""
    if shutil.which("node") is None:
        missing("node is needed for the reference tools (`make node` installs it)")
    absent = [p for p in packages if not (NODE_DIR / "node_modules" / p / "package.json").exists()]
    if absent:
        missing(f"tests/node lacks {', '.join(absent)} (`make node` installs them)")
