"""Component initialiser facts: analyze_component_source and
analyze_component_scope_writes."""

import ast
import decimal

import pytest

from dravo_core._native import template_parser as tp

EMPTY = (True, [], [], [])


def rng(source, context, part=None, nth=0):
    """UTF-8 byte range of the nth occurrence of `context` in `source`, or of
    the first `part` inside that occurrence."""
    data = source.encode()
    at = -1
    for _ in range(nth + 1):
        at = data.index(context.encode(), at + 1)
    if part is None:
        return at, at + len(context.encode())
    at += context.encode().index(part.encode())
    return at, at + len(part.encode())


def analyze(source):
    facts = tp.analyze_component_source(source)
    assert tp.analyze_component_scope_writes(source) == facts[3]
    return facts


def writes(source):
    ok, _, _, scope_writes = analyze(source)
    assert ok
    return scope_writes


WORKED = ("$component(({ props, emit: send, scope }) => {\n"
          "  scope.count = props.start;\n"
          "  Object.assign(scope, { label: title, send });\n"
          "  scope = {};\n"
          "  scope.late = 1;\n"
          "});\n")


def test_worked_example():
    assert len(WORKED.encode()) == 160
    assert tp.analyze_component_source(WORKED) == (
        True,
        [("Object", 78, 84), ("title", 108, 113)],
        [("props", "props", 14, 19, [(63, 68)]),
         ("emit", "send", 27, 31, [(115, 119)]),
         ("scope", "scope", 33, 38, [(49, 54), (92, 97), (126, 131), (140, 145)])],
        [("count", 55, 60, 63, 74), ("label", 101, 106, 108, 113),
         ("send", 115, 119, 115, 119)],
    )
    assert tp.analyze_component_scope_writes(WORKED) == [
        ("count", 55, 60, 63, 74), ("label", 101, 106, 108, 113), ("send", 115, 119, 115, 119)]


@pytest.mark.parametrize("source", [
    # A declared or imported $component is not the global one.
    "const $component = f; $component(() => x)",
    "import { $component } from 'runtime'; $component(({ scope }) => { scope.a = y })",
    "function $component() {} $component(({ scope }) => { scope.a = y })",
    "function f($component) { $component(({ scope }) => { scope.a = y }) }",
    # No argument, or a spread first.
    "$component()",
    "$component(...args)",
    "$component(...[() => x])",
    # Other callees.
    "component(({ scope }) => { scope.a = y })",
    "$component.call(null, ({ scope }) => { scope.a = y })",
    "new $component(({ scope }) => { scope.a = y })",
    # First arguments that resolve to no initialiser.
    "$component({ setup: () => x })",
    "$component({ init })",
    "$component({ ...{ init: () => x } })",
    "$component({ [init]: () => x })",
    "$component(make(() => x))",
    "$component(f, () => x)",
    "$component(cond ? () => x : () => y)",
    # Scripts without component calls.
    "",
    "let scope = {}; scope.a = 1; Object.assign(scope, { b: 2 })",
])
def test_no_component_call(source):
    assert analyze(source) == EMPTY


@pytest.mark.parametrize("source", [
    "$component(({ scope }) => {",
    "$component(({ scope }) => { scope.a = 1 }",
    "let a; let a; $component(({ scope }) => { scope.a = 1 })",
    "$component(({ scope, scope }) => {})",
    "<div></div>",
    "[" * 100000,
])
def test_unparsable_script(source):
    assert tp.analyze_component_source(source) == (False, [], [], [])
    assert tp.analyze_component_scope_writes(source) == []


