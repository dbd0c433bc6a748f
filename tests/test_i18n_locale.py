"""canonicalize_locale and locale_direction; "-u-" keywords of the format
and parse methods."""

import json
import random

import pytest

from dravo_core._native import i18n


@pytest.mark.parametrize(
    "value, expected",
    [
        ("EN-us", "en-US"),
        ("en", "en"),
        ("iw", "he"),
        ("in-ID", "id-ID"),
        ("und", "und"),
        ("zh-hant-tw", "zh-Hant-TW"),
        ("sh", "sr-Latn"),
        ("en-u-NU-arab-CA-gregory", "en-u-ca-gregory-nu-arab"),
        ("en-x-Private", "en-x-private"),
    ],
)
def test_canonicalize_locale(value, expected):
    assert i18n.canonicalize_locale(value) == expected
    assert i18n.canonicalize_locale(value=value) == expected


@pytest.mark.parametrize(
    "value, expected",
    [
        ("ar", "rtl"),
        ("he", "rtl"),
        ("fa", "rtl"),
        ("iw", "rtl"),
        ("en", "ltr"),
        ("ja", "ltr"),
        ("zh", "ltr"),
        ("az-Arab", "rtl"),
        ("az", "ltr"),
        ("und", None),
        ("und-IL", "rtl"),
        ("en-Zzzz", None),
        ("und-ZZ", None),
    ],
)
def test_locale_direction(value, expected):
    assert i18n.locale_direction(value) == expected


@pytest.mark.parametrize("function", [i18n.canonicalize_locale, i18n.locale_direction])
@pytest.mark.parametrize(
    "value, message",
    [
        ("", "locale must not be empty"),
        ("en_US", 'invalid Unicode locale identifier "en_US": The given language subtag is invalid'),
        ("root", 'invalid Unicode locale identifier "root": The given language subtag is invalid'),
        ("en-US-Latn", 'invalid Unicode locale identifier "en-US-Latn": Invalid subtag'),
        ("en-u", 'invalid Unicode locale identifier "en-u": Invalid extension'),
        ("en-u-ca-x-u-y", None),
        ("en-t-de-t-fr", 'invalid Unicode locale identifier "en-t-de-t-fr": Duplicated extension'),
        ("en\u200e", 'invalid Unicode locale identifier "en\\u{200e}": The given language subtag is invalid'),
        ("en-\u200e", 'invalid Unicode locale identifier "en-\\u{200e}": Invalid subtag'),
    ],
)
def test_invalid_locales(function, value, message):
    if message is None:
        function(value)  # private use may repeat a singleton
        return
    with pytest.raises(ValueError) as info:
        function(value)
    assert type(info.value) is ValueError
    assert str(info.value) == message


@pytest.mark.parametrize("function", [i18n.canonicalize_locale, i18n.locale_direction])
def test_argument_errors(function):
    with pytest.raises(TypeError, match="argument 'value'"):
        function(b"en")
    with pytest.raises(TypeError):
        function()
    with pytest.raises(TypeError):
        function("en", "de")


# ---- "-u-" keywords whose values the data lacks --------------------------
#
# Every keyword that the CLDR services read, with a value that the data does
# not have, must leave every format and parse method of a CompiledCatalog
# where the keyword's absence leaves it: the same text, or the same refusal.

FORMATS = {
    "number": {"plain": {}},
    "percent": {"req": {"input": {"affix": "required"}}},
    "currency": {"c": {}},
    "date": {length: {"length": length, "input": {"mode": "strict_text", "two_digit_year_start": 1950}}
             for length in ("short", "long")} | {"seg": {"length": "medium", "input": {"mode": "segments"}}},
    "time": {length: {"length": length, "input": {"mode": "strict_text"}} for length in ("short", "long")}
            | {"seg": {"length": "short", "input": {"mode": "segments"}}},
    "datetime": {"none": {"length": "medium", "time_zone_name": "none", "input": {"mode": "strict_text"}},
                 "long": {"length": "long", "time_zone_name": "long"},
                 "seg": {"length": "short", "time_zone_name": "none", "input": {"mode": "segments"}}},
    "relative_time": {"d": {"unit": "day"}},
    "list": {"and": {"kind": "and", "length": "wide"}, "or": {"kind": "or", "length": "short"}},
    "unit": {"long": {"width": "long"}, "narrow": {"width": "narrow"}},
}

# The keys of the "-u-" extension that the CLDR services know.
KEYS = ["ca", "cf", "co", "cu", "dx", "em", "fw", "hc", "ka", "kb", "kc", "kf", "kh", "kk", "kn",
        "kr", "ks", "kv", "lb", "lw", "ms", "mu", "nu", "rg", "sd", "ss", "tz", "va"]

# Values shaped like each key's own that name nothing in the data, besides
# the generated ones; "roman" and "jpan" are numbering systems without ten
# digits, which decimal formatting cannot use either.
UNKNOWN_VALUES = {
    "nu": ["roman", "jpan", "latn-xxxx"],
    "rg": ["xxzzzz", "zzzzzz", "aazzzz", "xxca", "usxxxxx", "us"],
    "hc": ["h99", "h12-xxx"],
    "ca": ["islamic-xxxx", "gregory-xxx"],
    "cu": ["xxx", "usdx"],
    "tz": ["xxxxx", "usxxx"],
}

BASES = ["en", "en-GB", "de-CH", "ar-EG", "fa", "th", "ja", "hi", "ar-SA-u-ca-islamic-umalqura",
         "en-US-u-hc-h23", "und"]

SEED = 20261214


