"""Empty strings in every field of a compile request and of a link unit.

The compiled artifact records, for every output, its owner package and that
package's source locale, and the path and layer of the catalog its
definition was chosen from; the loader refuses an artifact where any of
these is empty. So an empty value in any string field of a request either
compiles to an artifact that loads, or is refused before anything is built:
by the request reader (I18N_REQUEST_JSON, at that value, naming it where it
is one of those names) or by the compile's own check of that field. The
same holds for `compile` and for `compile_link_unit`, and for the records
of a link unit that a compile reads.

Every string of a full request (values, and the keys of its maps) is
emptied in turn; the table below says what each field gives, and a field
that the table does not know fails the test, so a new field must be
classified."""
import fnmatch
import hashlib
import json

import pytest

from dravo_core._native import i18n

LOADS = "loads"
READ = "I18N_REQUEST_JSON"
# Loader refusals: an empty value must never reach them.
LOADER_CODES = {"I18N_ARTIFACT_MANIFEST", "I18N_ARTIFACT_JSON", "I18N_ARTIFACT_INTERFACE",
                "I18N_ARTIFACT_SOURCE", "I18N_ARTIFACT_CONFLICT", "I18N_ARTIFACT_LOCALE",
                "I18N_ARTIFACT_REVISION", "I18N_ARTIFACT_VERSION"}

FORMATS = {
    "number": {"plain": {"input": {"notation": "decimal"}}},
    "percent": {"p": {"input": {"affix": "required"}}},
    "currency": {"c": {}},
    "date": {"d": {"length": "short", "input": {"mode": "strict_text"}}},
    "time": {"t": {"length": "short", "input": {"mode": "strict_text"}}},
    "datetime": {"dt": {"length": "short", "time_zone_name": "none",
                        "input": {"mode": "strict_text"}}},
    "relative_time": {"r": {"unit": "day"}},
    "list": {"l": {"kind": "and", "length": "wide"}},
    "unit": {"u": {"width": "long"}},
}


def lib_request():
    return {"schema_version": 1, "active_locales": ["en"],
            "packages": [{"name": "lib", "source_locale": "en", "exports": ["bye"]}],
            "catalogs": [{"path": "lib/en.ftl", "package": "lib", "layer": "base", "precedence": 0,
                          "locale": "en", "source": "bye = Bye\n", "missing_param_type": "warning"}],
            "formats": {}}


def base_request(unit):
    return {
        "schema_version": 1,
        "active_locales": ["en", "de"],
        "fallbacks": {"de": ["en"]},
        "packages": [{"name": "app", "source_locale": "en", "exports": ["hello"]}],
        "catalogs": [
            {"path": "app/en.ftl", "package": "app", "layer": "base", "precedence": 0,
             "locale": "en", "source": "hello = Hi\n", "missing_param_type": "warning"},
            {"path": "app/de.ftl", "package": "app", "layer": "base", "precedence": 0,
             "locale": "de", "source": "hello = Hallo\n", "missing_param_type": "error"},
        ],
        "link_units": [{"artifact_json": unit, "layer": "vendor", "precedence": 1}],
        "formats": FORMATS,
    }


# The maps whose keys a caller chooses; every other object is a record.
MAP_PATHS = ["fallbacks", "formats.*"]

# Field pattern -> what an empty value gives. Ownership names are refused by
# the reader; locales, package references, exports, link unit texts and
# profile names by the compile's checks of them; enumerated names by the
# reader, as unknown names.
EXPECTED = {
    "active_locales.*": "I18N_LOCALE_INVALID",
    "fallbacks.<key>": "I18N_LOCALE_INVALID",
    "fallbacks.*.*": "I18N_LOCALE_INVALID",
    "packages.*.name": READ,
    "packages.*.source_locale": READ,
    "packages.*.exports.*": "I18N_OWNER_SOURCE_MISSING",
    "catalogs.*.path": READ,
    "catalogs.*.package": "I18N_UNKNOWN_PACKAGE",
    "catalogs.*.layer": READ,
    "catalogs.*.locale": "I18N_LOCALE_INVALID",
    # The source catalog without its text no longer defines the export.
    "catalogs.0.source": "I18N_OWNER_SOURCE_MISSING",
    "catalogs.1.source": LOADS,
    "catalogs.*.missing_param_type": READ,
    "link_units.*.artifact_json": "I18N_LINK_UNIT_JSON",
    "link_units.*.layer": READ,
    "formats.*.<key>": "I18N_FORMAT_PROFILE_NAME",
    "formats.*.*.*": READ,
    "formats.*.*.input.*": READ,
}
# Where the reader names the field in its message.
NAMED = {"packages.*.name": "package `name`", "packages.*.source_locale": "package `source_locale`",
         "catalogs.*.path": "catalog `path`", "catalogs.*.layer": "catalog `layer`",
         "link_units.*.layer": "link unit `layer`"}


