"""Locale formatting rows: the CompiledCatalog format and parse methods beside
Babel, and the number formats beside PyICU too, with a formatter created per
call and with one kept per locale.

Values and locales are those of bench/number_bench.cc and bench/date_bench.cc,
whose per-call figures (averaged over the locales) fill the native column.
Babel's parsers are lenient where ours are strict, so their rows compare cost,
not behaviour. PyICU formats doubles; ours and Babel format exact decimals.
"""

import datetime
import decimal
import json

from compare_support import Row, Unavailable, attempt, importable, measure, run_native

NUMBER_VALUES = ["0", "7", "-42", "1234.5", "-98765.4321", "1000000", "3.14159265",
                 "123456789012", "0.000125", "-5000000.5"]
NUMBER_LOCALES = ["en", "de", "hi", "ar-EG", "fr"]
DATE_LOCALES = ["en", "de", "ja", "ar-EG", "th"]
DATES = [(1987, 11, 23), (2024, 2, 29), (2001, 7, 4), (1999, 12, 31)]
TIMES = [(13, 47, 59), (0, 5, 9), (12, 0, 0), (23, 59, 59)]
LISTS = [["red"], ["red", "green"], ["red", "green", "blue"],
         ["Ann", "Bob", "Cleo", "Dan", "Eve", "Fay"]]
# Values that every locale writes with digits (Arabic writes one and two of a unit
# in words, the pattern's own text).
UNITS = [("5", "kilometer"), ("12", "meter"), ("1234.5", "kilogram"), ("-3", "hour")]
BABEL_UNITS = {"kilometer": "length-kilometer", "meter": "length-meter",
               "kilogram": "mass-kilogram", "hour": "duration-hour"}
RELATIVE = ["3", "-3", "7", "-7", "0", "25"]  # digits in every locale (Arabic: 1 and 2 in words)

FORMATS = {
    "number": {"plain": {}},
    "percent": {"p": {"input": {"affix": "required"}}},
    "currency": {"c": {}},
    "date": {"d": {"length": "medium", "input": {"mode": "strict_text"}},
             "ds": {"length": "medium", "input": {"mode": "segments"}}},
    "time": {"t": {"length": "medium", "input": {"mode": "strict_text"}},
             "ts": {"length": "medium", "input": {"mode": "segments"}}},
    "datetime": {"dt": {"length": "medium", "time_zone_name": "none", "input": {"mode": "strict_text"}},
                 "dts": {"length": "medium", "time_zone_name": "none", "input": {"mode": "segments"}}},
    "relative_time": {"r": {"unit": "day"}},
    "list": {"l": {"kind": "and", "length": "wide"}},
    "unit": {"u": {"width": "long"}},
}


def catalog(locales):
    """A compiled catalog whose registry holds one profile of every kind."""
    from dravo_core._native import i18n
    request = {
        "schema_version": 1, "active_locales": locales,
        "packages": [{"name": "app", "source_locale": locales[0]}],
        "catalogs": [{"path": "app/main.ftl", "package": "app", "layer": "base",
                      "precedence": 0, "locale": locales[0], "source": "hello = Hi\n"}],
        "formats": FORMATS,
    }
    return i18n.CatalogCompiler().compile(json.dumps(request))


def babel(tag):
    return tag.replace("-", "_")


def over(pairs, call):
    """A run that calls call(*pair) for every pair."""
    return lambda: [call(*pair) for pair in pairs]


def native_columns(settings, name, columns):
    """Per-locale microseconds from a native table, averaged over locales:
    {column: average} for the named columns (0-based after the locale)."""
    def read():
        out = run_native(settings, name)
        lines = [line.split() for line in out.splitlines()[1:] if line.strip()]
        return {c: sum(float(line[c + 1]) for line in lines) / len(lines) for c in columns}
    try:
        return read()
    except Unavailable as reason:
        return {c: reason for c in columns}


