"""Imports the native module and shows what it offers."""
from dravo_core import _native

print("dravo_core._native submodules:", ", ".join(getattr(_native, "__all__", [])))
