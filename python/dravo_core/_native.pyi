# Types of the extension module `_native`.
#
# The five submodules are attributes of `_native` that the module builds
# itself; they are not entered into `sys.modules`, so they are reached as
#
#     from dravo_core._native import template_parser
#     from dravo_core import _native; _native.template_parser
#
# and never by a dotted import (`import dravo_core._native.template_parser`
# fails at run time). A type checker agrees: this stub is a single module,
# so it has no submodules to import by name. Each attribute is bound to a
# module of `dravo_core._native_submodules`, a package of stubs alone (like
# typeshed's `_typeshed`) that exists only so that the attribute can carry
# its module's types and a caller can name them in annotations, as
# `template_parser.Template`. Import from that package only under
# `typing.TYPE_CHECKING`.
#
# Conventions of all the submodule stubs:
# - Integer parameters take an `int` or any object with `__index__`; `int` is
#   written. Where the module narrows further (unsigned sizes, 8-bit fields)
#   a value out of range raises OverflowError, which no annotation expresses.
# - A parameter that takes "a sequence of str" refuses a `str` at run time,
#   which `Sequence[str]` would let through; such parameters are written as
#   `list[str] | tuple[str, ...]`, the sequences callers pass.
# - Attributes of the native classes are read-only properties; every read
#   builds new objects.

from dravo_core._native_submodules import html_transform as html_transform
from dravo_core._native_submodules import i18n as i18n
from dravo_core._native_submodules import safe_eval as safe_eval
from dravo_core._native_submodules import template_formatter as template_formatter
from dravo_core._native_submodules import template_parser as template_parser

__all__ = ["html_transform", "i18n", "safe_eval", "template_formatter", "template_parser"]
