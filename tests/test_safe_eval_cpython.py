"""safe_eval against CPython's own compiler: what CPython refuses the sandbox
refuses, with CPython's message and a byte range, and what it accepts comes
out as source that compiles.

The reference is the running interpreter's `compile`; t-strings, which it
may not know, are checked against the f-string written the same way. An
interpreter older than the f-string grammar the sandbox follows is no
reference for f-strings: there those comparisons skip, and the sandbox's own
checks of the same inputs still run."""

import ast
import pathlib
import random
import re
import sys
import unicodedata
import warnings

import pytest

from cpython_reference import NO_FSTRING_FIELDS, READS_FSTRING_FIELDS, has_fstring, skip_comparison
from dravo_core import _native

safe_eval = _native.safe_eval.safe_eval
parse_template = _native.template_parser.parse_template

ROOT = pathlib.Path(__file__).resolve().parent.parent


def verdict(source):
    """The sandbox's output, or the SyntaxError message."""
    try:
        return True, safe_eval(source)
    except SyntaxError as e:
        return False, e.args[0]


def cpython_error(source):
    """CPython's message for `source`, or None when it compiles."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", SyntaxWarning)
        try:
            compile(source, "<expression>", "eval")
        except SyntaxError as e:
            return e.msg
    return None


# ---- the refusals, one table ---------------------------------------------------

REFUSED = [
    ("f'{*y}'", "can't use starred expression here", "3..5: '*y'"),
    ("f'{*()}'", "can't use starred expression here", "3..6: '*()'"),
    ("f'{x:{*y}}'", "can't use starred expression here", "6..8: '*y'"),
    ("f'{*y=}'", "can't use starred expression here", "3..5: '*y'"),
    ("t'{*y}'", "can't use starred expression here", "3..5: '*y'"),
    ("t'{x:>{*y}}'", "can't use starred expression here", "7..9: '*y'"),
    ("lambda x, x: 1", "duplicate argument 'x' in function definition", "10..11: 'x'"),
    ("lambda a, *a: 1", "duplicate argument 'a' in function definition", "11..12: 'a'"),
    ("lambda *a, a: 1", "duplicate argument 'a' in function definition", "8..9: 'a'"),
    ("lambda a, **a: 1", "duplicate argument 'a' in function definition", "12..13: 'a'"),
    ("lambda \uff41, a: 1", "duplicate argument 'a' in function definition", "12..13: 'a'"),
    ("lambda __debug__: 1", "cannot assign to __debug__", "7..16: '__debug__'"),
    ("lambda *, __debug__=1: 1", "cannot assign to __debug__", "10..19: '__debug__'"),
    ("f(a=1, a=2)", "keyword argument repeated: a", "7..10: 'a=2'"),
    ("f(a=1, **k, a=2)", "keyword argument repeated: a", "12..15: 'a=2'"),
    ("f(__debug__=1)", "cannot assign to __debug__", "2..13: '__debug__=1'"),
    ("(__debug__ := 1)", "cannot assign to __debug__", "1..10: '__debug__'"),
    ("[1 for __debug__ in x]", "cannot assign to __debug__", "7..16: '__debug__'"),
    ("[v for v in (q := y)]",
     "assignment expression cannot be used in a comprehension iterable expression",
     "13..19: 'q := y'"),
    ("[v for v in w for u in [(q := 1) for z in w]]",
     "assignment expression cannot be used in a comprehension iterable expression",
     "25..31: 'q := 1'"),
    ("[v for v in (lambda: (q := 1))()]",
     "assignment expression cannot be used in a comprehension iterable expression",
     "22..28: 'q := 1'"),
    ("((x) := 1)", "cannot use assignment expressions with name", "2..3: 'x'"),
    ("f'{lambda:{x}}'", "f-string: lambda expressions are not allowed without parentheses",
     "3..10: 'lambda:'"),
    ("f'{lambda x: 1}'", "f-string: lambda expressions are not allowed without parentheses",
     "3..12: 'lambda x:'"),
    ("t'{lambda:{x}}'", "t-string: lambda expressions are not allowed without parentheses",
     "3..10: 'lambda:'"),
    # CPython takes these, but the output would have to write the keyword.
    ("f(\uff2e\uff4f\uff4e\uff45=1)", "the name normalises to the keyword 'None', which cannot "
     "be written back as a name", "2..14: '\uff2e\uff4f\uff4e\uff45'"),
    ("f(\uff4c\uff41\uff4d\uff42\uff44\uff41=1)", "the name normalises to the keyword 'lambda', "
     "which cannot be written back as a name", "2..20: '\uff4c\uff41\uff4d\uff42\uff44\uff41'"),
    ("lambda \uff2e\uff4f\uff4e\uff45: 1", "the name normalises to the keyword 'None', which "
     "cannot be written back as a name", "7..19: '\uff2e\uff4f\uff4e\uff45'"),
    ("lambda \uff49\uff46: 1", "the name normalises to the keyword 'if', which cannot be "
     "written back as a name", "7..13: '\uff49\uff46'"),
    ("[1 for \uff49\uff46 in x]", "the name normalises to the keyword 'if', which cannot be "
     "written back as a name", "7..13: '\uff49\uff46'"),
    ("a" + ".b" * 199, "too many nested parentheses", "0..1: 'a'"),
    ("a" + "()" * 199, "too many nested parentheses", "0..1: 'a'"),
    ("a" + "[0]" * 199, "too many nested parentheses", "0..1: 'a'"),
    ("f'{a" + ".b" * 197 + "}'", "too many nested parentheses", "3..4: 'a'"),
]


@pytest.mark.parametrize("source,message,where", REFUSED)
def test_refused_with_a_position(source, message, where):
    ok, result = verdict(source)
    assert not ok, result
    assert result == f"Parse error: {message} at byte range {where}"
    if has_fstring(source) and not READS_FSTRING_FIELDS:
        skip_comparison(NO_FSTRING_FIELDS)
    reference = cpython_error(source.replace("t'", "f'"))
    if "written back" in message or "nested" in message:
        assert reference is None  # CPython takes the expression, not our output
    elif "lambda expressions" in message:
        assert reference is not None
    else:
        assert reference == message


def test_chains_just_below_the_bracket_limit_compile():
    for source in ["a" + ".b" * 198, "a" + "()" * 198, "a" + "[0]" * 198, "[" * 198 + "a" + "]" * 198]:
        compile(safe_eval(source), "<sandboxed>", "eval")


# ---- generated families, compared with CPython -----------------------------------

NAMES = ["a", "b", "x", "__debug__", "\uff41", "\uff49\uff46", "\uff2e\uff4f\uff4e\uff45",
         "\uff54\uff52\uff55\uff45", "\uff41\uff53\uff59\uff4e\uff43", "match", "_"]
OUR_MESSAGES = ("written back as a name", "too many nested parentheses")


UNSET = object()

# The generated inputs of the running test that CPython could not judge.
UNCOMPARED = []


@pytest.fixture(autouse=True)
def comparisons():
    """After a test's own checks: skipped, if some of its inputs were not
    compared with CPython."""
    UNCOMPARED.clear()
    yield
    UNCOMPARED.clear()


def skip_uncompared_inputs():
    if UNCOMPARED:
        skip_comparison(f"{NO_FSTRING_FIELDS} ({len(UNCOMPARED)} generated inputs)")


def check_against_cpython(source, reference=UNSET, t_string=False):
    """One generated input: the sandbox refuses what CPython refuses (with
    its message, for the kinds the sandbox checks itself), and accepts the
    rest with output that compiles, unless the output could not compile.
    Where the running CPython is no reference for the f-strings of `source`,
    only the sandbox's own checks run: a refusal has its form, and accepted
    output compiles."""
    ok, result = verdict(source)
    if has_fstring(source) and not READS_FSTRING_FIELDS:
        if ok:
            compile(result, "<sandboxed>", "eval")
        else:
            assert re.fullmatch(r"(Parse error|Validation Error|SyntaxError): .*", result, re.S), result
        UNCOMPARED.append(source)
        return
    if reference is UNSET:
        reference = cpython_error(source)
    if not ok:
        if reference is None:
            assert any(m in result for m in OUR_MESSAGES), (source, result)
        elif not result.startswith(("Validation Error", "SyntaxError")):
            expected = reference.replace("f-string", "t-string") if t_string else reference
            if expected.startswith(("duplicate argument", "keyword argument repeated",
                                    "cannot assign to __debug__", "can't use starred",
                                    "assignment expression cannot be used")):
                assert f"Parse error: {expected} at byte range" in result, (source, result)
        return
    assert reference is None, (source, reference, result)
    compile(result, "<sandboxed>", "eval")


def field_expression(rng):
    return rng.choice([
        "y", "*y", "*()", "*y,", "*y, z", "(*y,)", "[*y]", "f(*y)", "lambda: 1", "lambda x: x",
        "(lambda: 1)", "(lambda x:{x})", "(q := 1)", "x if y else z", "y!r", "{y}", "{*y}",
        "lambda:{x}", "yield", "[q for q in y]", "[(q := 1) for w in y]",
    ])


def fstring(rng, prefix):
    parts = []
    for _ in range(rng.randint(1, 3)):
        parts.append(rng.choice(["a", "{{", " ", ""]))
        field = field_expression(rng)
        if rng.random() < 0.2:
            field += "="
        if rng.random() < 0.3:
            field += "!" + rng.choice("rsa")
        if rng.random() < 0.4:
            field += ":" + rng.choice([">10", "{" + field_expression(rng) + "}", "{w}x", ""])
        parts.append("{" + field + "}")
    return prefix + "'" + "".join(parts) + "'"


def test_fstring_fields_match_cpython():
    rng = random.Random(1)
    for _ in range(1500):
        source = fstring(rng, "f")
        check_against_cpython(source)
        tsource = "t" + source[1:]
        check_against_cpython(tsource, cpython_error(source), t_string=True)
    skip_uncompared_inputs()


def parameter_list(rng):
    parts = []
    for _ in range(rng.randint(0, 3)):
        parts.append(rng.choice(NAMES) + rng.choice(["", "=1"]))
    if rng.random() < 0.3 and parts:
        parts.insert(rng.randint(1, len(parts)), "/")
    if rng.random() < 0.5:
        parts.append("*" + rng.choice(NAMES + [""]))
        for _ in range(rng.randint(0, 2)):
            parts.append(rng.choice(NAMES) + rng.choice(["", "=2"]))
    if rng.random() < 0.3:
        parts.append("**" + rng.choice(NAMES))
    return ", ".join(parts)


def test_lambda_parameter_lists_match_cpython():
    rng = random.Random(2)
    for _ in range(2000):
        body = rng.choice(["1", "a", "(q := 1)", "lambda a, a: 1", "f(a=1, a=2)"])
        check_against_cpython(f"lambda {parameter_list(rng)}: {body}")


def test_call_keyword_lists_match_cpython():
    rng = random.Random(3)
    for _ in range(2000):
        arguments = []
        for _ in range(rng.randint(0, 5)):
            kind = rng.random()
            if kind < 0.15:
                arguments.append("*s")
            elif kind < 0.3:
                arguments.append("**m")
            elif kind < 0.4:
                arguments.append("p")
            else:
                arguments.append(rng.choice(NAMES) + "=" + rng.choice(["1", "(q := 2)", "v"]))
        check_against_cpython(f"{rng.choice(['f', 'o.m', 'g()'])}({', '.join(arguments)})")


def test_compatibility_identifiers_match_cpython():
    rng = random.Random(4)
    forms = ["lambda {n}: 1", "lambda: {n}", "f({n}=1)", "[1 for {n} in x]", "[{n} for {n} in x]",
             "({n} := 1)", "x.{n}", "{n}", "{n}.x", "f'{{{n}}}'", "[1 for a, {n} in x]",
             "lambda *{n}: {n}", "{{{n}: 1 for {n} in x}}"]
    keywords = ["None", "True", "False", "if", "lambda", "and", "not", "yield", "await", "async",
                "for", "in", "is", "match", "case", "type", "_"]
    for _ in range(600):
        word = rng.choice(keywords)
        # Fullwidth letters (U+FF21..), mathematical letters or one letter
        # swapped: all normalise to the keyword under NFKC.
        style = rng.randint(0, 2)
        if style == 0:
            name = "".join(chr(ord(c) + 0xFEE0) if c.isalpha() else c for c in word)
        elif style == 1:
            name = "".join(chr(0x1D41A + ord(c) - 97) if c.islower() else c for c in word)
        else:
            i = rng.randrange(len(word))
            c = word[i]
            name = word[:i] + (chr(ord(c) + 0xFEE0) if c.isalpha() else c) + word[i + 1:]
        if unicodedata.normalize("NFKC", name) != word or name == word:
            continue
        check_against_cpython(rng.choice(forms).format(n=name))
    skip_uncompared_inputs()


def test_deep_chains_compile_or_are_refused_at_the_limit():
    rng = random.Random(5)
    links = [".b", "()", "[0]", "[:]", "(c)", ".d(e)"]
    for _ in range(150):
        depth = rng.randint(60, 215)
        chain = "a" + "".join(rng.choice(links) for _ in range(depth))
        source = rng.choice(["{}", "[{}]", "f({})", "f'{{{}}}'", "-{}", "{} + 1", "lambda: {}"])
        check_against_cpython(source.format(chain))
    skip_uncompared_inputs()


def test_deep_mixtures_compile_or_are_refused_at_the_limit():
    # Every kind of node that opens brackets in the output, nested at random.
    rng = random.Random(7)
    wrappers = ["{}.b", "f({})", "[{}]", "f'{{{}}}'", "f'{{x:{{{}}}}}'", "t'{{x:{{{}}}}}'",
                "({}, 1)", "{}[1:]", "{{{}: 1}}", "-{}", "({} for q in y)", "f(*{})", "{}(k={})"]
    for _ in range(300):
        expression = "a"
        for _ in range(rng.randint(40, 140)):
            expression = rng.choice(wrappers).format(expression, expression if rng.random() < 0.02 else "c")
        if len(expression) > 5000:
            continue
        reference = cpython_error(expression.replace("t'", "f'"))
        check_against_cpython(expression, reference, t_string="t'" in expression)
    skip_uncompared_inputs()


def test_assignment_expressions_in_comprehensions_match_cpython():
    rng = random.Random(6)
    walrus = ["(q := 1)", "(v := 1)", "(w := 1)", "y"]
    pieces = ["y", "y", "y", "[z for z in y]", "(lambda: 1)()", "(q := y)", "[(q := 1) for z in y]", "(lambda: (q := 1))()", "[z for z in (q := y)]",
              "[z for z in y if (q := z)]", "f'{(q := 1)}'"]
    for _ in range(1500):
        clauses = []
        for i in range(rng.randint(1, 3)):
            target = rng.choice(["v", "w", "(v, w)", "u"])
            clause = f"for {target} in {rng.choice(pieces)}"
            if rng.random() < 0.3:
                clause += f" if {rng.choice(walrus)}"
            clauses.append(clause)
        element = rng.choice(walrus + ["v", "v"])
        shape = rng.choice(["[{} {}]", "({} {})", "{{{} {}}}"])
        check_against_cpython(shape.format(element, " ".join(clauses)))
    skip_uncompared_inputs()


# ---- character names -----------------------------------------------------------------

def decode_with_sandbox(escapes):
    return ast.literal_eval(safe_eval("'" + escapes + "'"))


def test_every_character_name_cpython_knows_resolves_the_same():
    names = []
    for code_point in range(0x110000):
        name = unicodedata.name(chr(code_point), None)
        if name is not None:
            names.append((code_point, name))
    for start in range(0, len(names), 4000):
        chunk = names[start:start + 4000]
        decoded = decode_with_sandbox("".join("\\N{%s}" % name for _, name in chunk))
        assert decoded == "".join(chr(c) for c, _ in chunk)
        lowered = [(c, n.lower()) for c, n in chunk[::50]
                   if not n.startswith(("CJK UNIFIED IDEOGRAPH-", "HANGUL SYLLABLE "))]
        decoded = decode_with_sandbox("".join("\\N{%s}" % name for _, name in lowered))
        assert decoded == "".join(chr(c) for c, _ in lowered)


def name_aliases():
    table = (ROOT / "src" / "common" / "unicode17_names.cc").read_text()
    block = table[table.index("kNameAliasesData[]"):table.index("kCjkUnifiedIdeographsData[]")]
    aliases = [(int(cp, 16), name) for cp, name in re.findall(r'\{(0x[0-9A-F]+), "([^"]+)"\}', block)]
    assert len(aliases) > 400
    return aliases


def test_every_name_alias_resolves_as_in_cpython():
    aliases = name_aliases()
    decoded = decode_with_sandbox("".join("\\N{%s}" % name for _, name in aliases))
    assert decoded == "".join(chr(c) for c, _ in aliases)
    known = 0
    for code_point, name in aliases:
        try:
            reference = unicodedata.lookup(name)
        except KeyError:
            # An alias newer than the interpreter's Unicode version.
            assert unicodedata.unidata_version < "17"
            continue
        known += 1
        assert reference == chr(code_point), name
        assert eval("'\\N{%s}'" % name.lower()) == decode_with_sandbox("\\N{%s}" % name.lower())
    assert known > 400


NAME_CASES = [
    # name, code point (None: refused), as CPython's rules give them
    ("LINE FEED", 0x0A), ("LF", 0x0A), ("lf", 0x0A), ("NULL", 0x00), ("BYTE ORDER MARK", 0xFEFF),
    ("NBSP", 0xA0), ("CHARACTER TABULATION", 0x09), ("BEL", 0x07), ("BELL", 0x1F514),
    ("LATIN CAPITAL LETTER GHA", 0x1A2), ("latin small letter a", 0x61),
    ("CJK UNIFIED IDEOGRAPH-4E00", 0x4E00), ("CJK UNIFIED IDEOGRAPH-04E00", 0x4E00),
    ("CJK UNIFIED IDEOGRAPH-20000", 0x20000), ("CJK UNIFIED IDEOGRAPH-4e00", None),
    ("cjk unified ideograph-4E00", None), ("CJK UNIFIED IDEOGRAPH-A000", None),
    ("CJK UNIFIED IDEOGRAPH-4E0", None), ("CJK UNIFIED IDEOGRAPH-004E00", None),
    ("CJK COMPATIBILITY IDEOGRAPH-F900", 0xF900), ("cjk compatibility ideograph-f900", 0xF900),
    ("HANGUL SYLLABLE GA", 0xAC00), ("HANGUL SYLLABLE GAGG", 0xAC02), ("HANGUL SYLLABLE A", 0xC544),
    ("hangul syllable ga", None), ("HANGUL SYLLABLE ga", None), ("HANGUL SYLLABLE G", None),
    ("HANGUL SYLLABLE ", None), ("HANGUL SYLLABLE GA ", None), ("TANGUT IDEOGRAPH-17000", None),
    ("NUSHU CHARACTER-1B170", 0x1B170), ("LATIN CAPITAL LETTER A WITH MACRON AND GRAVE", None),
    (" LATIN SMALL LETTER A", None), ("LATIN  SMALL LETTER A", None), ("\uff2c\uff26", None),
    ("VARIATION SELECTOR-17", 0xE0100),
]
# Unicode 16 and 17: the interpreter may not know them yet.
NEWER_NAME_CASES = [
    ("CJK UNIFIED IDEOGRAPH-31350", 0x31350), ("CJK UNIFIED IDEOGRAPH-3347A", None),
    ("GARAY CAPITAL LETTER A", 0x10D50),
]


def check_name(name, code_point):
    if code_point is None:
        ok, result = verdict("'\\N{%s}'" % name)
        assert not ok and "unknown Unicode character name" in result
    else:
        assert decode_with_sandbox("\\N{%s}" % name) == chr(code_point)


@pytest.mark.parametrize("name,code_point", NAME_CASES)
def test_names_as_cpython_resolves_them(name, code_point):
    check_name(name, code_point)
    try:
        reference = ord(eval("'\\N{%s}'" % name))
    except SyntaxError:
        reference = None
    assert reference == code_point


@pytest.mark.parametrize("name,code_point", NEWER_NAME_CASES)
def test_names_of_newer_unicode_versions(name, code_point):
    check_name(name, code_point)


def test_many_names_in_a_template():
    template = parse_template("{{ '" + "\\N{LATIN CAPITAL LETTER GHA}" * 2000 + "' }}")
    assert len(template.elements) == 1
