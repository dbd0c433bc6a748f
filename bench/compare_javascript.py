"""JavaScript rows: analyze_browser_source beside acorn + eslint-scope.

The peer runs in Node (a child process over the same inputs, timed inside
Node, best of the same number of rounds): acorn parses each input as a
script that may return and await at top level, as our statement mode reads
it, and eslint-scope resolves its references. Inputs: the CommonJS modules
of rxjs, the minified preact bundle, three.js's CommonJS build, and typical
Alpine expressions; the npm packages are those tests/node installs for the
differential tests. The native figure is bench/javascript_bench.cc over the
same files (read as modules).
"""

import json
import subprocess

from compare_support import ROOT, Row, Unavailable, attempt, measure, run_native

NODE_DIR = ROOT / "tests" / "node"
PACKAGES = ["acorn", "eslint-scope", "rxjs", "preact", "three"]

EXPRESSIONS = [
    "open = !open", "count++", "items.push({ id: nextId++, name })",
    "selected === item.id ? 'active' : ''", "$refs.input.focus()",
    "fetch(`/api/items/${id}`).then(r => r.json()).then(d => { data = d })",
    "total = cart.lines.reduce((sum, l) => sum + l.price * l.qty, 0)",
    "if (!valid) { errors = check(form); return } submit(form)",
    "const { x, y } = $event.detail; move(x, y)",
    "await save(draft); saved = true",
    "tabs.filter(t => t.visible).map(t => t.title).join(', ')",
    "try { parse(text) } catch (e) { error = e.message }",
]

NODE_TIMER = r"""
import { readFileSync } from "node:fs";
import * as acorn from "acorn";
import * as eslintScope from "eslint-scope";
const [listFile, rounds] = process.argv.slice(1);
const sources = JSON.parse(readFileSync(listFile, "utf8"));
const options = { ecmaVersion: "latest", sourceType: "script", ranges: true,
                  allowReturnOutsideFunction: true, allowAwaitOutsideFunction: true };
let sink = 0;
const pass = () => {
  for (const text of sources) {
    const tree = acorn.parse(text, options);
    const manager = eslintScope.analyze(tree, { ecmaVersion: 2025, sourceType: "script" });
    sink += manager.globalScope.through.length;
  }
};
const warm = process.hrtime.bigint();  // until the JIT has compiled the hot paths
while (Number(process.hrtime.bigint() - warm) / 1e9 < 0.3) pass();
let best = Infinity;
for (let r = 0; r < Number(rounds); r++) {
  let repeats = 0;
  const start = process.hrtime.bigint();
  let elapsed = 0;
  do { pass(); repeats++; elapsed = Number(process.hrtime.bigint() - start) / 1e9; } while (elapsed < 0.05);
  best = Math.min(best, elapsed / repeats);
}
console.log(JSON.stringify({ microseconds: best / sources.length * 1e6, sink }));
"""


def install():
    if all((NODE_DIR / "node_modules" / p).exists() for p in PACKAGES):
        return
    try:
        subprocess.run(["npm", "install", "--no-audit", "--no-fund", "--loglevel=error"],
                       cwd=NODE_DIR, check=True, capture_output=True, timeout=600)
    except (OSError, subprocess.SubprocessError) as error:
        raise Unavailable(f"npm install failed ({type(error).__name__})") from error


def node_time(settings, scratch, name, sources):
    listing = scratch / f"{name}.json"
    listing.write_text(json.dumps(sources), encoding="utf-8")
    try:
        done = subprocess.run(["node", "--input-type=module", "-e", NODE_TIMER, str(listing),
                               str(settings.rounds)], cwd=NODE_DIR, capture_output=True, text=True,
                              timeout=600)
    except OSError as error:
        raise Unavailable(f"node not runnable ({error})") from error
    if done.returncode != 0:
        raise Unavailable(f"node: {done.stderr.strip().splitlines()[-1][:60]}")
    return json.loads(done.stdout)["microseconds"]


def native_time(settings, files):
    repeats = 2 if settings.quick else 5
    out = run_native(settings, "javascript_bench", "-n", repeats, *files)
    fields = dict(item.split("=") for item in out.split())
    if int(fields["failures"]) != 0:
        raise Unavailable(f"{fields['failures']} of {fields['files']} files refused as modules")
    return float(fields["seconds"]) / repeats / int(fields["files"]) * 1e6


def corpora():
    modules = NODE_DIR / "node_modules"
    rxjs = sorted((modules / "rxjs" / "dist" / "cjs").rglob("*.js"))
    return [
        ("rxjs CommonJS modules", rxjs),
        ("preact.min.js", [modules / "preact" / "dist" / "preact.min.js"]),
        ("three.cjs", [modules / "three" / "build" / "three.cjs"]),
    ]


def rows(settings, scratch):
    from dravo_core._native import template_parser

    analyze = template_parser.analyze_browser_source
    try:
        install()
    except Unavailable as reason:
        return [Row("analyze_browser_source", "-", reason, "acorn + eslint-scope (Node)", reason)]
    out = []
    for name, files in corpora():
        sources = [f.read_text(encoding="utf-8") for f in files]
        size_bytes = sum(len(s.encode("utf-8")) for s in sources)
        size = (f"{len(files)} files, {size_bytes / 1e3:,.0f} KB" if len(files) > 1
                else f"{size_bytes / 1e3:,.0f} KB")
        ours = attempt(lambda: measure(settings, lambda: [analyze(s, "statement") for s in sources],
                                       len(sources)))
        out.append(Row(f"analyze_browser_source, {name}", size, ours, "acorn + eslint-scope (Node)",
                       attempt(lambda: node_time(settings, scratch, name.split()[0], sources)),
                       attempt(lambda: native_time(settings, files))))
    ours = attempt(lambda: measure(settings, lambda: [analyze(e, "statement") for e in EXPRESSIONS],
                                   len(EXPRESSIONS)))
    out.append(Row("analyze_browser_source, Alpine statements", f"{len(EXPRESSIONS)} statements", ours,
                   "acorn + eslint-scope (Node)",
                   attempt(lambda: node_time(settings, scratch, "alpine", EXPRESSIONS)), None))
    return out
