"""Runs mypy's stubtest on `dravo_core._native` and on each submodule's stub.

At run time the submodules are attributes of `_native` only, not entries of
`sys.modules`. So stubtest on `dravo_core._native` alone checks the module's
names but not the submodules' stubs (it does not follow module attributes),
and stubtest cannot import a submodule by its stub's name
(`dravo_core._native_submodules.<name>`). This script enters each submodule
under that name first, then runs stubtest on all six. Extra arguments go to
stubtest; the exit status is stubtest's.
"""

import sys

from mypy import stubtest

from dravo_core import _native

STUBS = "dravo_core._native_submodules"

modules = ["dravo_core._native"]
for name in _native.__all__:
    sys.modules[f"{STUBS}.{name}"] = getattr(_native, name)
    modules.append(f"{STUBS}.{name}")
sys.argv[1:] = modules + sys.argv[1:]
sys.exit(stubtest.main())
