"""Assignment and binding patterns beside acorn and eslint-scope.

A small seeded generator writes array and object literals that may or may
not be valid patterns (nesting, holes, defaults, shorthand and shorthand
defaults, computed and literal keys, rest and spread, member, call and
parenthesised targets, duplicate "__proto__" keys, methods and literals
where a target belongs) and puts each into every place where the cover
grammar must decide what it is: an assignment, a plain expression, a
declaration, a for-in or for-of head, arrow and function parameters (rest
parameters too), call arguments, a sequence, a member of a variable named
`using`. Our verdict, syntax tree and references must be the
reference's, through the dump tool and through the browser analyses alike.
"""

import random

import pytest

from dravo_core._native import template_parser as tp
from test_browser_analysis_diff import WRAPPERS, expected, reference  # noqa: F401 (fixture)
from test_javascript_diff import describe_all, disagreements, tools, write_sources  # noqa: F401 (fixture)

SEED = 20261213
COUNT = 1200

NAMES = ["a", "b", "c", "d"]
# Member and call bases are never literals: acorn does not judge a pending
# cover error of a literal that a member expression makes an expression
# ("[{a = 1}.x] = y"), which the grammar refuses (see QUIRKS).
MEMBERS = ["o.p", "o[k]", "this.x", "f().x", "(1).i", "a.b.c", "o[0][1]", "o?.p", "super.x", "new.target"]
CALLS = ["f()", "o.m()", "new C()"]
PARENTHESISED = ["(a)", "((b))", "(o.p)", "(a = 1)", "([a])", "({a})", "(a, b)", "(o?.p)"]
NOT_TARGETS = ["1", "'s'", "a + b", "a ? b : c", "() => 0", "`t`", "eval", "arguments", "await", "yield", "let"]
KEYS = ["k", "'s'", "1", "__proto__", "'__proto__'", "[k]", "[a + 1]", "get", "async", "static"]
DEFAULTS = ["1", "a", "{x = 1}", "{x}", "[a]", "(a, b)", "a = 1", "f()", "{__proto__: 1, __proto__: 2}"]


class Generator:
    def __init__(self, rng):
        self.rng = rng

    def chance(self, p):
        return self.rng.random() < p

    def pick(self, items):
        return self.rng.choice(items)

    def target(self, depth):
        """A literal or another candidate for an assignment target."""
        r = self.rng.random()
        if depth > 0 and r < 0.3:
            return self.array(depth - 1)
        if depth > 0 and r < 0.6:
            return self.object(depth - 1)
        if r < 0.75:
            return self.pick(NAMES)
        if r < 0.87:
            return self.pick(MEMBERS)
        if r < 0.91:
            return self.pick(CALLS)
        if r < 0.96:
            return self.pick(PARENTHESISED)
        return self.pick(NOT_TARGETS)

    def with_default(self, text):
        return f"{text} = {self.pick(DEFAULTS)}" if self.chance(0.25) else text

    def array(self, depth):
        items = []
        for _ in range(self.rng.randrange(4)):
            if self.chance(0.1):
                items.append("")  # a hole
            else:
                items.append(self.with_default(self.target(depth)))
        if self.chance(0.25):
            items.append("..." + self.with_default(self.target(depth)) if self.chance(0.15)
                         else "..." + self.target(depth))
            if self.chance(0.1):
                items.append("")  # a comma after the rest element
        trailing = "," if self.chance(0.1) else ""
        return "[" + ", ".join(items) + trailing + "]"

    def property(self, depth):
        r = self.rng.random()
        if r < 0.3:
            name = self.pick(NAMES)
            return f"{name} = {self.pick(DEFAULTS)}" if self.chance(0.5) else name
        if r < 0.85:
            return f"{self.pick(KEYS)}: {self.with_default(self.target(depth))}"
        if r < 0.92:
            return f"...{self.target(depth)}"
        return self.pick(["m() {}", "get g() { return 1 }", "async *h() {}", "[k]() {}"])

    def object(self, depth):
        props = [self.property(depth) for _ in range(self.rng.randrange(4))]
        if self.chance(0.15):
            props += ["__proto__: a", "__proto__: " + self.target(depth)]
            self.rng.shuffle(props)
        trailing = "," if props and self.chance(0.1) else ""
        return "{" + ", ".join(props) + trailing + "}"

    def program(self):
        """One literal in one of the places that decide what it is."""
        p = self.target(2) if self.chance(0.1) else self.pick([self.array, self.object])(2)
        q = self.target(1)
        place = self.rng.randrange(21)
        return [
            f"({p} = v);",
            f"({p});",
            f"x = {p};",
            f"({p} = v, {q});",
            f"({q}, {p} = v);",
            f"let {p} = v;",
            f"for ({p} of v);",
            f"for ({p} in v);",
            f"for (const {p} of v);",
            f"({p}) => 0;",
            f"({q}, {p}) => 0;",
            f"async ({p}) => 0;",
            f"function f({p} = w) {{}}",
            f"f({p}, {q});",
            f"try {{}} catch ({p}) {{}}",
            f"class A extends B {{ m() {{ ({p} = v); }} }}",
            f"(...{p}) => 0;",
            f"async ({q}, ...{p}) => 0;",
            f"async (...{p}, {q}) => 0;",
            # `using` before a literal is a variable, not a declaration.
            f"{{ using {p} = v; }}",
            f"for (using {p} of v);",
        ][place]