def string_fields(value, path=()):
    """(path, is_key) of every string of a JSON value; a key is written
    as the path of its map followed by "<key>"."""
    if isinstance(value, str):
        yield path, False
    elif isinstance(value, list):
        for i, item in enumerate(value):
            yield from string_fields(item, path + (i,))
    elif isinstance(value, dict):
        is_map = any(fnmatch.fnmatchcase(".".join(map(str, path)), p) for p in MAP_PATHS)
        for key, item in value.items():
            if is_map:
                yield path + (key,), True
            yield from string_fields(item, path + (key,))


def pattern_of(path, is_key):
    parts = [str(p) for p in path]
    if is_key:
        parts[-1] = "<key>"
    text = ".".join(parts)
    matches = [p for p in EXPECTED if fnmatch.fnmatchcase(text, p)
               and p.count(".") == text.count(".")]
    assert matches, f"{text}: classify it"
    # The most specific pattern wins (catalogs.0.source over catalogs.*.source).
    return min(matches, key=lambda p: p.count("*"))


MARK = "\u2603\u2603"


def emptied(body, path, is_key, mark=False):
    body = json.loads(json.dumps(body))
    parent = body
    for p in path[:-1]:
        parent = parent[p]
    last = path[-1]
    value = MARK if mark else ""
    if is_key:
        parent[value] = parent.pop(last)
    else:
        parent[last] = value
    return body


def position_of_empty(body, path, is_key):
    # Line 1, the column of the closing quote of the emptied string: the
    # reader reports the last character it read.
    text = json.dumps(emptied(body, path, is_key, mark=True), ensure_ascii=False)
    return text.index('"' + MARK + '"') + 2


def outcome(call, text):
    try:
        return LOADS, call(text)
    except i18n.I18nCompileError as error:
        return error.code, error


@pytest.fixture(scope="module")
def unit():
    return i18n.CatalogCompiler().compile_link_unit(json.dumps(lib_request()))


def cases():
    # The fields are those of the base request; the unit text is a string
    # like any other, so a stand-in serves for listing them.
    return [(path, is_key) for path, is_key in string_fields(base_request("{}"))]


def check_read_refusal(result, body, path, is_key, pattern):
    column = position_of_empty(body, path, is_key)
    assert str(result).startswith("invalid compile request: ")
    assert str(result).endswith(f" at line 1 column {column}"), str(result)
    if pattern in NAMED:
        assert f"expected a non-empty {NAMED[pattern]} at line" in str(result)


@pytest.mark.parametrize("path, is_key", cases(), ids=lambda v: str(v))
def test_an_empty_field_loads_or_is_refused_before_anything_is_built(unit, path, is_key):
    pattern = pattern_of(path, is_key)
    expected = EXPECTED[pattern]
    full = base_request(unit)
    code, result = outcome(i18n.CatalogCompiler().compile, json.dumps(emptied(full, path, is_key)))
    assert code not in LOADER_CODES, str(result)
    assert code == expected, (code, str(result))
    if code == LOADS:
        assert result.format("en", "hello") == "Hi"
    if code == READ:
        check_read_refusal(result, full, path, is_key, pattern)

    # compile_link_unit reads the same request (without link units, which
    # it refuses) and judges each field the same way; a unit it writes
    # compiles, as a link unit, to an artifact that loads.
    if path[0] == "link_units":
        return
    full.pop("link_units")
    unit_code, unit_result = outcome(i18n.CatalogCompiler().compile_link_unit,
                                     json.dumps(emptied(full, path, is_key)))
    assert unit_code == code, (unit_code, str(unit_result))
    if unit_code == READ:
        check_read_refusal(unit_result, full, path, is_key, pattern)
    if unit_code == LOADS:
        consumer = {"schema_version": 1, "active_locales": ["en"], "packages": [], "catalogs": [],
                    "link_units": [{"artifact_json": unit_result, "layer": "vendor",
                                    "precedence": 0}]}
        compiled = i18n.CatalogCompiler().compile(json.dumps(consumer))
        assert compiled.format("en", "hello") == "Hi"


