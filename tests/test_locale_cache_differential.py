"""Locale formatting and strict parsing give the same bytes whether the locale
data behind a call was just built or kept from an earlier call.

A fresh interpreter runs a grid of locales (several numbering systems and
calendars) x values x profiles through every format and parse method of a
CompiledCatalog twice: the first pass meets cold data, the second warm data.
A second fresh interpreter runs the grid in the opposite order, so that each
call finds other data already kept (and more keys than are kept at once have
come and gone). Every result, errors included, must match byte for byte.
"""

import json
import os
import subprocess
import sys
import textwrap

LOCALES = [
    "en", "en-GB", "en-IN", "de", "de-CH", "fr", "fr-CA", "es", "es-419", "it", "pt-BR", "nl",
    "sv", "da", "nb", "fi", "pl", "cs", "ru", "uk", "tr", "el", "he", "ar", "ar-EG", "fa", "ur",
    "hi", "bn", "mr", "ta", "th", "ja", "zh", "zh-Hant-TW", "ko", "vi", "id", "sw", "am", "my",
    "ne", "cy", "mt", "ga", "ps", "km", "ar-SA", "ar-MA",
    "th-u-nu-thai", "hi-u-nu-deva", "ar-u-nu-latn", "en-u-nu-arab", "fa-u-nu-latn",
    "ja-u-ca-japanese", "en-u-ca-buddhist", "fa-u-ca-persian", "ar-SA-u-ca-islamic-umalqura",
    "he-u-ca-hebrew", "zh-u-ca-chinese", "am-u-ca-ethiopic", "en-US-u-hc-h23", "de-u-hc-h12",
    "zz", "und", "en-x-private",
]

FORMATS = {
    "number": {"plain": {}, "sci": {"input": {"notation": "decimal_or_scientific"}}},
    "percent": {"req": {"input": {"affix": "required"}}, "bare": {"input": {"affix": "omit"}}},
    "currency": {"c": {}},
    "date": {l: {"length": l, "input": {"mode": "strict_text", "two_digit_year_start": 1950}}
             for l in ("short", "medium", "long")}
            | {"seg": {"length": "medium", "input": {"mode": "segments"}}},
    "time": {l: {"length": l, "input": {"mode": "strict_text"}} for l in ("short", "medium", "long")}
            | {"seg": {"length": "short", "input": {"mode": "segments"}}},
    "datetime": {"none": {"length": "medium", "time_zone_name": "none",
                          "input": {"mode": "strict_text"}},
                 "short": {"length": "short", "time_zone_name": "short"},
                 "long": {"length": "long", "time_zone_name": "long"},
                 "seg": {"length": "short", "time_zone_name": "none",
                         "input": {"mode": "segments"}}},
    "relative_time": {"d": {"unit": "day"}},
    "list": {f"{k}-{l}": {"kind": k, "length": l} for k in ("and", "or")
             for l in ("wide", "short", "narrow")},
    "unit": {w: {"width": w} for w in ("long", "short", "narrow")},
}

