"""Set-up shared by every test file."""
import os

import pytest

# `make test` preloads the sanitizer runtime into this interpreter so that the
# sanitized module can load. The programs the tests start (node, the dump
# tools, which carry their own runtime) must not inherit it.
# A Python child that imports the module needs it again: it is kept in
# DRAVO_PYTHON_PRELOAD for such children.
if "asan" in os.environ.get("LD_PRELOAD", ""):
    os.environ["DRAVO_PYTHON_PRELOAD"] = os.environ.pop("LD_PRELOAD")


@pytest.hookimpl(optionalhook=True)
def pytest_xdist_setupnodes(config, specs):
    # pytest's workers (`-n`) import the module too: they start with the
    # preload, and each drops it again above.
    if "DRAVO_PYTHON_PRELOAD" in os.environ:
        os.environ["LD_PRELOAD"] = os.environ["DRAVO_PYTHON_PRELOAD"]
