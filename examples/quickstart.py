"""Imports the native module and shows what it offers."""
import inspect

from dravo_core import _native

print("dravo_core._native submodules:", ", ".join(_native.__all__))
for name in _native.__all__:
    module = getattr(_native, name)
    print(f"\n{name}:")
    for member_name in module.__all__:
        member = getattr(module, member_name)
        if inspect.isbuiltin(member):
            print(f"  {member_name}{member.__text_signature__}")
        elif isinstance(member, type) and issubclass(member, BaseException):
            base = member.__bases__[0].__name__
            print(f"  exception {member.__module__}.{member_name}({base})")
        elif isinstance(member, type):
            signature = member.__text_signature__ or ""
            print(f"  class {member_name}{signature}")
        else:
            print(f"  {member_name} = {type(member).__name__} of {len(member)}")

print("\nHTML void elements:", ", ".join(sorted(_native.template_parser.HTML_VOID_ELEMENTS)))
