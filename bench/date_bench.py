"""Runs the native date benchmark beside Babel on the same values.

    python3 bench/date_bench.py [build-dir]

Runs <build-dir>/bench/date_bench (the whole format and strict-parse calls
for dates, times and date-times at medium length, and the template matcher
alone), then times Babel's format_date, format_time, format_datetime and its
parse_date and parse_time over the same values and locales, best of 5 rounds,
in microseconds per call. Babel's parsers are lenient, not strict: they take
any digits in any order the locale's pattern suggests, so the comparison is
of cost, not of behaviour. Babel is installed with pip when it is missing.
"""

import datetime
import pathlib
import subprocess
import sys

from babel_support import best_per_item, import_babel

LOCALES = ["en", "de", "ja", "ar-EG", "th"]
DATES = [datetime.date(1987, 11, 23), datetime.date(2024, 2, 29),
         datetime.date(2001, 7, 4), datetime.date(1999, 12, 31)]
TIMES = [datetime.time(13, 47, 59), datetime.time(0, 5, 9), datetime.time(12, 0, 0),
         datetime.time(23, 59, 59)]


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build/bench")
    print("native (bench/date_bench):")
    subprocess.run([str(build / "bench" / "date_bench")], check=True)

    dates = import_babel("dates")
    moments = [datetime.datetime.combine(d, t) for d, t in zip(DATES, TIMES)]
    print("\nBabel:")
    print(f"{'locale':<6} {'fmt date':>9} {'fmt time':>9} {'fmt dt':>9} {'parse d':>9} "
          f"{'parse t':>9}  (microseconds per call)")
    for tag in LOCALES:
        locale = tag.replace("-", "_")
        date_texts = [dates.format_date(d, "medium", locale=locale) for d in DATES]
        time_texts = [dates.format_time(t, "medium", locale=locale) for t in TIMES]
        n = len(DATES)
        fmt_date = best_per_item(
            lambda: [dates.format_date(d, "medium", locale=locale) for d in DATES], n, rounds=5)
        fmt_time = best_per_item(
            lambda: [dates.format_time(t, "medium", locale=locale) for t in TIMES], n, rounds=5)
        fmt_dt = best_per_item(
            lambda: [dates.format_datetime(m, "medium", locale=locale) for m in moments], n, rounds=5)

        def parse_each(parse, texts):
            def run():
                for text in texts:
                    try:
                        parse(text, locale=locale)
                    except (ValueError, IndexError):
                        pass
            return run

        parse_d = best_per_item(parse_each(dates.parse_date, date_texts), n, rounds=5)
        parse_t = best_per_item(parse_each(dates.parse_time, time_texts), n, rounds=5)
        print(f"{tag:<6} {fmt_date:9.1f} {fmt_time:9.1f} {fmt_dt:9.1f} {parse_d:9.1f} "
              f"{parse_t:9.1f}")


if __name__ == "__main__":
    main()
