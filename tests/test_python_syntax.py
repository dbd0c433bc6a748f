"""Differential tests of the Python expression parser and source generator
against CPython's own `ast` module. What the running CPython cannot judge
(f-strings before its 3.12 grammar, t-strings before 3.14) is left out of the
comparisons; the parser's own checks run on every version."""

import os

import pytest

from cpython_reference import (
    NO_PARSER_TOKENS,
    READS_TEMPLATE_STRINGS,
    TOKENIZES_AS_THE_PARSER,
    compares_fstrings_of,
    skip_comparison,
    skip_uncompared,
)
from test_python_syntax_support import (
    cpython_tokens,
    cpython_tree,
    find_dump_tool,
    has_nonname_walrus,
    has_template_string,
    mutations,
    normalize_dump,
    reparse_dump,
    run_dump,
    stdlib_expressions,
    without_ranges,
)
from tooling import require_tool

TOOL = find_dump_tool()
pytestmark = [
    pytest.mark.usefixtures("dump_tool"),
    pytest.mark.filterwarnings("ignore::SyntaxWarning"),
    # What 3.12 on warns of with a SyntaxWarning, 3.11 does with this one.
    pytest.mark.filterwarnings("ignore:invalid .*escape sequence:DeprecationWarning"),
]


@pytest.fixture(scope="module")
def dump_tool():
    return require_tool("python_syntax_dump", "DRAVO_PYTHON_SYNTAX_DUMP")


def check_agreement(sources):
    """Returns a list of human-readable disagreements with CPython."""
    problems = []
    for source, result in zip(sources, run_dump(TOOL, sources)):
        if not compares_fstrings_of(source):
            continue
        expected, error = cpython_tree(source)
        if error is not None:
            if result["ok"] and has_template_string(result["ast"]) and not READS_TEMPLATE_STRINGS:
                continue
            if result["ok"] and not has_nonname_walrus(result["ast"]):
                problems.append(f"{source!r}: accepted, CPython refuses: {error}")
            continue
        if not result["ok"]:
            problems.append(f"{source!r}: refused ({result['error']}), CPython accepts")
            continue
        ours = normalize_dump(result["ast"])
        if ours != expected:
            problems.append(f"{source!r}: tree differs\n ours:    {ours}\n cpython: {expected}")
            continue
        try:
            regenerated = reparse_dump(result["source"])
        except SyntaxError as e:
            problems.append(f"{source!r}: generated {result['source']!r} does not parse: {e.msg}")
            continue
        # CPython's tree of the source, without positions, is what it was
        # compared with above; parsing the source again (wrapped, as the
        # generated source is) is needed only where the two differ.
        if regenerated != without_ranges(expected) and regenerated != reparse_dump(source):
            problems.append(f"{source!r}: generated {result['source']!r} means something else")
    return problems


