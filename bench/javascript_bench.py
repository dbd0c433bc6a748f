"""Parse + scope analysis of JavaScript modules: ours beside acorn + eslint-scope.

Runs build/<dir>/bench/javascript_bench and, on the same files, acorn and
eslint-scope under Node, and prints both throughputs. The corpus is the
real-world modules of the npm packages in tests/node (installed on demand),
or the files given on the command line.

    python3 bench/javascript_bench.py [--build build/bench] [--repeats 5] [FILE...]
"""

import argparse
import pathlib
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
NODE_DIR = ROOT / "tests" / "node"
PACKAGES = ["acorn", "eslint-scope", "lodash-es", "preact", "rxjs", "three"]

NODE_BENCH = r"""
import { readFileSync } from "node:fs";
import * as acorn from "acorn";
import * as eslintScope from "eslint-scope";
const [listFile, repeats] = process.argv.slice(1);
const sources = readFileSync(listFile, "utf8").split("\n").filter(Boolean).map((f) => readFileSync(f, "utf8"));
let bytes = 0, failures = 0, unresolved = 0;
const start = process.hrtime.bigint();
for (let r = 0; r < Number(repeats); r++) {
  for (const text of sources) {
    let tree;
    try { tree = acorn.parse(text, { ecmaVersion: "latest", sourceType: "module", ranges: true }); }
    catch { failures++; continue; }
    const manager = eslintScope.analyze(tree, { ecmaVersion: 2025, sourceType: "module" });
    unresolved += manager.globalScope.through.length;
    bytes += Buffer.byteLength(text);
  }
}
const seconds = Number(process.hrtime.bigint() - start) / 1e9;
console.log(`files=${sources.length} repeats=${repeats} bytes=${bytes / repeats} failures=${failures / repeats} ` +
            `unresolved=${unresolved / repeats} seconds=${seconds.toFixed(3)} MB/s=${(bytes / seconds / 1e6).toFixed(1)}`);
"""


def corpus():
    if not all((NODE_DIR / "node_modules" / p).exists() for p in PACKAGES):
        subprocess.run(["npm", "install", "--no-audit", "--no-fund", "--loglevel=error"], cwd=NODE_DIR, check=True)
    files = []
    for p in PACKAGES:
        files += sorted(f for f in (NODE_DIR / "node_modules" / p).rglob("*") if f.suffix in (".js", ".mjs") and f.is_file())
    return files


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build/bench")
    parser.add_argument("--repeats", default="5")
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()
    files = [pathlib.Path(f).resolve() for f in args.files] or corpus()
    bench = ROOT / args.build / "bench" / "javascript_bench"
    if not bench.exists():
        sys.exit(f"{bench} is missing: cmake -S . -B {args.build} -G Ninja -DDRAVO_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release "
                 f"-DDRAVO_BUILD_MODULE=OFF && cmake --build {args.build}")
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as listing:
        listing.write("\n".join(str(f) for f in files))
    print("ours:   ", subprocess.run([str(bench), "-n", args.repeats] + [str(f) for f in files],
                                     capture_output=True, text=True, check=True).stdout.strip())
    print("node:   ", subprocess.run(["node", "--input-type=module", "-e", NODE_BENCH, listing.name, args.repeats],
                                     cwd=NODE_DIR, capture_output=True, text=True, check=True).stdout.strip())


if __name__ == "__main__":
    main()