@pytest.mark.parametrize("source", [
    "$component(({ scope }) => { scope.a = 1 })",
    "$component(async ({ scope }) => { scope.a = 1 })",
    "$component(({ scope }) => scope.a = 1)",
    "$component((({ scope }) => { scope.a = 1 }))",
    "($component)(({ scope }) => { scope.a = 1 })",
    "$component?.(({ scope }) => { scope.a = 1 })",
    "$component(function ({ scope }) { scope.a = 1 })",
    "$component(function* named({ scope }) { scope.a = 1 })",
    "$component({ init({ scope }) { scope.a = 1 } })",
    "$component({ init: ({ scope }) => { scope.a = 1 } })",
    "$component({ 'init': ({ scope }) => { scope.a = 1 } })",
    "$component({ ['init']: ({ scope }) => { scope.a = 1 } })",
    "$component({ [`init`]: ({ scope }) => { scope.a = 1 } })",
    "$component({ init: { init: (({ scope }) => { scope.a = 1 }) } })",
    "$component({ setup() {}, ...base, init: ({ scope }) => { scope.a = 1 } })",
    # Anywhere in the script.
    "if (ready) { window.onload = () => $component(({ scope }) => { scope.a = 1 }) }",
    "class C { static { $component(({ scope }) => { scope.a = 1 }) } }",
    "export default $component(({ scope }) => { scope.a = 1 }, extra)",
])
def test_initializer_forms(source):
    ok, free, bindings, scope_writes = analyze(source)
    assert ok and free == []
    assert bindings == [("scope", "scope", *rng(source, "scope"), [rng(source, "scope", nth=1)])]
    assert scope_writes == [("a", *rng(source, ".a = 1", "a"), *rng(source, "a = 1", "1"))]


def test_initializers_of_one_object_in_order():
    source = "$component({ init: ({ a }) => a, init: ({ b }) => b, x: () => c })"
    ok, free, bindings, scope_writes = analyze(source)
    assert bindings == [("a", "a", *rng(source, "a }", "a"), [rng(source, "> a", "a")]),
                        ("b", "b", *rng(source, "b }", "b"), [rng(source, "> b", "b")])]
    assert free == [] and scope_writes == []


def test_free_identifiers_only_inside_initializers():
    source = ("before(); $component({ init: (p) => { use(p, g); g() }, other: outside }); "
              "$component(function () { return [arguments, this, later] }); after()")
    ok, free, bindings, scope_writes = analyze(source)
    assert free == [("use", *rng(source, "use")), ("g", *rng(source, "g)")[:1],
                                                        rng(source, "g)")[0] + 1),
                    ("g", *rng(source, "g()", "g")), ("later", *rng(source, "later"))]
    assert bindings == [] and scope_writes == []


def test_free_identifiers_sorted_once_per_occurrence():
    source = "$component(() => [b, a, b, ab, a.b, x => x + a])"
    ok, free, _, _ = analyze(source)
    assert free == [("b", 18, 19), ("a", 21, 22), ("b", 24, 25), ("ab", 27, 29),
                    ("a", 31, 32), ("a", 45, 46)]


def test_nested_component_calls():
    source = "$component(() => $component(({ scope }) => { scope.k = v }))"
    ok, free, bindings, scope_writes = analyze(source)
    # The inner callee lies inside the outer initialiser.
    assert free == [("$component", *rng(source, "$component", nth=1)), ("v", *rng(source, "v"))]
    assert bindings == [("scope", "scope", *rng(source, "scope"), [rng(source, "scope", nth=1)])]
    assert scope_writes == [("k", *rng(source, "k"), *rng(source, "v"))]