def generated_values(rng, count):
    """Well-formed values (one or two subtags of three to eight letters or
    digits) that no key of the data has."""
    alphabet = "abcdefghijklmnopqrstuvwxyz0123456789"
    out = []
    while len(out) < count:
        subtags = ["".join(rng.choice(alphabet) for _ in range(rng.randint(3, 8)))
                   for _ in range(rng.choice([1, 1, 1, 2]))]
        if any(t[:1].isdigit() for t in subtags) and rng.random() < 0.5:
            continue
        out.append("-".join(subtags))
    return out


def with_keyword(base, key, value):
    if "-u-" not in base:
        return f"{base}-u-{key}-{value}"
    return f"{base}-{key}-{value}"


@pytest.fixture(scope="module")
def format_catalog():
    return i18n.CatalogCompiler().compile(json.dumps({
        "schema_version": 1, "active_locales": ["en"],
        "packages": [{"name": "app", "source_locale": "en"}],
        "catalogs": [{"path": "app/en.ftl", "package": "app", "layer": "base", "precedence": 0,
                      "locale": "en", "source": "a = b\n"}],
        "formats": FORMATS,
    }))


def outcomes(catalog, locale):
    """Every format and parse method on a few values; a parse method reads
    what its format method wrote and a fixed text in two scripts. Errors
    are compared by code and by message with the locale text taken out."""
    def call(name, *args):
        try:
            return ["ok", getattr(catalog, name)(*args)]
        except i18n.I18nCompileError as error:
            return ["error", error.code, str(error).replace(f'"{locale}"', '"<locale>"')]

    def round_trip(format_name, parse_name, profile, parse_profile, *args):
        text = call(format_name, locale, profile, *args)
        out.append(text)
        if text[0] == "ok":
            out.append(call(parse_name, locale, parse_profile, text[1]))

    out = []
    for value in ("-1234567.891", "0.5", "+42"):
        round_trip("format_number", "parse_number_json", "plain", "plain", value)
        round_trip("format_percent", "parse_percent_json", "req", "req", value)
    for text in ("1,234.5", "\u0661\u066c\u0662\u0663\u0664\u066b\u0665", "12%"):
        out.append(call("parse_number_json", locale, "plain", text))
        out.append(call("parse_percent_json", locale, "req", text))
    for value, code in (("1234.5", "USD"), ("-3", "JPY"), ("7", "XAU")):
        out.append(call("format_currency", locale, "c", value, code))
    for profile in ("short", "long"):
        round_trip("format_date", "parse_date_json", profile, profile, 2024, 2, 29)
        round_trip("format_time", "parse_time_json", profile, profile, 13, 47, 59, 0)
    out.append(call("parse_date_segments_json", locale, "seg", "2024", "2", "29"))
    out.append(call("parse_time_segments_json", locale, "seg", "13", "47", "59", ""))
    for profile in ("none", "long"):
        round_trip("format_datetime", "parse_datetime_json", profile, "none",
                   1987, 11, 23, 13, 47, 59, 0, "Europe/Berlin", 3600, 564620400)
    out.append(call("parse_datetime_segments_json", locale, "seg", "2024", "2", "29", "13", "5", "", ""))
    for value in ("-1", "2.5"):
        out.append(call("format_relative_time", locale, "d", value, "day"))
    for profile in ("and", "or"):
        out.append(call("format_list", locale, profile, ["a", "b", "c"]))
    for value, unit in (("1", "meter"), ("-1.5", "kilometer-per-hour"), ("3", "no-such-unit")):
        for profile in ("long", "narrow"):
            out.append(call("format_unit", locale, profile, value, unit))
    return out


def unknown_keyword_cases():
    rng = random.Random(SEED)
    for key in KEYS:
        for value in UNKNOWN_VALUES.get(key, []) + generated_values(rng, 3):
            yield key, value


def test_unknown_keyword_values_fall_back_as_if_absent(format_catalog):
    wrong = []
    count = 0
    for base in BASES:
        want = outcomes(format_catalog, base)
        assert any(cell[0] == "ok" for cell in want)
        for key, value in unknown_keyword_cases():
            if f"-{key}-" in base:
                continue
            locale = with_keyword(base, key, value)
            got = outcomes(format_catalog, locale)
            count += 1
            for index, (a, b) in enumerate(zip(want, got)):
                if a != b:
                    wrong.append(f"{locale} [{index}]: {b} where {base} gives {a}")
                    break
    assert count > 1000
    assert wrong == []


@pytest.mark.parametrize(
    "locale, method, args, expected",
    [
        # The decimal formatter under the currency and unit patterns falls
        # back to the locale's digits as the number formatter does.
        ("en-u-nu-xxxx", "format_currency", ("c", "1234.5", "USD"), "$1,234.50"),
        ("en-u-nu-xxxx", "format_unit", ("long", "1234.5", "meter"), "1,234.5 meters"),
        ("ar-EG-u-nu-xxxx", "format_currency", ("c", "1", "USD"), "\u200f\u0661\u066b\u0660\u0660\xa0US$"),
        ("en-u-nu-roman", "format_relative_time", ("d", "2", "day"), "in 2 days"),
        # A region override names the region whose preferences apply.
        ("en-u-rg-uszzzz", "format_time", ("short", 13, 47, 59, 0), "1:47\u202fPM"),
        ("en-u-rg-gbzzzz", "format_time", ("short", 13, 47, 59, 0), "13:47"),
        ("en-GB-u-rg-uszzzz", "format_time", ("short", 13, 47, 59, 0), "1:47\u202fpm"),
        ("en-u-rg-xxzzzz", "format_time", ("short", 13, 47, 59, 0), "1:47\u202fPM"),
        ("en-u-hc-h23", "format_time", ("short", 13, 47, 59, 0), "13:47"),
    ],
)
def test_keyword_values(format_catalog, locale, method, args, expected):
    assert getattr(format_catalog, method)(locale, *args) == expected
