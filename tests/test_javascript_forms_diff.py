"""Three families of forms beside acorn and eslint-scope: a meta property
under `new`, rest elements followed by a comma, and using declarations.

Each family has a table of cases with the verdict the language gives them,
checked on our side alone, and a seeded generator of the family whose
programs must get the reference's verdict, syntax tree (declaration kinds
included) and references, through the dump tool and, inside the analysis's
async wrapper, through analyze_browser_source.
"""

import itertools
import random

import pytest

from dravo_core._native import template_parser as tp
from test_browser_analysis_diff import WRAPPERS, expected, may_leave_the_wrapper, reference  # noqa: F401 (fixture)
from test_javascript_diff import describe_all, disagreements, tools, write_sources  # noqa: F401 (fixture)

SEED = 20261214

# (source, accepted): the table of each family.
META_UNDER_NEW = [
    ("new import.meta", True),
    ("new import.meta.url", True),
    ("new import.meta()", True),
    ("new import.meta.url(a)", True),
    ("new new import.meta()()", True),
    ("new import.meta['x']", True),
    ("new import.meta?.x", False),
    ("new import(x)", False),
    ("new import", False),
    ("new import.target", False),
    ("function f() { new new.target }", True),
]

REST_THEN_COMMA = [
    ("async (...a,) => {}", False),
    ("async (a, ...b,) => {}", False),
    ("async (...[a, b],) => {}", False),
    ("async (...{a},) => {}", False),
    ("async (...a) => {}", True),
    ("async (a, ...b) => {}", True),
    ("async(...a,)", True),
    ("async(...a, b)", True),
    ("(...a,) => {}", False),
    ("function f(...a,) {}", False),
    ("[...a,] = b", False),
    ("({...a,} = b)", False),
    ("let [...a,] = b", False),
    ("async ([...a,]) => {}", False),
    ("async ({b: [...a,]}) => {}", False),
    ("f(...a,)", True),
    ("[...a,]", True),
]

USING = [
    ("{ using x = null; }", True),
    ("await using x = null;", True),
    ("using x = null;", True),
    ("for (using x of []) {}", True),
    ("for (await using x of []) {}", True),
    ("for await (using x of []) {}", True),
    ("using a = f(), b = g();", True),
    ("async function f() { await using x = g(); }", True),
    ("class A { static { using x = f(); } }", True),
    ("switch (k) { case 1: { using x = f(); } }", True),
    ("for (using x = f(); ;) break;", True),
    ("for (using of = f(); ;) break;", True),
    # `using` stays an identifier everywhere else.
    ("using[0] = 1", True),
    ("let using = 1", True),
    ("for (using of x);", True),
    ("for await (using of x);", True),
    ("using [a] = b", True),
    ("using\nx = 1", True),
    ("{ await using\nx = 1 }", True),
    ("using in o", True),
    ("await using", True),
    ("{ using using = 1 }", True),
    # Refused.
    ("using x;", False),
    ("using {a} = b", False),
    ("using x = 1, [y] = 2;", False),
    ("using a = 1, b;", False),
    ("switch (k) { case 1: using x = f(); }", False),
    ("switch (k) { default: await using x = f(); }", False),
    ("if (k) using x = f();", False),
    ("label: using x = f();", False),
    ("for (;;) using x = f();", False),
    ("for (using x in o);", False),
    ("for (using x = 1 of o);", False),
    ("for (using x, y of o);", False),
    ("for (using of of o);", False),
    ("for (await using of o);", False),
    ("export using x = f();", False),
    ("function f() { await using x = g(); }", False),
    ("class A { static { await using x = f(); } }", False),
    ("{ using x = 1; using x = 2; }", False),
    ("{ let x; using x = 1; }", False),
    ("{ using x = 1; var x; }", False),
    ("{ using let = 1; }", False),
    ("{ await\nusing x = 1 }", False),
    ("{ \\u0075sing x = 1 }", False),
]