def test_pattern_bindings():
    source = ("$component(({ a, 'b-c': x, 2: y, [`t`]: z, [k]: no, nested: { deep }, "
              "list: [item], d = 1, e: f = 2, g: h = i = 3, ...rest }, second) => "
              "[a, x, y, z, no, deep, item, d, f, h, rest, second, x])")
    body = source.index("=> [")

    def uses(name, count=1):
        found, at = [], body
        for _ in range(count):
            at = source.index(f"{name},", at + 1)
            found.append((at, at + len(name)))
        return found

    ok, free, bindings, scope_writes = analyze(source)
    assert ok and scope_writes == []
    # Computed keys without a static name, nested patterns and the rest
    # element bind nothing; the default value's "i" is outside the body's
    # reach but inside the initialiser.
    assert bindings == [
        ("a", "a", *rng(source, "a,", "a"), uses("a")),
        ("b-c", "x", *rng(source, "x,", "x"), uses("x") + [rng(source, "x]", "x")]),
        ("2", "y", *rng(source, "y,", "y"), uses("y")),
        ("t", "z", *rng(source, "z,", "z"), uses("z")),
        ("d", "d", *rng(source, "d = 1", "d"), uses("d")),
        ("e", "f", *rng(source, "f = 2", "f"), uses("f")),
        ("g", "h", *rng(source, "h = i", "h"), uses("h")),
    ]
    assert free == [("k", *rng(source, "[k]", "k")), ("i", *rng(source, "i = 3", "i"))]


def test_patterns_only_from_a_plain_first_parameter():
    for source in ["$component(({ a } = {}) => a)", "$component((p, { a }) => a)",
                   "$component(([a]) => a)", "$component((...{ a }) => a)"]:
        ok, free, bindings, scope_writes = analyze(source)
        assert ok and bindings == [] and scope_writes == [], source


def test_binding_references_cover_reads_and_writes_anywhere_in_the_initializer():
    source = "$component(({ n }) => { n++; const f = () => n; n = f(); { let n; n } })"
    (_, _, _, _, references), = analyze(source)[2]
    assert references == [rng(source, "n++", "n"), rng(source, "> n;", "n"),
                          rng(source, "n = f", "n")]


def test_static_key_names():
    source = ("$component(({ scope }) => Object.assign(scope, { 1: a, 0.5: b, 1e21: c, "
              "0x10: d, 10n: e, 0x1fn: f, null: g, [null]: h, [/re/g]: i, [`t\\x41`]: j, "
              "[true]: k, 'q': l, ['s']: m, 1_000: n, .1e1: o, 1.50: p, 'é': q, "
              "'\\uD800': r, ['\\u{1F600}']: s }))")
    keys = [key for key, *_ in writes(source)]
    assert keys == ["1", "0.5", "1000000000000000000000", "16", "10", "31", "null", "null",
                    "/re/g", "tA", "q", "s", "1000", "1", "1.5", "é", "\ud800", "😀"]


def plain_decimal(value):
    """The shortest round-trip digits of a float, written without exponent."""
    if value == float("inf"):
        return "Infinity"
    text = format(decimal.Decimal(repr(value)), "f")
    return text.rstrip("0").rstrip(".") if "." in text else text


NUMERIC_KEYS = [
    "0", "1", "0.5", ".5", "5.", "100", "1_000", "0.1", "123.456", "2.5e-3", "1e-7", "1e21",
    "1e23", "9007199254740993", "5e-324", "1e-400", "1.7976931348623157e308", "1e400",
    "0.0000000000000000000000000000001e331", "1" + "0" * 400 + "e-400", "0x10", "0X1F",
    "0xffff_ffff_ffff_ffff_ff", "0b101", "0b" + "1" * 54, "0b1" + "0" * 52 + "11",
    "0o17", "0o" + "7" * 30, "0o1" + "0" * 17 + "1",
]


def test_numeric_keys_in_plain_decimal():
    properties = ", ".join(f"{literal}: v{i}" for i, literal in enumerate(NUMERIC_KEYS))
    source = f"$component(({{ scope }}) => Object.assign(scope, {{ {properties} }}))"
    expected = [plain_decimal(float(ast.literal_eval(literal))) for literal in NUMERIC_KEYS]
    assert [key for key, *_ in writes(source)] == expected


