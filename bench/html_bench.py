"""Throughput of the HTML transform beside an HTML5 parser, on one page.

Builds nothing: run it after `make bench` (for the native benchmark) and with
the module importable (PYTHONPATH=build/dev/python or an installed package).

    python bench/html_bench.py [--bench build/bench/bench/html_bench]

It takes the ~1 MB page that html_bench generates, runs html_bench on it, then
times in this process transform_html and mark_html through the Python module
and selectolax (pip install selectolax) parsing and serialising the same page,
and prints MB/s for each.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time


def megabytes_per_second(size, run):
    run()
    rounds = 0
    start = time.perf_counter()
    while True:
        run()
        rounds += 1
        elapsed = time.perf_counter() - start
        if elapsed >= 1.0:
            return size * rounds / elapsed / 1e6


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bench", default="build/bench/bench/html_bench")
    args = parser.parse_args()

    page_bytes = subprocess.run([args.bench, "--emit-page"], check=True,
                                capture_output=True).stdout
    page = page_bytes.decode("utf-8")
    size = len(page_bytes)
    with tempfile.NamedTemporaryFile(suffix=".html", delete=False) as f:
        f.write(page_bytes)
    try:
        print("native (C++, no Python):")
        print(subprocess.run([args.bench, f.name], check=True, capture_output=True,
                             text=True).stdout, end="")
    finally:
        os.unlink(f.name)

    print("through Python:")
    try:
        from dravo_core._native import html_transform
    except ImportError as error:
        print(f"  dravo_core._native not importable ({error})")
    else:
        rate = megabytes_per_second(size, lambda: html_transform.transform_html(
            page, ["d-root"], ["d-scope-a1b2c3"]))
        print(f"  transform_html:            {rate:8.1f} MB/s")
        rate = megabytes_per_second(size, lambda: html_transform.mark_html(
            page, ["d-root"], "d-render-id"))
        print(f"  mark_html:                 {rate:8.1f} MB/s")

    try:
        from selectolax.lexbor import LexborHTMLParser
    except ImportError:
        print("  selectolax not installed (pip install selectolax)")
        return 0
    rate = megabytes_per_second(size, lambda: LexborHTMLParser(page).html)
    print(f"  selectolax parse+serialise:{rate:8.1f} MB/s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