ACCEPTED = [
    # names, literals, soft keywords
    "x", "_", "match", "case", "type", "é", "Å", "ﬁ", "𝐀", "x·y",
    "1", "0", "00", "0_0", "1_000", "0x_1f", "0o17", "0b1010", "1.5", "1.", ".5", "1e10",
    "1.5e-3", "1j", ".5j", "1e5J", "123456789012345678901234567890", "1e999",
    "True", "False", "None", "...",
    "'a'", '"a"', "'''a\nb'''", '"""a"""', "'a' 'b'", "'a' \"b'\"", "u'a' 'b'", "'a' u'b'",
    "r'\\d'", "R'\\n'", "b'x'", "rb'\\x'", "Br'a'", "b'a' b'c'",
    "'\\x41\\u00e9\\U0001F600\\N{BULLET}\\101\\n\\t\\\\\\''", "'\\ud800'", "'\\q'", "b'\\777'",
    "'\\777'", "'a\\\nb'", "'\\N{LATIN SMALL LETTER A}'",
    # operators and precedence
    "a + b * c", "(a + b) * c", "a - (b - c)", "a ** b ** c", "(a ** b) ** c", "-a ** b",
    "(-a) ** b", "a ** -b", "- - a", "not not a", "~a", "+a", "a @ b", "a // b % c",
    "a << b >> c", "a | b ^ c & d", "(a | b) & c", "a and b or c", "a and (b or c)",
    "(a or b) or c", "a or (b or c)", "not a and b", "not (a and b)",
    "a < b <= c == d != e > f >= g", "a is not b", "a not in b", "a in b is c",
    "(a < b) < c", "a if b else c", "(a if b else c) if d else e", "a if (b if c else d) else e",
    "a if b else c if d else e", "lambda: 1", "lambda x: x", "lambda x, y=1, *a, z, w=2, **k: 0",
    "lambda a, /, b: 0", "lambda a=1, /, b=2: 0", "lambda *, a: a", "lambda *a, **k: 0",
    "lambda x,: x", "lambda: lambda: 0", "(lambda: 0)()", "a if b else lambda: c",
    "await x", "await x ** 2", "-await x", "(await x).y",
    # postfix
    "a.b.c", "a()", "a(b)(c)", "a[b][c]", "a.b(c)[d].e", "1 .real", "1.5.real", "(1).real",
    "f(a, b)", "f(a, b,)", "f(*a)", "f(**k)", "f(a, *b, c, d=1, *e, **f)", "f(a=1, *b)",
    "f(x for x in y)", "f((x for x in y), z)", "f(x := 1)", "f(a, b := 2)", "f(match=1)",
    "a[1]", "a[1:2]", "a[:]", "a[::]", "a[1:]", "a[:2]", "a[::3]", "a[1:2:3]", "a[1, 2]",
    "a[1:2, 3]", "a[:, :]", "a[1,]", "a[*b]", "a[*b, c]", "a[b:c, *d]", "a[x := 1]",
    "a[(x := 1):2]", "a[lambda: 1]", "a[b if c else d:e]",
    # displays and comprehensions
    "()", "(1,)", "(1, 2)", "1, 2", "1,", "(*a, b)", "[]", "[1]", "[1, 2,]", "[*a, *b]",
    "{}", "{1: 2}", "{1: 2,}", "{**a, 'b': c, **d}", "{1}", "{1, 2,}", "{*a, b}",
    "[x for x in y]", "[x for x in y if a if b]", "[x for x in y for z in x]",
    "[x async for x in y]", "{x for x in y}", "{k: v for k, v in y}", "(x for x in y)",
    "[(x, y) for x, y in z]", "[x for (x, y) in z]", "[x for [x, y] in z]",
    "[x for x, *y in z]", "[x for x, in z]", "[x for a.b in z]", "[x for a[0] in z]",
    "[x := 1 for y in z]", "[x for x in lambda_]", "[x for x in (lambda: y)]",
    "[x for x in y if (z := x)]", "{a: b for a in c if d}",
    "(x := 1)", "(x := y := 1)" if False else "(x := (y := 1))", "(yield)", "(yield x)",
    "(yield x, y)", "(yield *a, b)", "(yield from x)", "((yield))",
    # f-strings
    "f''", "f'a'", "f'{x}'", "f'{x!r}'", "f'{x!s:>10}'", "f'{x:{w}.{p}}'", "f'{x=}'",
    "f'{x = }'", "f'{x=!r:>10}'", "f'{x=:>10}'", "f'{x:}'", "f'{{x}}'", "f'a{{'", "f'}}b'",
    "f'{x:=10}'", "f'{x!=y}'", "f'{(x := 1)}'", "f'{(lambda: 1)()}'", "f'{a, b}'",
    "f'{*a, b}'", "f'{\"a\"}'", "f'{'a'}'", "f'{f'{x}'}'", "f'{ {1: 2}[1] }'",
    "f'{x:{y:{z}}}'", "f'{x\n}'", "f'{x # note\n}'", "f'''{\nx\n}'''", "f'''a\nb{x}'''",
    "f'\\{x}'", "rf'\\{x}'", "f'\\N{BULLET} {x}'", "f'\\x41{x}'", "'a' f'{x}' 'b'",
    "f'{x}' f'{y}'", "F'{x}'", "fr'{x}\\n'", "Rf'{x}'", "f'{x:a\\nb}'", "f'{(yield)}'",
    "f'{x!r:{y!r}}'", "f'{3.14:.2f}'", "f'{a[\"b\"]:>{w}}'", "rf'{x:\\n}'", "f'{x:{{}}}'",
    "f'{x=!s}'", "f'{x=:{y}}'", "f'{ x = !r:^20}'", "1if 1else 1", "[0x1for x in y]", "1_0j",
    "09.5", "09j", "0_0.0_0", "a\u0300", "\u212b\u00c5", "x\u00b7", "℘", "(a .\nb)",
    # t-strings (checked against CPython from 3.14 on)
    "t''", "t'a{b}c'", "t'{x!r:>{w}}'", "t'{x=}'", "t'a' t'{b}'", "rt'\\{x}'", "t'{t'{x}'}'",
    # line breaks and continuations
    "a\n", "a\n\n", "(a\n+ b)", "[a,\n b]", "\\\na", "a + \\\n b", "(a # c\n)",
    "(\na\n)", "a\r\n", "(a\r\n+ b)", "(a\r+ b)",
]