def test_numeric_keys_in_plain_decimal_from_the_shortest_digits():
    cases = [("1e-7", "0.0000001"), ("0b101", "5"), ("0o17", "15"), ("0.1", "0.1"),
             ("100", "100"), ("1e23", "1" + "0" * 23), ("9007199254740993", "9007199254740992"),
             ("5e-324", "0." + "0" * 323 + "5"), ("2.5e-3", "0.0025"), ("123.456", "123.456"),
             ("1.7976931348623157e308", "17976931348623157" + "0" * 292), ("1e400", "Infinity"),
             ("0xffffffffffffffffffffn", str(0xffffffffffffffffffff)),
             ("123456789012345678901234567890n", "123456789012345678901234567890"),
             ("0n", "0"), ("0b1n", "1")]
    properties = ", ".join(f"{literal}: v{i}" for i, (literal, _) in enumerate(cases))
    source = f"$component(({{ scope }}) => Object.assign(scope, {{ {properties} }}))"
    assert [key for key, *_ in writes(source)] == [name for _, name in cases]
    pattern = f"$component(({{ 1e23: big, [0.5]: half }}) => big + half)"
    assert [b[:2] for b in analyze(pattern)[2]] == [("1" + "0" * 23, "big"), ("0.5", "half")]


SCOPE_WRITE_CASES = [
    # (body of "$component(({ scope }) => { ... })", expected [(key, key text, value
    # text)]); a key text "context|key" finds the key after its context.
    ("scope.n += 1; scope.m ||= 2", []),
    ("scope['a' + b] = 1; scope[k] = 2; scope[0] = 3", []),
    ("[scope.a] = pair; ({ b: scope.b } = pair)", []),
    ("scope[`k`] = 1", [("k", "`k`", "1")]),
    ("scope[`k${x}`] = 1", []),
    ("scope['q'] = 1; scope[\"r\"] = 2", [("q", "'q'", "1"), ("r", '"r"', "2")]),
    ("(scope).p = (1)", [("p", ".|p", "(1)")]),
    ("(scope.p) = 1; ((scope)['q']) = 2", [("p", ".|p", "1"), ("q", "'q'", "2")]),
    ("scope.a.b = 1; other.c = 2; scope?.d", []),
    ("Object.assign(scope, { ...rest, [key]: 1, 'a b': 2 })", [("a b", "'a b'", "2")]),
    ("Object.assign(scope, ({ a: 1 }))", []),
    ("Object.assign(scope)", []),
    ("Object.assign(...scope, { a: 1 })", []),
    ("Object.assign(other, { a: 1 }); Reflect.assign(scope, { b: 2 })", []),
    ("Object.assign(scope, { a: 1 }, { b: 2 })", [("a", "{ |a", "1")]),
    ("Object?.assign(scope, { a: 1 })", [("a", "{ |a", "1")]),
    ("Object['assign']((scope), { a: 1 })", [("a", "{ |a", "1")]),
    ("Object[`assign`](scope, { a: 1 })", [("a", "{ |a", "1")]),
    ("Object.assign?.(scope, { a: 1 })", [("a", "{ |a", "1")]),
    ("Object.assign(scope, { m() {}, get g() { return 1 } })",
     [("m", "m", "() {}"), ("g", "get |g", "() { return 1 }")]),
    # Every depth: nested functions, callbacks, blocks, values and targets.
    ("function helper() { scope.deep = 1 } items.forEach((i) => { if (i) { scope.cb = i } })",
     [("deep", "deep", "1"), ("cb", "cb", "i")]),
    ("a = scope.x = scope.y = 2", [("x", "x", "scope.y = 2"), ("y", "y", "2")]),
    ("f(Object.assign(scope, { z: Object.assign(scope, { w: 1 }) }))",
     [("z", "z", "Object.assign(scope, { w: 1 })"), ("w", "w", "1")]),
    ("scope.o = { inner: (scope.i = 1) }",
     [("o", ".|o", "{ inner: (scope.i = 1) }"), ("i", ".|i", "1")]),
    ("class K { m() { scope.c = 1 } }", [("c", ".|c", "1")]),
    # A shadowing variable is another variable.
    ("((scope) => { scope.no = 1 })(); { let scope = {}; scope.nor = 2 }", []),
    ("$component(({ scope }) => { scope.inner = 1 }); scope.outer = 2",
     [("inner", "inner", "1"), ("outer", "outer", "2")]),
    # The cut: writes at or after the first plain reassignment are dropped.
    ("scope.a = 1; scope = {}; scope.b = 2; Object.assign(scope, { c: 3 })", [("a", "a", "1")]),
    ("scope.a = 1; (scope) = {}; scope.b = 2", [("a", "a", "1")]),
    ("scope.a = 1; scope ||= {}; scope += 1; scope++; scope.b = 2",
     [("a", "a", "1"), ("b", "b", "2")]),
    ("function reset() { scope = null } scope.a = 1", []),
    # The member's object is evaluated before the reassignment.
    ("scope.a = scope = {}", [("a", ".|a", "scope = {}")]),
    ("scope.a = 1; [scope] = [{}]; scope.b = 2", [("a", "a", "1"), ("b", "b", "2")]),
]


