"""Parse + generate over the standard library's expressions: this project's
Python syntax library beside CPython's own `ast.parse` + `ast.unparse`.

    python bench/python_syntax_bench.py [--binary build/bench/bench/python_syntax_bench]

Build the C++ side with -DDRAVO_BUILD_BENCH=ON. Expressions are cut out of
every standard-library module as CPython's node ranges give them; those that
do not parse on their own (multi-line fragments) are kept: both sides refuse
them.
"""

import argparse
import ast
import glob
import pathlib
import subprocess
import sys
import tempfile
import time
import warnings

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests"))

from test_python_syntax_support import stdlib_expressions  # noqa: E402


def cpython(corpus, rounds):
    best_parse = best_both = float("inf")
    refused = 0
    for _ in range(rounds):
        refused = 0
        start = time.perf_counter()
        for source in corpus:
            try:
                ast.parse(source, mode="eval")
            except (SyntaxError, ValueError):
                refused += 1
        best_parse = min(best_parse, time.perf_counter() - start)
        start = time.perf_counter()
        for source in corpus:
            try:
                ast.unparse(ast.parse(source, mode="eval"))
            except (SyntaxError, ValueError):
                pass
        best_both = min(best_both, time.perf_counter() - start)
    return best_parse * 1000, best_both * 1000, refused


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary")
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    binary = args.binary or next(
        iter(sorted(glob.glob(str(ROOT / "build" / "*" / "bench" / "python_syntax_bench")))), None
    )
    if binary is None:
        sys.exit("python_syntax_bench is not built (configure with -DDRAVO_BUILD_BENCH=ON)")

    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        corpus = stdlib_expressions()
        with tempfile.NamedTemporaryFile(suffix=".corpus") as f:
            for source in corpus:
                data = source.encode("utf-8")
                f.write(str(len(data)).encode() + b"\n" + data)
            f.flush()
            ours = subprocess.run([binary, f.name, str(args.rounds)], capture_output=True,
                                  text=True, check=True).stdout.strip()
        parse_ms, both_ms, refused = cpython(corpus, args.rounds)
    print(ours)
    print(
        f"cpython {sys.version.split()[0]}: {len(corpus)} expressions, ast.parse {parse_ms:.1f} ms, "
        f"ast.parse+ast.unparse {both_ms:.1f} ms (best of {args.rounds}), {refused} refused"
    )


if __name__ == "__main__":
    main()
