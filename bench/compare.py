"""The comparison report: our calls through the Python module beside the
libraries users would pick instead, on the same work in the same process,
then the growth of every public function from size N to 2N.

    make compare            # builds in Release, installs the peers, runs this
    make compare QUICK=1    # the same in about a minute: fewer rounds, smaller inputs
    python bench/compare.py [--quick] [--build build/bench] [--only AREA ...] [--no-growth]

Run it with the Release module first on the path (PYTHONPATH=<build>/python);
<build>/bench holds the native benchmarks whose figures fill the last column.
See bench/README.md for how to read the table.
"""

import argparse
import pathlib
import platform
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

import compare_fluent  # noqa: E402
import compare_growth  # noqa: E402
import compare_html  # noqa: E402
import compare_javascript  # noqa: E402
import compare_locale  # noqa: E402
import compare_python  # noqa: E402
import compare_templates  # noqa: E402
from compare_support import ROOT, Row, Settings, Unavailable, print_table  # noqa: E402

AREAS = {
    "templates": compare_templates.rows,
    "python": compare_python.rows,
    "javascript": compare_javascript.rows,
    "fluent": compare_fluent.rows,
    "locale": compare_locale.rows,
    "html": compare_html.rows,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--build", type=pathlib.Path, default=ROOT / "build" / "bench")
    parser.add_argument("--only", nargs="*", choices=sorted(AREAS), default=None)
    parser.add_argument("--no-growth", action="store_true")
    args = parser.parse_args()
    settings = Settings(quick=args.quick, build=args.build.resolve())

    import dravo_core._native as native
    print(f"dravo_core._native from {pathlib.Path(native.__file__).parent}; Python "
          f"{platform.python_version()}; {'quick' if args.quick else 'full'} mode; times per "
          f"item, best of {settings.rounds} rounds")
    started = time.perf_counter()
    rows = []
    with tempfile.TemporaryDirectory() as scratch:
        for name in args.only or AREAS:
            area_start = time.perf_counter()
            try:
                rows += AREAS[name](settings, pathlib.Path(scratch))
            except Exception as error:  # one broken area must not hide the others
                reason = Unavailable(f"{type(error).__name__}: {error}")
                rows.append(Row(name, "", reason, "", reason))
            print(f"  {name}: {time.perf_counter() - area_start:.1f} s", file=sys.stderr)
    print()
    print_table(rows, sys.stdout)
    if not args.no_growth:
        print()
        compare_growth.report(settings, sys.stdout)
    print(f"\n(report took {time.perf_counter() - started:.0f} s)")


if __name__ == "__main__":
    main()
