"""Where the tests find the programs they drive besides the module, and what
becomes of a test whose program is missing.

The test tools (the dump programs of the differential tests) come from the
build whose module the tests import: that build lists them in its
test_tools.json. `make test` names the file in DRAVO_TEST_TOOLS; one tool's
variable (DRAVO_FLUENT_DUMP, ...) names that tool alone. Node and the
reference packages of tests/node are what `make node` installs; `make test`
puts that Node first on PATH.
"""

import glob
import json
import os
import pathlib
import shutil
import subprocess
import sys

import pytest

NODE_DIR = pathlib.Path(__file__).resolve().parent / "node"


# Every skip of the tests is one of two kinds, and goes through one of these
# two functions:
#   missing(reason)      a tool that set-up installs (Node, a reference
#                        package, a test tool of the C++ build): under
#                        CI=true, where set-up has run, the test fails instead;
#   beyond_setup(reason) what no set-up changes: an ability the running CPython
#                        lacks, or a limit of the sanitized build. These are the
#                        skips the README lists.


def missing(reason):
    """Skips the test for want of a tool; under CI=true, where set-up installs
    every tool the tests use, fails it instead."""
    if os.environ.get("CI") == "true":
        pytest.fail(f"{reason} (CI installs every tool the tests use)", pytrace=False)
    pytest.skip(reason)


def beyond_setup(reason):
    """Skips the test (or the rest of it) for what no set-up can change."""
    pytest.skip(reason)


SANITIZED = "DRAVO_PYTHON_PRELOAD" in os.environ  # set by conftest under `make test`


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


SUPPORTED_PYTHONS = ("3.11", "3.12", "3.13")


def _python_version(path):
    """The "3.x" version of the interpreter at `path`, or None where it does
    not run."""
    try:
        done = subprocess.run([path, "-c", "import sys; print('%d.%d' % sys.version_info[:2])"],
                              capture_output=True, text=True, timeout=60)
    except (OSError, subprocess.SubprocessError):
        return None
    return done.stdout.strip() if done.returncode == 0 else None


def pythons():
    """Every supported CPython this machine has, one per version: the running
    interpreter always, then DRAVO_PYTHON_311 (312, 313), those on PATH and
    those under pyenv, the first found of each version winning.

    Set-up installs only the running one, so it is all that a test may
    require; the others are compared with where they are found."""
    found = {f"{sys.version_info[0]}.{sys.version_info[1]}": sys.executable}
    candidates = []
    for version in SUPPORTED_PYTHONS:
        explicit = os.environ.get(f"DRAVO_PYTHON_{version.replace('.', '')}")
        if explicit:
            candidates.append(explicit)
    for version in SUPPORTED_PYTHONS:
        candidates += filter(None, [shutil.which(f"python{version}")])
    candidates += filter(None, [shutil.which("python3")])
    for version in SUPPORTED_PYTHONS:
        candidates += sorted(glob.glob(f"/root/.pyenv/versions/{version}.*/bin/python3"), reverse=True)
    for path in candidates:
        version = _python_version(path)
        if version in SUPPORTED_PYTHONS and version not in found:
            found[version] = path
    return dict(sorted(found.items()))


def note(request, text):
    """Adds `text` to the notes that pytest prints at its close, once for
    each distinct text (what a test compared with, say)."""
    request.node.user_properties.append(("note", text))
