"""Set-up shared by every test file."""
import os

# `make test` preloads the sanitizer runtime into this interpreter so that the
# sanitized module can load. The programs the tests start (node, npm, the
# dump tools, which carry their own runtime) must not inherit it.
# A Python child that imports the module needs it again: it is kept in
# DRAVO_PYTHON_PRELOAD for such children.
if "asan" in os.environ.get("LD_PRELOAD", ""):
    os.environ["DRAVO_PYTHON_PRELOAD"] = os.environ.pop("LD_PRELOAD")
