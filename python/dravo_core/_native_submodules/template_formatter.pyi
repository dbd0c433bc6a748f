# Types of `dravo_core._native.template_formatter` (see `dravo_core/_native.pyi`).

from collections.abc import Sequence
from typing import Literal, TypeAlias, final

from dravo_core._native_submodules.template_parser import ParseDiagnostic

__all__ = [
    "format_template",
    "python_expression_provider",
    "prepare_embedded_format",
    "finish_embedded_format",
    "_EmbeddedFormatPlan",
    "TemplateFormatError",
]

# Where the module writes a text from a fixed set, the stubs write that set
# as a Literal: comparing it with a misspelt text is then an error under
# `mypy --strict` (strict equality). The parameters of that kind (`status`
# of a provider result) take any str at run time and refuse an unknown one
# with TemplateFormatError.
_Language: TypeAlias = Literal["javascript", "css"]

# One body offered to a provider: (id, language, region, body, source,
# (start, end) byte range of the body in `formatted_source`, indent, newline).
_EmbeddedFormatRequest: TypeAlias = tuple[
    str,
    _Language,
    Literal["script-body", "style-body"],
    str,
    str,
    tuple[int, int],
    int,
    str,
]

# One body that is not offered, or one provider that was unavailable:
# (code, message, region id, language).
_EmbeddedFormatNotice: TypeAlias = tuple[str, str, str | None, _Language | None]

# One provider reply: (status, plan id, region id, text, provider, message).
# Which of the last three are None depends on the status.
_EmbeddedFormatResult: TypeAlias = tuple[
    Literal["formatted", "unchanged", "unavailable", "error"],
    str,
    str,
    str | None,
    str | None,
    str | None,
]

# The formatted template text. A refusal raises TemplateFormatError.
def format_template(source: str) -> str: ...

# The pinned identity of the built-in Python expression formatter.
def python_expression_provider() -> str: ...

# Formats the template and lists the `script` and `style` bodies that outside
# formatters may format. Raises TemplateFormatError as `format_template`.
def prepare_embedded_format(source: str) -> _EmbeddedFormatPlan: ...

# Checks one reply per request and composes them into the plan's text:
# (composed text, notices, names of the providers used). Raises
# TemplateFormatError, with code "dravo.format.provider-invalid" for a reply
# it refuses.
def finish_embedded_format(
    plan: _EmbeddedFormatPlan, results: Sequence[_EmbeddedFormatResult]
) -> tuple[str, list[_EmbeddedFormatNotice], list[str]]: ...

# The opaque handle `prepare_embedded_format` returns; it cannot be made or
# changed in Python.
@final
class _EmbeddedFormatPlan:
    @property
    def id(self) -> str: ...
    @property
    def formatted_source(self) -> str: ...
    @property
    def requests(self) -> list[_EmbeddedFormatRequest]: ...
    @property
    def notices(self) -> list[_EmbeddedFormatNotice]: ...

# The formatter's refusal. The four attributes are set on the instances the
# module raises, not on instances made in Python.
class TemplateFormatError(ValueError):
    code: Literal[
        "dravo.format.syntax",
        "dravo.format.suppression",
        "dravo.format.invariant",
        "dravo.format.unsupported",
        "dravo.format.provider-invalid",
    ]
    # The same text as the exception's argument.
    message: str
    # Start and end UTF-8 byte offsets, when the formatter has them.
    range: tuple[int, int] | None
    # The parser's diagnostic when the text does not parse, else None.
    diagnostic: ParseDiagnostic | None