def number_rows(settings, cat):
    values = [(tag, v) for tag in NUMBER_LOCALES for v in NUMBER_VALUES]
    n = len(values)
    size = f"{len(NUMBER_VALUES)} values x {len(NUMBER_LOCALES)} locales"
    native = native_columns(settings, "number_bench", [0, 1])
    rows = []

    def icu_rows(workload, ours, create, prepare=float):
        def per_call():
            icu = importable("icu")
            return measure(settings, over(values, lambda tag, v: create(icu, tag).format(prepare(v))), n)

        def kept():
            icu = importable("icu")
            formatters = {tag: create(icu, tag) for tag in NUMBER_LOCALES}
            return measure(settings, over(values, lambda tag, v: formatters[tag].format(prepare(v))), n)

        return [Row(workload, size, ours, "PyICU, formatter per call", attempt(per_call)),
                Row(workload, size, ours, "PyICU, formatter kept", attempt(kept))]

    def babel_numbers():
        return importable("babel.numbers")

    # format_number
    ours = attempt(lambda: measure(settings, over(values, lambda tag, v: cat.format_number(tag, "plain", v)), n))
    decimals = [(babel(tag), decimal.Decimal(v)) for tag, v in values]
    rows.append(Row("format_number", size, ours, "Babel format_decimal", attempt(lambda: measure(
        settings, over(decimals, lambda tag, v, b=babel_numbers(): b.format_decimal(
            v, locale=tag, decimal_quantization=False)), n)), native[0]))
    rows += icu_rows("format_number", ours, lambda icu, tag: icu.NumberFormat.createInstance(icu.Locale(tag)))

    # format_percent
    ours = attempt(lambda: measure(settings, over(values, lambda tag, v: cat.format_percent(tag, "p", v)), n))
    rows.append(Row("format_percent", size, ours, "Babel format_percent", attempt(lambda: measure(
        settings, over(decimals, lambda tag, v, b=babel_numbers(): b.format_percent(
            v, locale=tag, decimal_quantization=False)), n))))
    rows += icu_rows("format_percent", ours,
                     lambda icu, tag: icu.NumberFormat.createPercentInstance(icu.Locale(tag)))

    # format_currency
    ours = attempt(lambda: measure(
        settings, over(values, lambda tag, v: cat.format_currency(tag, "c", v, "EUR")), n))
    rows.append(Row("format_currency (EUR)", size, ours, "Babel format_currency", attempt(lambda: measure(
        settings, over(decimals, lambda tag, v, b=babel_numbers(): b.format_currency(
            v, "EUR", locale=tag)), n))))
    rows += icu_rows("format_currency (EUR)", ours, lambda icu, tag: icu.NumberFormat.createCurrencyInstance(
        icu.Locale(f"{tag}@currency=EUR")))

    # parse_number_json
    texts = [(tag, cat.format_number(tag, "plain", v)) for tag, v in values]
    ours = attempt(lambda: measure(settings, over(texts, lambda tag, t: cat.parse_number_json(tag, "plain", t)), n))

    def babel_parse():
        b = babel_numbers()

        def parse(tag, text):
            try:
                b.parse_decimal(text, locale=tag, strict=True)
            except b.NumberFormatError:
                pass
        return measure(settings, over([(babel(tag), t) for tag, t in texts], parse), n)

    rows.append(Row("parse_number_json", size, ours, "Babel parse_decimal(strict=True)",
                    attempt(babel_parse), native[1]))

    # parse_percent_json. Babel has no percent parser: a user of it strips the
    # locale's percent sign and parses the number, so the peer is given the
    # texts with the sign already removed.
    percent_texts = [(tag, cat.format_percent(tag, "p", v)) for tag, v in values]
    ours = attempt(lambda: measure(
        settings, over(percent_texts, lambda tag, t: cat.parse_percent_json(tag, "p", t)), n))

    def babel_parse_percent():
        b = babel_numbers()
        signs = str.maketrans("", "", "%\u066a\u200e\u200f\u061c")
        stripped = [(babel(tag), t.translate(signs).strip(" \u00a0\u202f")) for tag, t in percent_texts]

        def parse(tag, text):
            try:
                b.parse_decimal(text, locale=tag, strict=True)
            except b.NumberFormatError:
                pass
        return measure(settings, over(stripped, parse), n)

    rows.append(Row("parse_percent_json", size, ours, "Babel parse_decimal(strict=True), sign removed",
                    attempt(babel_parse_percent)))
    return rows


