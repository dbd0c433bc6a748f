"""Runs the native template compiler benchmark beside jinja2's compiler.

    python3 bench/template_compile_bench.py [build-dir] [rows]

<build-dir>/bench/template_compile_bench compiles a generated tree of `rows`
list items; this script then compiles the equivalent Jinja template with
jinja2.Environment().compile (best of 20) in the same run. The native figure
covers compilation from a syntax tree; jinja2's includes its own parsing.
"""

import pathlib
import subprocess
import sys

from json_bench import best  # Best time of several rounds, shared by the bench scripts.

ROW = ("{% if show %}<li class='row'>{{ item.name }} {{ badge(count=item.n) }}</li>{% endif %}\n")


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build/bench")
    rows = int(sys.argv[2]) if len(sys.argv) > 2 else 500
    print("native:")
    subprocess.run([str(build / "bench" / "template_compile_bench"), str(rows)], check=True)
    try:
        import jinja2
    except ImportError:
        print("jinja2: not installed (pip install jinja2)")
        return
    text = "<ul>\n" + ROW * rows + "</ul>\n"
    env = jinja2.Environment()
    elapsed = best(lambda: env.compile(text, raw=True))
    size = len(text.encode("utf-8"))
    print(f"jinja2 {jinja2.__version__}:")
    print(f"template     {size:9d} bytes, {rows} rows")
    print(f"{'compile':<12} {elapsed * 1e3:9.3f} ms {size / elapsed / 1e6:9.1f} MB/s")


if __name__ == "__main__":
    main()
