"""A seeded sample of hostile arguments for every entry point of the module.

The generator (fuzz/hostile_arguments.py, whose long runs `make fuzz-long`
starts) replaces arguments, or items inside them, by objects that run Python
code while they are converted: code that drops the tree the arguments were
read from, collects, calls back into the module, changes other arguments or
raises. Every call must return or raise an ordinary Exception, and give the
plain arguments' result when the stand-ins changed nothing.
"""
import importlib.util
import pathlib

import pytest

from dravo_core import _native

_PATH = pathlib.Path(__file__).resolve().parent.parent / "fuzz" / "hostile_arguments.py"
_SPEC = importlib.util.spec_from_file_location("hostile_arguments", _PATH)
hostile = importlib.util.module_from_spec(_SPEC)
_SPEC.loader.exec_module(hostile)


def public_callables():
    """Every function, constructor and public method the module publishes."""
    names = set()
    for submodule_name in _native.__all__:
        submodule = getattr(_native, submodule_name)
        for name in submodule.__all__:
            value = getattr(submodule, name)
            if not isinstance(value, type):
                if callable(value):
                    names.add(name)
                continue
            if issubclass(value, BaseException):
                continue
            classes = [(name, value)] + [
                (f"{name}.{variant}", getattr(value, variant)) for variant in dir(value)
                if isinstance(getattr(value, variant), type) and variant != "__class__"
                and issubclass(getattr(value, variant), value)]
            for class_name, cls in classes:
                if cls.__text_signature__ is not None:
                    names.add(class_name)
                names.update(f"{class_name}.{method}" for method, member in vars(cls).items()
                             if not method.startswith("_") and callable(member))
    return names


def test_every_public_callable_is_driven():
    missing = public_callables() - set(hostile.ENTRY_POINTS)
    assert not missing


@pytest.mark.parametrize("seed", range(3))
def test_a_sample_of_hostile_arguments(seed):
    assert hostile.run(seed, cases=len(hostile.ENTRY_POINTS) * 2) > 0
