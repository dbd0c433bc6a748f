# Types of `dravo_core._native.i18n` (see `dravo_core/_native.pyi`).
#
# Numbers that must be exact (amounts, percentages, relative-time values)
# cross this interface as decimal strings, and structured values (compile
# requests, message arguments, results of the parse methods) as compact JSON
# text, so most parameters and results are `str`.

from typing import Literal, Self, final

__all__ = [
    "canonicalize_locale",
    "locale_direction",
    "TextCatalog",
    "CatalogCompiler",
    "CompiledCatalog",
    "I18nCompileError",
]

# The canonical form of a strict Unicode BCP 47 locale identifier, with CLDR
# aliases applied. An empty or invalid identifier raises ValueError.
def canonicalize_locale(value: str) -> str: ...

# The writing direction of the locale's likely script; None when it has no
# known direction. Raises ValueError as `canonicalize_locale`.
def locale_direction(value: str) -> Literal["ltr", "rtl"] | None: ...

# One checked Fluent source of one locale whose messages are plain text.
# Every failure raises ValueError.
@final
class TextCatalog:
    def __new__(cls, locale: str, source: str, origin: str) -> Self: ...
    @property
    def origin(self) -> str: ...
    # (message id, has a value, attribute names), in ascending id order.
    def entries(self) -> list[tuple[str, bool, list[str]]]: ...
    def format(self, message_id: str, attribute: str | None = None) -> str: ...

# Compiles a project's catalogs; keeps the catalogs it parsed between calls.
# Every failure raises I18nCompileError.
@final
class CatalogCompiler:
    def __new__(cls) -> Self: ...
    def compile(self, request_json: str) -> CompiledCatalog: ...
    def compile_link_unit(self, request_json: str) -> str: ...
    def analyze_source(self, path: str, source: str) -> str: ...
    def clear(self) -> None: ...

# A checked, immutable catalog; made only by `CatalogCompiler.compile`.
# Every failure raises I18nCompileError. The `*_json` methods return JSON
# text; the others return the formatted text.
@final
class CompiledCatalog:
    @property
    def schema_version(self) -> int: ...
    @property
    def revision(self) -> str: ...
    @property
    def formats_revision(self) -> str: ...
    def artifact_json(self) -> str: ...
    def browser_artifact_json(self, locale: str, request_json: str) -> str: ...
    def browser_parser_artifact_json(self, locale: str) -> str: ...
    def format(
        self, locale: str, message_id: str, args_json: str = "{}", attribute: str | None = None
    ) -> str: ...
    def resolve_json(
        self, locale: str, message_id: str, args_json: str = "{}", attribute: str | None = None
    ) -> str: ...
    def resolve_rich_json(
        self,
        locale: str,
        message_id: str,
        args_json: str,
        slot_names_json: str,
        attribute: str | None = None,
    ) -> str: ...
    def format_number(self, locale: str, profile: str, value: str) -> str: ...
    def parse_number_json(self, locale: str, profile: str, input: str) -> str: ...
    def format_percent(self, locale: str, profile: str, value: str) -> str: ...
    def parse_percent_json(self, locale: str, profile: str, input: str) -> str: ...
    def format_currency(self, locale: str, profile: str, value: str, currency: str) -> str: ...
    # year: signed 32-bit; month, day: 0 to 255 (the formatter checks ranges).
    def format_date(self, locale: str, profile: str, year: int, month: int, day: int) -> str: ...
    def parse_date_json(self, locale: str, profile: str, input: str) -> str: ...
    # The segments are the texts a user typed into separate fields.
    def parse_date_segments_json(
        self, locale: str, profile: str, year: str, month: str, day: str
    ) -> str: ...
    # hour, minute, second: 0 to 255; nanosecond: unsigned 32-bit.
    def format_time(
        self, locale: str, profile: str, hour: int, minute: int, second: int, nanosecond: int
    ) -> str: ...
    def parse_time_json(self, locale: str, profile: str, input: str) -> str: ...
    def parse_time_segments_json(
        self,
        locale: str,
        profile: str,
        hour: str,
        minute: str,
        second: str | None,
        day_period: str | None,
    ) -> str: ...
    # offset_seconds: signed 32-bit; epoch_seconds: signed 64-bit.
    def format_datetime(
        self,
        locale: str,
        profile: str,
        year: int,
        month: int,
        day: int,
        hour: int,
        minute: int,
        second: int,
        nanosecond: int,
        time_zone: str,
        offset_seconds: int,
        epoch_seconds: int,
    ) -> str: ...
    def parse_datetime_json(self, locale: str, profile: str, input: str) -> str: ...
    def parse_datetime_segments_json(
        self,
        locale: str,
        profile: str,
        year: str,
        month: str,
        day: str,
        hour: str,
        minute: str,
        second: str | None,
        day_period: str | None,
    ) -> str: ...
    def format_relative_time(self, locale: str, profile: str, value: str, unit: str) -> str: ...
    def format_list(
        self, locale: str, profile: str, values: list[str] | tuple[str, ...]
    ) -> str: ...
    def format_unit(self, locale: str, profile: str, value: str, unit: str) -> str: ...

# Raised by `CatalogCompiler` and `CompiledCatalog`. The two attributes are
# set on the instances the module raises, not on instances made in Python.
class I18nCompileError(ValueError):
    # A stable code such as "I18N_COMPILER_POISONED".
    code: str
    # Compact JSON of the whole failure: code, message, path, start, end,
    # line, column, message_id and related.
    diagnostic_json: str