# A name emptied together with every reference to it: a package named "" that
# its catalogs name as "" too passes every check of references and reached
# the loader.
@pytest.mark.parametrize("call", ["compile", "compile_link_unit"])
def test_an_empty_package_name_with_catalogs_that_name_it_is_refused_when_read(unit, call):
    body = base_request(unit)
    if call == "compile_link_unit":
        body.pop("link_units")
    body["packages"][0]["name"] = ""
    for spec in body["catalogs"]:
        spec["package"] = ""
    code, result = outcome(getattr(i18n.CatalogCompiler(), call), json.dumps(body))
    assert code == READ, (code, str(result))
    assert "expected a non-empty package `name` at line 1 column" in str(result)


def test_a_link_unit_with_an_empty_package_name_and_catalog_package_is_refused(unit):
    body = json.loads(unit)
    body["packages"][0]["name"] = ""
    body["catalogs"][0]["package"] = ""
    consumer = {"schema_version": 1, "active_locales": ["en"], "packages": [], "catalogs": [],
                "link_units": [{"artifact_json": json.dumps(resign(body)), "layer": "vendor",
                                "precedence": 0}]}
    code, result = outcome(i18n.CatalogCompiler().compile, json.dumps(consumer))
    assert code == "I18N_LINK_UNIT_JSON", (code, str(result))
    assert "expected a non-empty package `name`" in str(result)


# ---- the records of a link unit ---------------------------------------------------------------

# A link unit's packages and catalog records carry the same names; a unit
# written by hand (and signed again) with one of them empty is refused when
# it is read, or by the compile's check of it, never by the loader.
UNIT_EXPECTED = {
    "compiler_version": "I18N_LINK_UNIT_COMPILER",
    "packages.*.name": "I18N_LINK_UNIT_JSON",
    "packages.*.source_locale": "I18N_LINK_UNIT_JSON",
    "packages.*.exports.*": "I18N_OWNER_SOURCE_MISSING",
    "catalogs.*.path": "I18N_LINK_UNIT_JSON",
    "catalogs.*.package": "I18N_UNKNOWN_PACKAGE",
    "catalogs.*.locale": "I18N_LOCALE_INVALID",
    "catalogs.*.source_digest": "I18N_LINK_UNIT_SOURCE_DIGEST",
    "catalogs.*.diagnostic_layout": LOADS,
    "catalogs.*.missing_param_type": "I18N_LINK_UNIT_JSON",
    "catalogs.*.parsed.digest": "I18N_LINK_UNIT_SOURCE_DIGEST",
}


def resign(unit):
    body = json.dumps(["0.1.0", unit["packages"], unit["catalogs"]], separators=(",", ":"),
                      ensure_ascii=False)
    unit["revision"] = hashlib.sha256(body.encode()).hexdigest()
    return unit


def unit_fields(unit):
    for path, _ in string_fields({k: v for k, v in unit.items() if k != "revision"}):
        if path[0] == "catalogs" and path[2] == "parsed" and path[3] != "digest":
            continue  # the syntax tree: its texts are checked with the tree
        yield path


@pytest.mark.parametrize("path", list(unit_fields(json.loads(
    i18n.CatalogCompiler().compile_link_unit(json.dumps(lib_request()))))), ids=str)
def test_an_empty_field_of_a_link_unit_never_reaches_the_loader(unit, path):
    text = ".".join("*" if isinstance(p, int) else str(p) for p in path)
    expected = UNIT_EXPECTED[next(p for p in UNIT_EXPECTED if fnmatch.fnmatchcase(text, p)
                                  and p.count(".") == text.count("."))]
    body = resign(emptied(json.loads(unit), path, False))
    consumer = {"schema_version": 1, "active_locales": ["en"], "packages": [], "catalogs": [],
                "link_units": [{"artifact_json": json.dumps(body), "layer": "vendor",
                                "precedence": 0}]}
    code, result = outcome(i18n.CatalogCompiler().compile, json.dumps(consumer))
    assert code not in LOADER_CODES, str(result)
    assert code == expected, (code, str(result))
    if code == LOADS:
        assert result.format("en", "bye") == "Bye"