REFUSED = [
    "", " 1", "a b", "1 2", "a +", "(", ")", "(]", "[)", "x = 1", "a += 1", "*a", "*a, b",
    "(*a)", "yield x", "a := 1", "print x", "a if b", "a if b else", "lambda x",
    "lambda /: 1", "lambda *: 1", "lambda a=1, b: 1", "lambda **k, a: 1", "lambda *a, *b: 1",
    "lambda a, /, /: 1", "lambda *, /: 1", "f(**a, *b)", "f(a=1, b)", "f(**a, b)",
    "f(a.b=1)", "f(True=1)", "f(x for x in y, z)", "f(z, x for x in y)",
    "f(x for x in y, )", "(x for x in y, )", "[*a for a in b]", "{**a for a in b}",
    "[x for 1 in y]", "[x for f() in y]", "[x for a + b in y]", "[x for (a := 1) in y]",
    "[x for x in y if]", "[x for x in a if b else c]", "a[]", "a[::::]", "a.1", "a.if",
    "await await a", "not", "-", "a <> b", "`a`", "a ! b", "$", "?", "€", "a\u00a0b",
    "1__0", "1_", "012", "0b102", "0o8", "0x", "0xg", "1e", "1.__class__", "1abc",
    "'abc", "'''abc", "'a\nb'", "'a' b'c'", "f'a' b'c'", "u'a' b'c'", "ur'a'", "bf'a'",
    "b'é'", "'\\x4'", "'\\u12'", "'\\N{NO SUCH NAME}'", "'\\N'", "b'\\u1234'" if False else "'\\U00110000'",
    "f'{'", "f'}'", "f'{}'", "f'{ }'", "f'{x!}'", "f'{x!z}'", "f'{x! r}'", "f'{x:{y:{z:{w}}}}'",
    "f'{a'", "f'{lambda x: 1}'", "f'{x!r=}'", "f'a\nb'", "f'{x}", "f'''{x}''", "f'{yield}'" if False else "f'{import}'",
    "t'a' 'b'", "t'a' f'b'", "t'{}'", "\\", "a \\ b", "(a\n\n", "\x00", "a\n b", "1\n2", "if", "(a, *)", "{1: *a}",
    "{a := 1: 2}", "{*a: 1}", "a[b := 1:2]", "(a) = 1", "b\n  ", "\n  ", "b\n \n\t",
    # A lambda's colon directly inside a replacement field starts the field's
    # format, also when that format holds a field that reads as a set display.
    "f'{lambda:{x}}'", "f'{lambda x:{x}}'", "f'{1, lambda:{x}}'", "f'{x:{lambda:{y}}}'",
]