GRID = textwrap.dedent("""
    import json, sys
    from dravo_core._native import i18n

    request, locales = json.loads(sys.stdin.read())
    catalog = i18n.CatalogCompiler().compile(request)

    def call(name, *args):
        try:
            return ["ok", getattr(catalog, name)(*args)]
        except i18n.I18nCompileError as error:
            return ["error", error.code, str(error)]

    def cells(locale):
        out = []
        for value in ("0", "-1234567.891", "+42", "1000", "0.5", "98765432109876543210.0125"):
            for profile in ("plain", "sci"):
                text = call("format_number", locale, profile, value)
                out.append(text)
                if text[0] == "ok":
                    out.append(call("parse_number_json", locale, profile, text[1]))
        out.append(call("parse_number_json", locale, "sci", "1.5e3"))
        for value in ("0.256", "-1", "+0.5"):
            for profile in ("req", "bare"):
                text = call("format_percent", locale, profile, value)
                out.append(text)
                if text[0] == "ok":
                    out.append(call("parse_percent_json", locale, profile, text[1]))
        for value, code in (("1234.5", "EUR"), ("-3", "JPY"), ("0.005", "USD"), ("7", "XAU")):
            out.append(call("format_currency", locale, "c", value, code))
        for date in ((1987, 11, 23), (2024, 2, 29), (1, 1, 1), (-44, 3, 15)):
            for profile in ("short", "medium", "long"):
                text = call("format_date", locale, profile, *date)
                out.append(text)
                if text[0] == "ok":
                    out.append(call("parse_date_json", locale, profile, text[1]))
            out.append(call("parse_date_segments_json", locale, "seg",
                            *(str(abs(part)) for part in date)))
        for time in ((13, 47, 59, 0), (0, 5, 9, 500), (23, 59, 60, 0), (12, 0, 0, 0)):
            for profile in ("short", "medium", "long"):
                text = call("format_time", locale, profile, *time)
                out.append(text)
                if text[0] == "ok":
                    out.append(call("parse_time_json", locale, profile, text[1]))
            out.append(call("parse_time_segments_json", locale, "seg", str(time[0]),
                            str(time[1]), str(time[2]), ""))
        for zone, offset, epoch in (("Europe/Berlin", 3600, 564620400),
                                    ("America/New_York", -14400, 1720000000),
                                    ("Asia/Kolkata", 0, 0), ("UTC", 0, 0)):
            for profile in ("none", "short", "long"):
                text = call("format_datetime", locale, profile, 1987, 11, 23, 13, 47, 59, 0,
                            zone, offset, epoch)
                out.append(text)
                if text[0] == "ok" and profile == "none":
                    out.append(call("parse_datetime_json", locale, profile, text[1]))
        out.append(call("parse_datetime_segments_json", locale, "seg", "2024", "2", "29", "13",
                        "5", "", ""))
        for value in ("-1", "0", "-0", "1", "2", "2.5", "-11", "1000000"):
            out.append(call("format_relative_time", locale, "d", value, "day"))
        for values in ([], ["a"], ["a", "b"], ["a", "b", "c", "d"]):
            for profile in ("and-wide", "and-short", "or-narrow"):
                out.append(call("format_list", locale, profile, values))
        for value, unit in (("1", "meter"), ("2", "day"), ("1.5", "kilometer-per-hour"),
                            ("-12", "hour"), ("3", "byte"), ("1", "no-such-unit")):
            for profile in ("long", "short", "narrow"):
                out.append(call("format_unit", locale, profile, value, unit))
        return out

    cold = {locale: cells(locale) for locale in locales}
    warm = {locale: cells(locale) for locale in locales}
    print(json.dumps([cold, warm]))
""")


def run_grid(locales):
    request = json.dumps({
        "schema_version": 1, "active_locales": ["en"],
        "packages": [{"name": "app", "source_locale": "en"}], "catalogs": [], "formats": FORMATS,
    })
    env = dict(os.environ)
    if "DRAVO_PYTHON_PRELOAD" in env:  # the sanitized module's runtime
        env["LD_PRELOAD"] = env["DRAVO_PYTHON_PRELOAD"]
    done = subprocess.run([sys.executable, "-c", GRID], input=json.dumps([request, locales]),
                          capture_output=True, text=True, check=True, env=env)
    return json.loads(done.stdout)


def test_cold_and_warm_locale_data_give_the_same_bytes():
    assert len([l for l in LOCALES if "-u-" not in l]) >= 40
    cold, warm = run_grid(LOCALES)
    reversed_cold, reversed_warm = run_grid(LOCALES[::-1])
    for locale in LOCALES:
        assert warm[locale] == cold[locale], locale
        assert reversed_cold[locale] == cold[locale], locale
        assert reversed_warm[locale] == cold[locale], locale
    # The grid reaches the data: most calls format, for every locale.
    for locale in LOCALES:
        ok = sum(1 for cell in cold[locale] if cell[0] == "ok")
        assert ok > len(cold[locale]) // 2, locale
