"""CompiledCatalog's class surface. Instances come only from a compile, so
the behaviour of its methods is tested in the C++ tests of the runtime."""

import pytest

from dravo_core._native import i18n

CompiledCatalog = i18n.CompiledCatalog

MEMBERS = ["artifact_json", "browser_artifact_json", "browser_parser_artifact_json", "format",
           "resolve_json", "resolve_rich_json", "format_number", "parse_number_json",
           "format_percent", "parse_percent_json", "format_currency", "format_date",
           "parse_date_json", "parse_date_segments_json", "format_time", "parse_time_json",
           "parse_time_segments_json", "format_datetime", "parse_datetime_json",
           "parse_datetime_segments_json", "format_relative_time", "format_list", "format_unit"]


def test_cannot_be_constructed_from_python():
    with pytest.raises(TypeError):
        CompiledCatalog()
    assert CompiledCatalog.__doc__ == "Immutable checked project catalog and runtime."


def test_members_and_signatures():
    for name in MEMBERS:
        assert callable(getattr(CompiledCatalog, name)), name
    for name in ("schema_version", "revision", "formats_revision"):
        assert isinstance(getattr(CompiledCatalog, name), type(CompiledCatalog.revision))
    assert CompiledCatalog.format.__text_signature__ == (
        '($self, locale, message_id, args_json="{}", attribute=None)')
    assert CompiledCatalog.resolve_rich_json.__text_signature__ == (
        "($self, locale, message_id, args_json, slot_names_json, attribute=None)")
    assert CompiledCatalog.browser_artifact_json.__text_signature__ == (
        "($self, locale, request_json)")


def test_methods_refuse_other_receivers():
    with pytest.raises(TypeError, match="CompiledCatalog"):
        CompiledCatalog.format(object(), "en", "hello")
    with pytest.raises(TypeError, match="CompiledCatalog"):
        CompiledCatalog.revision.__get__(object())