def temporal_rows(settings, cat):
    dates_module = lambda: importable("babel.dates")  # noqa: E731
    size = f"{len(DATES)} values x {len(DATE_LOCALES)} locales"
    native = native_columns(settings, "date_bench", [0, 1, 2, 3, 4, 5])
    n = len(DATES) * len(DATE_LOCALES)
    day_args = [(tag, d) for tag in DATE_LOCALES for d in DATES]
    time_args = [(tag, t) for tag in DATE_LOCALES for t in TIMES]
    moment_args = [(tag, d, t) for tag in DATE_LOCALES for d, t in zip(DATES, TIMES)]

    def epoch(d, t):
        moment = datetime.datetime(*d, *t, tzinfo=datetime.timezone.utc)
        return int(moment.timestamp())

    rows = []
    ours = attempt(lambda: measure(settings, over(day_args, lambda tag, d: cat.format_date(tag, "d", *d)), n))
    rows.append(Row("format_date (medium)", size, ours, "Babel format_date", attempt(lambda: measure(
        settings, over([(babel(tag), datetime.date(*d)) for tag, d in day_args],
                       lambda tag, d, b=dates_module(): b.format_date(d, "medium", locale=tag)), n)),
        native[0]))
    ours = attempt(lambda: measure(settings, over(time_args, lambda tag, t: cat.format_time(tag, "t", *t, 0)), n))
    rows.append(Row("format_time (medium)", size, ours, "Babel format_time", attempt(lambda: measure(
        settings, over([(babel(tag), datetime.time(*t)) for tag, t in time_args],
                       lambda tag, t, b=dates_module(): b.format_time(t, "medium", locale=tag)), n)),
        native[1]))
    # Both sides receive their values ready made: Babel a datetime, ours the
    # fields and the instant.
    moment_fields = [(tag, (*d, *t, 0, "UTC", 0, epoch(d, t))) for tag, d, t in moment_args]
    ours = attempt(lambda: measure(settings, over(moment_fields, lambda tag, fields: cat.format_datetime(
        tag, "dt", *fields)), n))
    rows.append(Row("format_datetime (medium)", size, ours, "Babel format_datetime", attempt(lambda: measure(
        settings, over([(babel(tag), datetime.datetime(*d, *t)) for tag, d, t in moment_args],
                       lambda tag, m, b=dates_module(): b.format_datetime(m, "medium", locale=tag)), n)),
        native[2]))

    def babel_parse(parse, texts):
        def run(tag, text):
            try:
                parse(text, locale=tag)
            except (ValueError, IndexError):
                pass
        return lambda: measure(settings, over([(babel(tag), text) for tag, text in texts], run), n)

    date_texts = [(tag, cat.format_date(tag, "d", *d)) for tag, d in day_args]
    time_texts = [(tag, cat.format_time(tag, "t", *t, 0)) for tag, t in time_args]
    ours = attempt(lambda: measure(settings, over(date_texts, lambda tag, s: cat.parse_date_json(tag, "d", s)), n))
    rows.append(Row("parse_date_json (strict)", size, ours, "Babel parse_date",
                    attempt(lambda: babel_parse(dates_module().parse_date, date_texts)()), native[3]))
    ours = attempt(lambda: measure(settings, over(time_texts, lambda tag, s: cat.parse_time_json(tag, "t", s)), n))
    rows.append(Row("parse_time_json (strict)", size, ours, "Babel parse_time",
                    attempt(lambda: babel_parse(dates_module().parse_time, time_texts)()), native[4]))

    # Babel parses no date-time text: its side reads the date and the time
    # apart, ours the date-time text as one.
    moment_texts = [(tag, cat.format_datetime(tag, "dt", *fields)) for tag, fields in moment_fields]
    ours = attempt(lambda: measure(settings, over(moment_texts, lambda tag, s: cat.parse_datetime_json(
        tag, "dt", s)), n))

    def babel_date_and_time():
        b = dates_module()
        pairs = [(babel(tag), dt, tt) for (tag, dt), (_, tt) in zip(date_texts, time_texts)]

        def run(tag, date_text, time_text):
            for parse, text in ((b.parse_date, date_text), (b.parse_time, time_text)):
                try:
                    parse(text, locale=tag)
                except (ValueError, IndexError):
                    pass
        return measure(settings, over(pairs, run), n)
    rows.append(Row("parse_datetime_json (strict)", size, ours, "Babel parse_date + parse_time",
                    attempt(babel_date_and_time), native[5]))

    # The segment forms take one text a field, in the locale's digits (and
    # the month as a number, which a template that writes month names
    # refuses after the same preparation).
    digits = {tag: [cat.format_number(tag, "plain", str(i)) for i in range(10)] for tag in DATE_LOCALES}

    def local(tag, number, width=1):
        return "".join(digits[tag][int(c)] for c in str(number).zfill(width))
    date_segments = [(tag, (local(tag, d[0]), local(tag, d[1]), local(tag, d[2]))) for tag, d in day_args]
    ours = attempt(lambda: measure(settings, over(date_segments, lambda tag, s: cat.parse_date_segments_json(
        tag, "ds", *s)), n))
    rows.append(Row("parse_date_segments_json", size, ours, "Babel parse_date",
                    attempt(lambda: babel_parse(dates_module().parse_date, date_texts)())))
    time_segments = [(tag, (local(tag, t[0]), local(tag, t[1], 2), local(tag, t[2], 2)))
                     for tag, t in time_args]
    ours = attempt(lambda: measure(settings, over(time_segments, lambda tag, s: cat.parse_time_segments_json(
        tag, "ts", *s, None)), n))
    rows.append(Row("parse_time_segments_json", size, ours, "Babel parse_time",
                    attempt(lambda: babel_parse(dates_module().parse_time, time_texts)())))
    moment_segments = [(tag, ds + ts) for (tag, ds), (_, ts) in zip(date_segments, time_segments)]
    ours = attempt(lambda: measure(settings, over(moment_segments, lambda tag, s: cat.parse_datetime_segments_json(
        tag, "dts", *s, None)), n))
    rows.append(Row("parse_datetime_segments_json", size, ours, "Babel parse_date + parse_time",
                    attempt(babel_date_and_time)))
    return rows


