"""Parses one large Fluent catalog with our parser (bench/fluent_bench.cc)
and with the Python reference parser, fluent.syntax from PyPI, in one run.

    python bench/fluent_bench.py [--bench PATH] [--catalog FILE]

--bench names the fluent_bench binary (default: the newest
build/*/bench/fluent_bench); --catalog parses FILE instead of the generated
catalog. Needs `pip install fluent.syntax`. Build the benchmark with
-DDRAVO_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release.
"""

import argparse
import pathlib
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent


def find_bench():
    built = sorted(ROOT.glob("build/*/bench/fluent_bench"),
                   key=lambda p: p.stat().st_mtime, reverse=True)
    if not built:
        sys.exit("fluent_bench not found: build with -DDRAVO_BUILD_BENCH=ON")
    return built[0]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bench", type=pathlib.Path)
    parser.add_argument("--catalog", type=pathlib.Path)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    try:
        from fluent.syntax import FluentParser
    except ImportError:
        sys.exit("fluent.syntax is missing: pip install fluent.syntax")

    bench = args.bench or find_bench()
    with tempfile.TemporaryDirectory() as scratch:
        catalog = args.catalog
        if catalog is None:
            catalog = pathlib.Path(scratch) / "catalog.ftl"
            subprocess.run([str(bench), "--write", str(catalog)], check=True)
        ours = subprocess.run([str(bench), str(catalog)], check=True,
                              capture_output=True, text=True).stdout.strip()
        print(ours)

        source = catalog.read_text(encoding="utf-8")
        reference = FluentParser(with_spans=False)
        best = float("inf")
        for _ in range(args.runs):
            start = time.perf_counter()
            resource = reference.parse(source)
            best = min(best, time.perf_counter() - start)
        megabytes = len(source.encode()) / 1e6
        print(f"fluent.syntax (Python): {megabytes:.2f} MB, {len(resource.body)} "
              f"entries, best of {args.runs}: {best * 1e3:.1f} ms "
              f"({megabytes / best:.2f} MB/s)")


if __name__ == "__main__":
    main()