@pytest.mark.parametrize("body,expected", SCOPE_WRITE_CASES)
def test_scope_writes(body, expected):
    source = "$component(({ scope }) => { " + body + " })"
    start = source.index(body)
    found = []
    for key, key_text, value_text in expected:
        context, _, key_text = key_text.rpartition("|")
        key_at = source.index(context + key_text, start) + len(context)
        value_at = source.index(value_text, key_at + len(key_text))
        found.append((key, key_at, key_at + len(key_text), value_at, value_at + len(value_text)))
        start = key_at
    assert writes(source) == sorted(found, key=lambda w: (w[1], w[2]))


def test_scope_variable_is_the_first_scope_key():
    source = "$component(({ scope: s, other: scope }) => { s.x = 1; scope.y = 2 })"
    assert writes(source) == [("x", *rng(source, "x"), *rng(source, "1"))]
    source = "$component(({ scope: s }) => { s.x = 1; scope.y = 2 })"
    ok, free, bindings, scope_writes = analyze(source)
    assert free == [("scope", *rng(source, "scope.y", "scope"))]
    assert scope_writes == [("x", *rng(source, "x"), *rng(source, "1"))]
    source = "$component(({ 'scope': s, scope: t = {} }) => { s.x = 1; t.y = 2 })"
    assert writes(source) == [("x", *rng(source, "x"), *rng(source, "1"))]


def test_writes_in_parameter_defaults_do_not_count():
    source = "$component(({ scope }, x = (scope.p = 1)) => { scope.q = 2 })"
    assert writes(source) == [("q", *rng(source, "q"), *rng(source, "2"))]


def test_no_scope_variable_no_writes():
    for source in ["$component((scope) => { scope.a = 1 })",
                   "$component(({ scope: { inner } }) => { inner.a = 1 })",
                   "$component(({ [scope]: s }) => { s.a = 1 })"]:
        assert writes(source) == [], source


def test_utf8_byte_offsets():
    source = "/* ü */ $component(({ scope }) => { /* € */ scope.ü = '😀' + é })"
    ok, free, bindings, scope_writes = analyze(source)
    assert free == [("é", *rng(source, "é"))]
    assert bindings == [("scope", "scope", *rng(source, "scope"), [rng(source, "scope.", "scope")])]
    assert scope_writes == [("ü", *rng(source, ".ü", "ü"), *rng(source, "'😀' + é"))]
    assert rng(source, "é")[1] == len(source.encode()) - 3


def test_lone_surrogate_keys_reach_python():
    source = "$component(({ scope }) => { scope['\\uDC00x'] = 1 })"
    assert writes(source)[0][0] == "\udc00x"


@pytest.mark.parametrize("function", [tp.analyze_component_source,
                                      tp.analyze_component_scope_writes])
def test_wrong_argument_type(function):
    with pytest.raises(TypeError) as info:
        function(None)
    assert str(info.value) == "argument 'input': 'NoneType' object cannot be cast as 'str'"
    assert function(input="$component(() => q)") is not None  # the keyword form
