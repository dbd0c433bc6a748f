"""Free identifiers of browser snippets: analyze_browser_source."""

import pytest

from dravo_core._native import template_parser as tp

analyze = tp.analyze_browser_source

CASES = [
    # (input, mode, expected references); property names are no references.
    ("user.name + count", "expression", [("user", 0, 4), ("count", 12, 17)]),
    ("x => x + y", "expression", [("y", 9, 10)]),
    ("const a = 1; a + b", "statement", [("b", 17, 18)]),
    ("await load(id)", "expression", [("load", 6, 10), ("id", 11, 13)]),
    ("return value", "statement", [("value", 7, 12)]),
    ("await load(id)", "statement", [("load", 6, 10), ("id", 11, 13)]),
    # A trailing line comment ends at the wrapper's line feed.
    ("x // note", "expression", [("x", 0, 1)]),
    ("x // note", "statement", [("x", 0, 1)]),
    ("a /* c */", "expression", [("a", 0, 1)]),
    # The wrapper's own function name is declared.
    ("__dravo_browser_expression__", "expression", []),
    ("__dravo_browser_expression__()", "statement", []),
    # Every occurrence is reported, none merged.
    ("x + x", "expression", [("x", 0, 1), ("x", 4, 5)]),
    ("f(x); f(x); f(x)", "statement",
     [("f", 0, 1), ("x", 2, 3), ("f", 6, 7), ("x", 8, 9), ("f", 12, 13), ("x", 14, 15)]),
    # Browser globals are free like any other name.
    ("window.alert(console)", "expression", [("window", 0, 6), ("console", 13, 20)]),
    # Declarations inside the input bind their names.
    ("function f(p) { return p + q } f(r)", "statement",
     [("q", 27, 28), ("r", 33, 34)]),
    ("class C {} new C(d)", "statement", [("d", 17, 18)]),
    ("try { t() } catch (e) { e + g }", "statement", [("t", 6, 7), ("g", 28, 29)]),
    ("var v; let l; v = l + m", "statement", [("m", 22, 23)]),
    ("({ a, b: c }) => a + b + c", "expression", [("b", 21, 22)]),
    ("for (const i of items) use(i)", "statement", [("items", 16, 21), ("use", 23, 26)]),
    # Writes are references too.
    ("total = 1", "statement", [("total", 0, 5)]),
    ("count++", "expression", [("count", 0, 5)]),
    # Shorthand properties read their name; labels, member names and keys do not.
    ("({ a, b: 1, [k]: 2 })", "expression", [("a", 3, 4), ("k", 13, 14)]),
    ("out: for (;;) break out", "statement", []),
    ("a?.b?.[c]", "expression", [("a", 0, 1), ("c", 7, 8)]),
    ("`${a}b${c}`", "expression", [("a", 3, 4), ("c", 8, 9)]),
    ("tag`x${y}`", "expression", [("tag", 0, 3), ("y", 7, 8)]),
    # Names written with escapes are reported by their value, over their text.
    ("\\u0061 + 1", "expression", [("a", 0, 6)]),
    # Sorted by position, whatever the order of first occurrence.
    ("b(a); a(b)", "statement", [("b", 0, 1), ("a", 2, 3), ("a", 6, 7), ("b", 8, 9)]),
    ("", "statement", []),
    # UTF-8 byte offsets: "é" is two bytes, "€" three, "😀" four.
    ("'é' + x", "expression", [("x", 7, 8)]),
    ("'€😀' + x", "expression", [("x", 12, 13)]),
    ("café + thé", "expression", [("café", 0, 5), ("thé", 8, 12)]),
    ("/* ü */ y", "statement", [("y", 9, 10)]),
]


@pytest.mark.parametrize("source,mode,expected", CASES)
def test_free_references(source, mode, expected):
    ok, references = analyze(source, mode)
    assert ok is True
    assert references == expected
    for name, start, end in references:
        assert source.encode()[start:end].decode() == name or "\\" in source


FAILURES = [
    # Statements do not fit between "return (" and ")".
    ("a; b", "expression"),
    ("let x = 1", "expression"),
    ("return 1", "expression"),
    # The input cannot close the wrapper early and still pass for one
    # expression or one statement list.
    ("1) } function g() { (2", "expression"),
    ("1) + (2", "expression"),
    ("1), (2", "expression"),
    ("a)\n} {\n(b", "expression"),
    ("} function g() {", "statement"),
    ("a +", "expression"),
    ("", "expression"),
    (" \n ", "expression"),
    ("(", "statement"),
    ("let a; let a", "statement"),
    ("yield 1", "statement"),
    ("x\n); } (", "expression"),
    ("import x from 'y'", "statement"),
    # Deep nesting is refused, not a crash.
    ("(" * 100000 + "a" + ")" * 100000, "expression"),
    ("[" * 100000, "expression"),
]


