"""CompiledCatalog's class surface. Instances come only from a compile, so
the behaviour of its methods is tested in the C++ tests of the runtime."""

import json
import threading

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


def catalog_request(source):
    catalog = dict(path="app/en.ftl", package="app", layer="base", precedence=0, locale="en", source=source)
    return json.dumps(dict(schema_version=1, active_locales=["en"], catalogs=[catalog], formats={},
                           packages=[dict(name="app", source_locale="en")]))


def test_browser_artifacts_stay_those_of_their_catalog():
    # A catalog keeps its bundles as read for browser artifacts; a later
    # compile of an edited source by the same compiler, whose catalog shares
    # what did not change, gives its own artifact, and every call gives the
    # same, from any thread.
    compiler = i18n.CatalogCompiler()
    request = json.dumps({"messages": ["a", "b"]})
    first = compiler.compile(catalog_request("a = A { b }\nb = B\nc = C\n"))
    before = first.browser_artifact_json("en", request)
    second = compiler.compile(catalog_request("a = A { b }\nb = Changed\nc = C\n"))
    after = second.browser_artifact_json("en", request)
    assert "Changed" in after and "Changed" not in before
    results = [[] for _ in range(4)]
    def call(into):
        for catalog in (first, second, first):
            into.append(catalog.browser_artifact_json("en", request))
    threads = [threading.Thread(target=call, args=(into,)) for into in results]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert results == [[before, after, before]] * 4