@pytest.mark.parametrize("source,ok", META_UNDER_NEW + REST_THEN_COMMA + USING)
def test_table_verdicts(source, ok):
    assert tp.analyze_component_source(source)[0] is ok
    # Inside the analysis's async function, as a statement list.
    assert tp.analyze_browser_source(source, "statement")[0] is ok


def test_using_binding_is_block_scoped():
    # References in the block resolve to the binding; after the block the
    # name is free again, and a write to it is still a reference.
    source = "{ using r = open(r0); r.read(); r = 1 } r"
    assert tp.analyze_browser_source(source, "statement") == (True, [("open", 12, 16), ("r0", 17, 19), ("r", 40, 41)])
    source = "for (await using c of conns) c.close(); c"
    assert tp.analyze_browser_source(source, "statement") == (True, [("conns", 22, 27), ("c", 40, 41)])
    assert tp.analyze_browser_source("using[0] = using", "statement") == (True, [("using", 0, 5), ("using", 11, 16)])


# ---------------------------------------------------------------------------
# Generators

def meta_under_new_programs():
    news = ["new ", "new new ", "new (", ""]
    heads = ["import.meta", "import.meta.url", "import.meta['u']", "import", "import(m)", "import.metax",
             "import?.meta", "new.target", "import.meta?.u"]
    tails = ["", "()", "(a)", ".b", "().c", "`t`", ")", "())"]
    places = ["{}", "function f() {{ {} }}", "x = {} + 1"]
    return [place.format(n + h + t) for n, h, t, place in itertools.product(news, heads, tails, places)]


def rest_then_comma_programs():
    contexts = [
        "(R) => 0;", "async (R) => 0;", "function f(R) {}", "({ m(R) {} });", "class A { m(R) {} }",
        "({ set s(R) {} });", "async function f(R) {}", "f(R);", "async(R);", "new F(R);",
        "[R] = v;", "x = [R];", "let [R] = v;", "for ([R] of v);", "for (const [R] of v);",
        "try {} catch ([R]) {}", "([R]) => 0;", "async ([R]) => 0;", "async (a, [R]) => 0;",
        "({R} = v);", "x = {R};", "let {R} = v;", "({R}) => 0;", "async ({R}) => 0;", "for ({R} of v);",
        "[[R]] = v;", "({a: [R]} = v);", "async ({a: [R]}) => 0;", "async ([{R}]) => 0;",
    ]
    befores = ["", "a, "]
    targets = ["b", "[b, c]", "{b}", "b = 1", "o.p", "(b)"]
    afters = ["", ",", ", d", ",,", ", ...d"]
    programs = []
    for context, before, target, after in itertools.product(contexts, befores, targets, afters):
        programs.append(context.replace("R", before + "..." + target + after))
    rng = random.Random(SEED)
    return rng.sample(programs, 900)


