"""Runs the native sandbox benchmark beside safe_eval through the module and
CPython's own ast.parse + ast.unparse on the same corpus.

    PYTHONPATH=<build-dir>/python python3 bench/sandbox_bench.py [build-dir]

The corpus is the benchmark's built-in one (extracted from its source), so
all three measure the same expressions; best of 10 rounds of 200 passes.
"""

import ast
import pathlib
import re
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent


def corpus():
    text = (HERE / "sandbox_bench.cc").read_text()
    block = text[text.index("kCorpus[] = {"):text.index("};", text.index("kCorpus[] = {"))]
    return [ast.literal_eval(m) for m in re.findall(r'^\s+("(?:[^"\\]|\\.)*"),$', block, re.M)]


def parses(expression):
    try:
        ast.parse(f"(\n{expression}\n)", mode="eval")
        return True
    except SyntaxError:
        return False


def best(fn, rounds=10, passes=200):
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        for _ in range(passes):
            fn()
        times.append(time.perf_counter() - start)
    return min(times) / passes


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build/bench")
    expressions = corpus()
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
        # One expression per line: multi-line ones are joined.
        f.write("\n".join(e.replace("\n", " ") for e in expressions))
    print(subprocess.run([str(build / "bench" / "sandbox_bench"), f.name],
                         capture_output=True, text=True, check=True).stdout, end="")

    from dravo_core import _native
    safe_eval = _native.safe_eval.safe_eval
    n = len(expressions)
    module = best(lambda: [safe_eval(e) for e in expressions])
    print(f"safe_eval (module):   {module / n * 1e6:8.2f} us/expression")
    parsable = [e for e in expressions if parses(e)]  # t-strings need Python 3.14
    reference = best(lambda: [ast.unparse(ast.parse(f"(\n{e}\n)", mode="eval"))
                              for e in parsable])
    print(f"ast.parse + unparse:  {reference / len(parsable) * 1e6:8.2f} us/expression "
          f"({len(parsable)} of {n} expressions)")


if __name__ == "__main__":
    main()