@pytest.mark.parametrize("source,mode", FAILURES)
def test_unparsable_input_is_reported_not_raised(source, mode):
    assert analyze(source, mode) == (False, [])


def test_result_types():
    result = analyze("a", "expression")
    assert type(result) is tuple and type(result[0]) is bool
    (name, start, end), = result[1]
    assert (type(name), type(start), type(end)) == (str, int, int)


@pytest.mark.parametrize("mode,message", [
    ("Expression", 'unknown browser analysis mode: "Expression"'),
    ("", 'unknown browser analysis mode: ""'),
    ("statements", 'unknown browser analysis mode: "statements"'),
    ('say "hi"\\', 'unknown browser analysis mode: "say \\"hi\\"\\\\"'),
    ("a\nb\tc", 'unknown browser analysis mode: "a\\nb\\tc"'),
])
def test_unknown_mode_raises_value_error(mode, message):
    with pytest.raises(ValueError) as info:
        analyze("x", mode)
    assert type(info.value) is ValueError
    assert str(info.value) == message
    assert not hasattr(info.value, "diagnostic") and not hasattr(info.value, "code")


def test_unknown_mode_raises_even_for_unparsable_input():
    with pytest.raises(ValueError):
        analyze("a; b", "Statement")


@pytest.mark.parametrize("args,kwargs,message", [
    ((1, "expression"), {}, "argument 'input': 'int' object cannot be cast as 'str'"),
    (("x", None), {}, "argument 'mode': 'NoneType' object cannot be cast as 'str'"),
    ((b"x", "expression"), {}, "argument 'input': 'bytes' object cannot be cast as 'str'"),
])
def test_wrong_argument_types(args, kwargs, message):
    with pytest.raises(TypeError) as info:
        analyze(*args, **kwargs)
    assert str(info.value) == message


def test_keyword_arguments():
    assert analyze(mode="statement", input="q") == (True, [("q", 0, 1)])


def _chain(link, count):
    return link.join(f"a{i}" for i in range(count))


@pytest.mark.parametrize("link", [" + ", " && ", " || ", " ?? ", " < ", " * "])
@pytest.mark.parametrize("count", [1000, 100000])
def test_a_long_flat_chain_is_no_nesting(link, count):
    # A chain of one operator builds a left-deep tree without nesting the
    # text: it is as acceptable as acorn finds it, however long.
    source = _chain(link, count)
    ok, references = analyze(source, "expression")
    assert ok is True
    assert [name for name, _, _ in references] == [f"a{i}" for i in range(count)]
    assert references[-1][2] == len(source)


@pytest.mark.parametrize("source", [
    "o" + ".p" * 100000,
    "f" + "()" * 100000,
    "x" + "[i]" * 100000,
    "t" + "`s`" * 100000,
    "(" * 100 + "a" + " + b) * c" * 100 + ";" + " + d" * 100000,
])
def test_long_subscript_chains_are_no_nesting(source):
    assert analyze(source, "statement")[0] is True


@pytest.mark.parametrize("source", [
    "(" * 2000 + "a" + ")" * 2000,
    "(" * 1500 + "a" + " + b)" * 1500,
    "a" + " ** a" * 5000,
    "!" * 5000 + "a",
    "a ? b : " * 5000 + "c",
])
def test_deep_nesting_stays_an_error(source):
    assert analyze(source, "expression") == (False, [])


def test_repeated_and_interleaved_calls_keep_their_results():
    # Calls share the tuples of results they have in common; a snippet
    # analysed again, after many others, still reports its own names and
    # offsets (in UTF-8 bytes), and non-ASCII and long names take the same way.
    snippets = [f"v{i} + w{i % 7}; ü{i}" for i in range(1500)] + ["n" * 40 + " + x"]
    first = [analyze(s, "statement") for s in snippets]
    again = [analyze(s, "statement") for s in reversed(snippets)][::-1]
    assert again == first
    assert first[3] == (True, [("v3", 0, 2), ("w3", 5, 7), ("ü3", 9, 12)])
    assert first[-1] == (True, [("n" * 40, 0, 40), ("x", 43, 44)])
