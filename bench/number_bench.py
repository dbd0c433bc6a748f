"""Runs the native number benchmark beside Babel on the same values.

    python3 bench/number_bench.py [build-dir]

Runs <build-dir>/bench/number_bench (format_number_with_profile and
parse_number_json per call, and their cores with the locale data loaded
once), then times Babel's format_decimal and parse_decimal(strict=True) over
the same values and locales, best of 20 rounds, in microseconds per value.
Babel is installed with pip when it is missing.
"""

import decimal
import pathlib
import subprocess
import sys
import time

VALUES = ["0", "7", "-42", "1234.5", "-98765.4321", "1000000", "3.14159265",
          "123456789012", "0.000125", "-5000000.5"]
LOCALES = ["en", "de", "hi", "ar-EG", "fr"]


def babel():
    try:
        import babel.numbers  # noqa: F401
    except ImportError:
        subprocess.run([sys.executable, "-m", "pip", "install", "-q", "babel"], check=True)
    import babel.numbers
    return babel.numbers


def best_per_item(fn, items, rounds=20):
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return min(times) / items * 1e6


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build/bench")
    print("native (bench/number_bench):")
    subprocess.run([str(build / "bench" / "number_bench")], check=True)

    numbers = babel()
    print("\nBabel:")
    print(f"{'locale':<8} {'format':>12} {'parse':>12}  (microseconds per value)")
    for tag in LOCALES:
        locale = tag.replace("-", "_")
        values = [decimal.Decimal(v) for v in VALUES]
        texts = [numbers.format_decimal(v, locale=locale, decimal_quantization=False)
                 for v in values]
        fmt = best_per_item(
            lambda: [numbers.format_decimal(v, locale=locale, decimal_quantization=False)
                     for v in values], len(values))

        def parse_all():
            for text in texts:
                try:
                    numbers.parse_decimal(text, locale=locale, strict=True)
                except numbers.NumberFormatError:
                    pass

        parse = best_per_item(parse_all, len(texts))
        print(f"{tag:<8} {fmt:12.3f} {parse:12.3f}")


if __name__ == "__main__":
    main()
