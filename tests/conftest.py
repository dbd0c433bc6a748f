"""Set-up shared by every test file."""
import os

# `make test` preloads the sanitizer runtime into this interpreter so that the
# sanitized module can load. The programs the tests start (node, npm, the
# dump tools, which carry their own runtime) must not inherit it.
if "asan" in os.environ.get("LD_PRELOAD", ""):
    del os.environ["LD_PRELOAD"]