# Every expression of every fifth standard-library file by default; all
# files with DRAVO_FULL_STDLIB_CORPUS=1 (about half a million expressions).
CORPUS_STRIDE = 1 if os.environ.get("DRAVO_FULL_STDLIB_CORPUS") else 5


@pytest.fixture(scope="module")
def stdlib_corpus():
    import warnings

    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        return stdlib_expressions(CORPUS_STRIDE)


def check_in_chunks(sources, size=20000):
    problems = []
    for i in range(0, len(sources), size):
        problems += check_agreement(sources[i : i + size])
    return problems


def test_stdlib_expressions_agree_with_cpython(stdlib_corpus):
    assert len(stdlib_corpus) > 10000
    assert check_in_chunks(stdlib_corpus)[:20] == []
    skip_uncompared(stdlib_corpus)


def test_stdlib_expressions_wrapped_agree_with_cpython(stdlib_corpus):
    # As the sandbox wraps them: multi-line fragments become valid here.
    assert check_in_chunks(["(\n" + s + "\n)" for s in stdlib_corpus])[:20] == []
    skip_uncompared(stdlib_corpus)


def test_near_valid_variants_agree_with_cpython(stdlib_corpus):
    # Small random edits of real expressions probe the border between what
    # the language accepts and what it refuses.
    short = [s for s in stdlib_corpus if len(s) < 200]
    variants = mutations(short, 30000, seed=5)
    assert check_in_chunks(variants + ["(\n" + s + "\n)" for s in variants])[:20] == []
    skip_uncompared(variants)


def test_accepted_expressions_agree_with_cpython():
    assert check_agreement(ACCEPTED) == []
    skip_uncompared(ACCEPTED)


def test_refused_expressions_are_refused_like_cpython():
    results = run_dump(TOOL, REFUSED)
    accepted = [s for s, r in zip(REFUSED, results) if r["ok"]]
    assert accepted == []
    # CPython refuses them too (they are in this list for that reason).
    assert [s for s in REFUSED if compares_fstrings_of(s) and cpython_tree(s)[1] is None] == []
    skip_uncompared(REFUSED)


def test_wrapped_forms_agree_with_cpython():
    # The sandbox parses "(\n" + source + "\n)"; many fragments become valid.
    wrapped = ["(\n" + s + "\n)" for s in ACCEPTED + REFUSED if "\x00" not in s]
    assert check_agreement(wrapped) == []
    skip_uncompared(wrapped)


def test_error_rendering_names_a_byte_range_within_the_text():
    for source, result in zip(REFUSED, run_dump(TOOL, REFUSED)):
        message = result["error"]
        description, _, location = message.rpartition(" at byte range ")
        assert description and "byte range" not in description, message
        start, end = (int(n) for n in location.split(".."))
        assert 0 <= start <= end <= len(source.encode("utf-8", "surrogatepass")), message


def test_walrus_with_any_target_is_left_to_the_caller():
    sources = ["(a.b := 1)", "(a[0] := 1)", "((a, b) := 1)", "(f() := 1)"]
    for source, result in zip(sources, run_dump(TOOL, sources)):
        assert result["ok"], result
        assert result["ast"]["_"] == "NamedExpr"
        assert result["ast"]["target"]["_"] != "Name"