def phrase_rows(settings, cat):
    rows = []
    list_args = [(tag, values) for tag in DATE_LOCALES for values in LISTS]
    ours = attempt(lambda: measure(settings, over(list_args, lambda tag, v: cat.format_list(tag, "l", v)),
                                   len(list_args)))
    rows.append(Row("format_list (and, wide)", f"{len(LISTS)} lists x {len(DATE_LOCALES)} locales", ours,
                    "Babel format_list", attempt(lambda: measure(settings, over(
                        [(babel(tag), v) for tag, v in list_args],
                        lambda tag, v, b=importable("babel.lists"): b.format_list(v, locale=tag)),
                        len(list_args)))))
    unit_args = [(tag, v, u) for tag in DATE_LOCALES for v, u in UNITS]
    ours = attempt(lambda: measure(settings, over(unit_args, lambda tag, v, u: cat.format_unit(tag, "u", v, u)),
                                   len(unit_args)))
    rows.append(Row("format_unit (long)", f"{len(UNITS)} values x {len(DATE_LOCALES)} locales", ours,
                    "Babel format_unit", attempt(lambda: measure(settings, over(
                        [(babel(tag), decimal.Decimal(v), BABEL_UNITS[u]) for tag, v, u in unit_args],
                        lambda tag, v, u, b=importable("babel.units"): b.format_unit(
                            v, u, length="long", locale=tag)), len(unit_args)))))
    rel_args = [(tag, v) for tag in DATE_LOCALES for v in RELATIVE]
    ours = attempt(lambda: measure(settings, over(rel_args, lambda tag, v: cat.format_relative_time(
        tag, "r", v, "day")), len(rel_args)))
    rows.append(Row("format_relative_time (day)", f"{len(RELATIVE)} values x {len(DATE_LOCALES)} locales",
                    ours, "Babel format_timedelta(add_direction)", attempt(lambda: measure(settings, over(
                        [(babel(tag), datetime.timedelta(days=int(v))) for tag, v in rel_args],
                        lambda tag, v, b=importable("babel.dates"): b.format_timedelta(
                            v, granularity="day", threshold=1000, add_direction=True, locale=tag)),
                        len(rel_args)))))
    return rows


def rows(settings, scratch):
    cat = catalog(sorted(set(NUMBER_LOCALES + DATE_LOCALES), key=lambda t: t != "en"))
    return number_rows(settings, cat) + temporal_rows(settings, cat) + phrase_rows(settings, cat)
