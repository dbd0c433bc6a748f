"""analyze_browser_source beside acorn and eslint-scope.

The reference wraps the snippet exactly as the analysis does, parses it with
acorn as a module and takes the root scope's unresolved references from
eslint-scope (tests/node/reference.mjs), then keeps those inside the snippet
and shifts them to snippet offsets. Every snippet here is a genuine
expression or statement list, so both sides must agree on acceptance too.
"""

import json
import pathlib
import subprocess

import pytest

from dravo_core._native import template_parser as tp
from test_javascript_diff import CASES as FRONT_END_CASES, UNRESOLVED_QUIRKS
from tooling import require_node

NODE_DIR = pathlib.Path(__file__).resolve().parent / "node"
WRAPPERS = {
    "expression": ("async function __dravo_browser_expression__() { return (\n", "\n); }"),
    "statement": ("async function __dravo_browser_expression__() {\n", "\n}"),
}

EXPRESSIONS = [
    "open = !open",
    "items.filter(i => i.done).length",
    "$refs.input.focus()",
    "await fetch(`/api/${id}?q=${encodeURIComponent(query)}`)",
    "({ 'is-active': active, [cls]: on })",
    "x ? y : z",
    "new Date().getFullYear()",
    "count++",
    "typeof window !== 'undefined' && window.matchMedia(q).matches",
    "[...list, item]",
    "a?.b ?? c?.[d]?.(e)",
    "function () { return this.x + arguments[0] + y }",
    "function named() { return named }",
    "class { #p = 1; static s = t; m() { return this.#p + q } }",
    "class Named extends Base { constructor() { super(); Named } }",
    "(async () => { for await (const chunk of stream) sink(chunk) })()",
    "function* () { yield* other() }",
    "({ a = 1, b: { c } = d } = e) => a + c + f",
    "label => `${label}: ${value.toFixed(2)}`",
    "/x/g.test(s) ? 'é' + ü : '😀' + ö",
    "new.target",
    "import.meta.url",
    "import('./m.js').then(m => m.default(config))",
    "(a, b) => { let c = a; { let a = b; c += a } return c + d }",
    "x => { try { return x() } catch { return fallback } finally { done() } }",
    "__dravo_browser_expression__",
    "arguments.length",
]

STATEMENTS = [
    "let total = 0; for (const item of items) total += item.price; return total",
    "if (a) { b() } else if (c) { d() } else { e = f }",
    "try { await save() } catch (err) { errors.push(err) }",
    "switch (k) { case 1: x(); break; case y: { let z = 1; z } default: w() }",
    "outer: while (true) { for (;;) { continue outer } break outer }",
    "var a = 1; function f() { return a + b } f()",
    "const { x, ...rest } = obj; use(x, rest)",
    "[a, b] = [b, a]; ({ c, d: e.f } = g)",
    "do { n-- } while (n > limit)",
    "for (var i in o) { if (Object.hasOwn(o, i)) keys.push(i) }",
    "class A { static #count = 0; static inc() { return ++A.#count } } A.inc()",
    "this.open = !this.open; $dispatch('toggle', { open: this.open })",
    "const el = document.querySelector(sel) // a trailing comment",
    "/* é */ return hidden",
    "let x; x ??= y; x ||= z; x &&= w",
    "debugger; ;;",
]


@pytest.fixture(scope="module")
def reference():
    require_node("acorn", "eslint-scope")
    script = (
        "import { describe } from './reference.mjs';\n"
        "import { readFileSync } from 'node:fs';\n"
        "const texts = JSON.parse(readFileSync(0, 'utf8'));\n"
        "process.stdout.write(JSON.stringify(texts.map((t) => describe(t))));\n")

    def run(texts):
        done = subprocess.run(["node", "--input-type=module", "-e", script], cwd=NODE_DIR,
                              input=json.dumps(texts), capture_output=True, text=True,
                              check=True)
        return json.loads(done.stdout)

    return run


def expected(result, prefix, snippet):
    if not result["ok"]:
        return (False, [])
    first, last = len(prefix.encode()), len(prefix.encode()) + len(snippet.encode())
    # eslint-scope may list one reference twice; an occurrence counts once.
    found = {(name, s - first, e - first) for name, s, e in result["unresolved"]
             if s >= first and e <= last and s < e}
    return (True, sorted(found, key=lambda r: (r[1], r[2], r[0].encode())))


def compare(reference, cases):
    texts = [WRAPPERS[mode][0] + snippet + WRAPPERS[mode][1] for snippet, mode in cases]
    results = reference(texts)
    wrong = []
    for (snippet, mode), result in zip(cases, results):
        want = expected(result, WRAPPERS[mode][0], snippet)
        got = tp.analyze_browser_source(snippet, mode)
        if got != want:
            wrong.append(f"{mode} {snippet!r}: ours {got}, reference {want}")
    return wrong


def test_snippets_agree(reference):
    cases = [(s, "expression") for s in EXPRESSIONS] + [(s, "statement") for s in STATEMENTS]
    assert compare(reference, cases) == []


def test_front_end_cases_agree_in_both_modes(reference):
    # The front end's own cases, mostly module code, now inside a function;
    # those where the reference's scope answers are known to be wrong are left out.
    cases = [(s, m) for s in FRONT_END_CASES for m in ("statement", "expression")
             if s not in UNRESOLVED_QUIRKS and not may_leave_the_wrapper(s)]
    assert compare(reference, cases) == []


def may_leave_the_wrapper(snippet):
    # Unbalanced closers can end the wrapper early; the analysis refuses that
    # while the reference, parsing the joined text, would accept it.
    return any(snippet.count(o) < snippet.count(c) for o, c in ("()", "{}", "[]"))


def test_long_flat_chains_agree(reference):
    # A flat chain of 1,000 operators is no nesting; deep parentheses are.
    chains = [" + ".join(f"a{i}" for i in range(1000)),
              " && ".join(f"a{i}" for i in range(1000)),
              " ?? ".join(f"a{i}" for i in range(1000)),
              "o" + ".p" * 1000 + "(x)" * 1000]
    cases = [(chain, mode) for chain in chains for mode in ("expression", "statement")]
    assert compare(reference, cases) == []
    deep = "(" * 3000 + "a" + ")" * 3000
    assert tp.analyze_browser_source(deep, "expression") == (False, [])