def generated_programs():
    gen = Generator(random.Random(SEED))
    return [gen.program() for _ in range(COUNT)]


# Hand-written cases: the forms that refused valid programs, and where the
# reference is known to be wrong, the grammar's verdict.
CASES = [
    "({ a = 1, b: this.b } = opts);",
    "[{x = 0}, obj.y] = arr;",
    "({a = 1, b: obj[k]} = o);",
    "[{a = 1}, ...b.c] = x;",
    "for ({d = e, f: g.h} of []);",
    "for([a,b[a],{c,d=e,[f]:[g,h().a,(1).i,...j[2]]}] in 3);",
    "({__proto__: a, __proto__: b.c} = x);",
    "x = [{a = 1}, b = 1];",
    "({a = 1}, b = 1);",
    "x = [{__proto__: a, __proto__: b}, c = 1];",
    "[{__proto__: a, __proto__: b}, c = 1] = d;",
    "class A extends B { m() { new super.x; new super[x]() } }",
    "class A { m() { new super() } }",
    "var \U00010d50 = 1, \U0002ebf0 = 2;",
    "var \U000323b0 = 1;",
    "class A extends B { constructor() { new super() } }",
    "class A extends B { constructor() { new super()() } }",
]
# acorn accepts these, but a literal that is the object of a member
# expression is an expression and its shorthand default an error.
QUIRKS = {
    "[{a = 1}.x] = y;": False,
    "({a: {b = 1}.c} = d);": False,
    "for ({a = 1}.x of y);": False,
    "({a: {__proto__: a, __proto__: b}.c} = d);": False,
}


def test_generated_patterns_agree(tools, tmp_path):
    programs = generated_programs()
    ours, ref = describe_all(tools, write_sources(tmp_path, programs + CASES, "pattern"))
    problems = []
    for source, o, r in zip(programs + CASES, ours, ref):
        problems += disagreements(repr(source), o, r)
        if tp.analyze_component_source(source)[0] != o["ok"]:
            problems.append(f"{source!r}: analyze_component_source differs from the parser")
    assert not problems, "\n".join(problems[:30])
    # Both verdicts are well represented, and the forms are valid.
    accepted = sum(o["ok"] for o in ours[:len(programs)])
    assert COUNT // 5 < accepted < COUNT * 4 // 5
    assert all(o["ok"] for o in ours[len(programs):len(programs) + 7])


def test_generated_patterns_agree_in_the_browser_analysis(reference):  # noqa: F811
    # The same programs as statements inside the analysis's async wrapper,
    # where acorn parses the wrapped text.
    programs = generated_programs()[:400] + CASES
    texts = [WRAPPERS["statement"][0] + p + WRAPPERS["statement"][1] for p in programs]
    wrong = []
    for program, result in zip(programs, reference(texts)):
        want = expected(result, WRAPPERS["statement"][0], program)
        got = tp.analyze_browser_source(program, "statement")
        if got != want:
            wrong.append(f"{program!r}: ours {got}, reference {want}")
    assert wrong == []


@pytest.mark.parametrize("source", sorted(QUIRKS))
def test_where_the_reference_is_wrong(source):
    ok = QUIRKS[source]
    assert tp.analyze_component_source(source)[0] is ok
    assert tp.analyze_browser_source(source, "statement")[0] is ok
