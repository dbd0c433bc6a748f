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

from babel_support import best_per_item, import_babel

VALUES = ["0", "7", "-42", "1234.5", "-98765.4321", "1000000", "3.14159265",
          "123456789012", "0.000125", "-5000000.5"]
LOCALES = ["en", "de", "hi", "ar-EG", "fr"]


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build/bench")
    print("native (bench/number_bench):")
    subprocess.run([str(build / "bench" / "number_bench")], check=True)

    numbers = import_babel("numbers")
    print("\nBabel:")
    print(f"{'locale':<8} {'format':>12} {'parse':>12}  (microseconds per value)")
    for tag in LOCALES:
        locale = tag.replace("-", "_")
        values = [decimal.Decimal(v) for v in VALUES]
        texts = [numbers.format_decimal(v, locale=locale, decimal_quantization=False)
                 for v in values]
        fmt = best_per_item(
            lambda: [numbers.format_decimal(v, locale=locale, decimal_quantization=False)
                     for v in values], len(values), rounds=20)

        def parse_all():
            for text in texts:
                try:
                    numbers.parse_decimal(text, locale=locale, strict=True)
                except numbers.NumberFormatError:
                    pass

        parse = best_per_item(parse_all, len(texts), rounds=20)
        print(f"{tag:<8} {fmt:12.3f} {parse:12.3f}")


if __name__ == "__main__":
    main()