class UsingGenerator:
    HEADS = ["using", "await using", "using\n", "await using\n", "await\nusing", "\\u0075sing",
             "using/**/", "using /*\n*/", "await /* */ using"]
    BINDINGS = ["x", "[x]", "{x}", "of", "in", "instanceof", "using", "let", "await", "async", "yield",
                "eval", "\\u0078", "x\n"]
    INITIALISERS = [" = f(x0)", "", " = f(), y = g(x)", ", y = g()", " = x", " = await g()", " = f() in o",
                    " = (a) => x"]
    PLACES = ["S", "{ S }", "function f() { S }", "async function f() { S }", "async () => { S };",
              "switch (k) { case 1: S }", "switch (k) { case 1: { S } }", "if (k) S", "label: S",
              "class A { static { S } }", "for (;;) S", "{ let x; { S } }"]
    FOR_INITIALISERS = [" of v", " in v", " = f(); ;", "", " = f() of v", ";;", " of v, w", " = 1, y = 2;;"]
    FOR_BODIES = ["x;", "{ let x; }", "{ var x; }", "{}", "using;"]
    FOR_PLACES = ["S", "async function f() { S }", "function f() { S }", "{ S }"]
    # Uses of the name `using` that are no declaration.
    IDENTIFIER_USES = [
        "using[0] = 1;", "using [a] = b;", "using.x;", "using(x);", "using`t`;", "using = 1;", "using++;",
        "using in o;", "using instanceof C;", "let using = 1;", "for (using of x);", "for (using in x);",
        "for (using;;);", "using: x;", "await using;", "await using[x];", "function using() {}",
        "class using {}", "({ using });", "using => 0;", "async using => 0;", "for (using.x of y);",
        "for (using[x] of y);", "for await (using of x);", "var using; using\nx = 1;",
    ]

    def __init__(self, rng):
        self.rng = rng

    def pick(self, items, usual=None):
        # The usual choice half of the time, so that many programs declare.
        if usual is not None and self.rng.random() < 0.5:
            return usual
        return self.rng.choice(items)

    def head(self):
        return self.pick(self.HEADS, self.pick(["using", "await using"]))

    def declaration(self):
        statement = f"{self.head()} {self.pick(self.BINDINGS, 'x')}{self.pick(self.INITIALISERS, ' = f(x0)')}; x;"
        return self.pick(self.PLACES).replace("S", statement)

    def loop(self):
        awaits = "await " if self.rng.random() < 0.3 else ""
        head = f"{self.head()} {self.pick(self.BINDINGS, 'x')}{self.pick(self.FOR_INITIALISERS, ' of v')}"
        statement = f"for {awaits}({head}) {self.pick(self.FOR_BODIES)} x;"
        return self.pick(self.FOR_PLACES).replace("S", statement)

    def program(self):
        r = self.rng.random()
        if r < 0.5:
            return self.declaration()
        if r < 0.85:
            return self.loop()
        return self.pick(self.PLACES).replace("S", self.pick(self.IDENTIFIER_USES))


def using_programs(count=900):
    gen = UsingGenerator(random.Random(SEED))
    return [gen.program() for _ in range(count)]


GENERATORS = {
    "meta under new": meta_under_new_programs,
    "rest then comma": rest_then_comma_programs,
    "using": using_programs,
}


@pytest.mark.parametrize("family", sorted(GENERATORS))
def test_generated_forms_agree(family, tools, tmp_path):  # noqa: F811
    programs = GENERATORS[family]()
    ours, ref = describe_all(tools, write_sources(tmp_path, programs, "form"))
    problems = []
    for source, o, r in zip(programs, ours, ref):
        problems += disagreements(repr(source), o, r)
    assert not problems, "\n".join(problems[:30])
    # Both verdicts are well represented.
    accepted = sum(o["ok"] for o in ours)
    assert len(programs) // 10 < accepted < len(programs) * 9 // 10


def test_generated_using_declarations_bind(tools, tmp_path):  # noqa: F811
    # Enough of the accepted programs declare with using and await using for
    # the comparison of their trees and references to mean something.
    programs = using_programs()
    ours, _ = describe_all(tools, write_sources(tmp_path, programs, "form"))
    kinds = [n[3] for o in ours if o["ok"] for n in o["nodes"] if n[0] == "VariableDeclaration"]
    assert kinds.count("using") > 50 and kinds.count("await using") > 20


@pytest.mark.parametrize("family", sorted(GENERATORS))
def test_generated_forms_agree_in_the_browser_analysis(family, reference):  # noqa: F811
    prefix, suffix = WRAPPERS["statement"]
    programs = [p for p in GENERATORS[family]()[:400] if not may_leave_the_wrapper(p)]
    wrong = []
    for program, result in zip(programs, reference([prefix + p + suffix for p in programs])):
        want = expected(result, prefix, program)
        got = tp.analyze_browser_source(program, "statement")
        if got != want:
            wrong.append(f"{program!r}: ours {got}, reference {want}")
    assert wrong == []
