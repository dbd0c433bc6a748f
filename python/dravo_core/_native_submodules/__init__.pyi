# Stubs alone: the modules of this package are the submodules of
# `dravo_core._native` (see `_native.pyi`), which exist at run time only as
# attributes of `_native`. Nothing here can be imported at run time.
