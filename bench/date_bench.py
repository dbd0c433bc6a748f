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
import time

LOCALES = ["en", "de", "ja", "ar-EG", "th"]
DATES = [datetime.date(1987, 11, 23), datetime.date(2024, 2, 29),
         datetime.date(2001, 7, 4), datetime.date(1999, 12, 31)]
TIMES = [datetime.time(13, 47, 59), datetime.time(0, 5, 9), datetime.time(12, 0, 0),
         datetime.time(23, 59, 59)]


def babel_dates():
    try:
        import babel.dates  # noqa: F401
    except ImportError:
        subprocess.run([sys.executable, "-m", "pip", "install", "-q", "babel"], check=True)
    import babel.dates
    return babel.dates


def best_per_call(fn, calls, rounds=5):
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return min(times) / calls * 1e6


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build/bench")
    print("native (bench/date_bench):")
    subprocess.run([str(build / "bench" / "date_bench")], check=True)

    dates = babel_dates()
    moments = [datetime.datetime.combine(d, t) for d, t in zip(DATES, TIMES)]
    print("\nBabel:")
    print(f"{'locale':<6} {'fmt date':>9} {'fmt time':>9} {'fmt dt':>9} {'parse d':>9} "
          f"{'parse t':>9}  (microseconds per call)")
    for tag in LOCALES:
        locale = tag.replace("-", "_")
        date_texts = [dates.format_date(d, "medium", locale=locale) for d in DATES]
        time_texts = [dates.format_time(t, "medium", locale=locale) for t in TIMES]
        n = len(DATES)
        fmt_date = best_per_call(
            lambda: [dates.format_date(d, "medium", locale=locale) for d in DATES], n)
        fmt_time = best_per_call(
            lambda: [dates.format_time(t, "medium", locale=locale) for t in TIMES], n)
        fmt_dt = best_per_call(
            lambda: [dates.format_datetime(m, "medium", locale=locale) for m in moments], n)

        def parse_each(parse, texts):
            def run():
                for text in texts:
                    try:
                        parse(text, locale=locale)
                    except (ValueError, IndexError):
                        pass
            return run

        parse_d = best_per_call(parse_each(dates.parse_date, date_texts), n)
        parse_t = best_per_call(parse_each(dates.parse_time, time_texts), n)
        print(f"{tag:<6} {fmt_date:9.1f} {fmt_time:9.1f} {fmt_dt:9.1f} {parse_d:9.1f} "
              f"{parse_t:9.1f}")


if __name__ == "__main__":
    main()