def test_nesting_limit_is_an_error_not_a_crash():
    deep = ["(" * 250 + "1" + ")" * 250, "-" * 5000 + "1", "not " * 5000 + "a",
            "[" * 250 + "]" * 250, "a" + ".b" * 5000, "a" + "()" * 5000,
            "+".join(["a"] * 5000), "lambda: " * 500 + "0", "a if b else " * 500 + "c",
            "f'{" * 300 + "x" + "}'" * 300, "a" + "[0]" * 5000]
    for source, result in zip(deep, run_dump(TOOL, deep)):
        assert not result["ok"], source[:40]
        assert "nested" in result["error"], result["error"]
    moderate = ["(" * 100 + "1" + ")" * 100, "+".join(["a"] * 900), "a" + ".b" * 900]
    for source, result in zip(moderate, run_dump(TOOL, moderate)):
        assert result["ok"], result.get("error")


def test_generator_style():
    cases = {
        "(a, b)": "a, b",
        "f((a, b))": "f((a, b))",
        "a + (b * c)": "a + b * c",
        "(a + b) * c": "(a + b) * c",
        "a   if b else c": "a if b else c",
        '"x"': '"x"',
        "'x'": "'x'",
        '"it\'s"': '"it\'s"',
        "'say \"hi\"'": "'say \"hi\"'",
        "'a' \"b\"": "'ab'",
        "0x_FF": "0x_FF",
        "1 .real": "1 .real",
        "[x for x in (y)]": "[x for x in y]",
        "lambda x=(1, 2): x": "lambda x=(1, 2): x",
        "f(a=1, *b)": "f(a=1, *b)",
        "f'{x = }'": "f'{x = }'",
        "(x := 1)": "x := 1",
        "(*a, b)": "(*a, b)",
        "(yield *a, b)": "yield *a, b",
        "(yield (yield))": "yield (yield)",
        "2 ** -1": "2 ** -1",
        "(-2) ** 2": "(-2) ** 2",
        "not (a == b)": "not a == b",
        "b'\\x00\"'": "b'\\x00\"'",
        "'\\ud800'": "'\\ud800'",
        "a[1:2, ::3]": "a[1:2, ::3]",
        "a[(1, 2)]": "a[1, 2]",
        "{*()}": "{*()}",
    }
    sources = list(cases)
    got = {s: r["source"] for s, r in zip(sources, run_dump(TOOL, sources))}
    assert got == cases


def test_tokens_cover_comments_and_line_breaks():
    source = "(a +  # total\n  b)\n"
    (result,) = run_dump(TOOL, [source])
    kinds = [(k, source.encode()[s:e].decode()) for k, s, e in result["tokens"]]
    assert kinds == [
        ("OP", "("), ("NAME", "a"), ("OP", "+"), ("COMMENT", "# total"), ("NL", "\n"),
        ("NAME", "b"), ("OP", ")"), ("NEWLINE", "\n"), ("ENDMARKER", ""),
    ]


def token_disagreements(sources):
    problems = []
    for source, result in zip(sources, run_dump(TOOL, sources)):
        if not result["ok"]:
            continue
        if has_template_string(result["ast"]) and not READS_TEMPLATE_STRINGS:
            continue
        ours = [tuple(t) for t in result["tokens"] if t[0] != "FSTRING_MIDDLE"]
        theirs = cpython_tokens(source)
        if ours != theirs:
            problems.append(f"{source!r}:\n ours:    {ours}\n cpython: {theirs}")
    return problems


def test_tokens_agree_with_cpython_tokenize(stdlib_corpus):
    if not TOKENIZES_AS_THE_PARSER:
        skip_comparison(NO_PARSER_TOKENS)
    # `tokenize` misplaces the ends of multi-line tokens that hold non-ASCII
    # text, so those are compared on single lines only.
    plain = [s for s in ACCEPTED + stdlib_corpus[::4] if "\r" not in s and "\f" not in s]
    sources = [s for s in plain if s.isascii() or "\n" not in s]
    sources += ["(\n" + s + "\n)" for s in plain if s.isascii()]
    problems = []
    for i in range(0, len(sources), 20000):
        problems += token_disagreements(sources[i : i + 20000])
    assert problems[:10] == []
