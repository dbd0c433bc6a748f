"""safe_eval: the exact sandboxed rewrites, the validation errors, parse errors
and the refusal to bind the names the sandboxed source relies on."""
import itertools

import pytest

from dravo_core import _native

safe_eval = _native.safe_eval.safe_eval


def v(start, end, name):
    return f"variable(context, source, ({start}, {end}), '{name}')"


REWRITES = [
    ("my_var + 1", "variable(context, source, (0, 6), 'my_var') + 1"),
    ("x) + (y", f"{v(0, 1, 'x')} + {v(6, 7, 'y')}"),
    ("a.b", f"attribute(context, source, (0, 3), {v(0, 1, 'a')}, 'b')"),
    ("a[1:2]",
     f"subscript(context, source, (0, 6), {v(0, 1, 'a')}, slice(context, source, (2, 5), 1, 2, None))"),
    ("a[::x, 1]",
     f"subscript(context, source, (0, 9), {v(0, 1, 'a')}, "
     f"(slice(context, source, (2, 5), None, None, {v(4, 5, 'x')}), 1))"),
    ("f(x, k=1)", f"call(context, source, (0, 9), {v(0, 1, 'f')}, {v(2, 3, 'x')}, k=1)"),
    ("obj.m(1)",
     "call(context, source, (0, 8), attribute(context, source, (0, 5), "
     "variable(context, source, (0, 3), 'obj'), 'm'), 1)"),
    # Starred arguments keep their star and their place after keywords.
    ("f(k=1, *a, **b)",
     f"call(context, source, (0, 15), {v(0, 1, 'f')}, k=1, *{v(8, 9, 'a')}, **{v(13, 14, 'b')})"),
    ("f(context=1, source=2)",
     f"call(context, source, (0, 22), {v(0, 1, 'f')}, context=1, source=2)"),
    ("(f)(x)", f"call(context, source, (0, 6), {v(1, 2, 'f')}, {v(4, 5, 'x')})"),
    ("(y := 2)", "assign(context, source, (1, 7), 'y', 2)"),
    ("lambda x: x + y", f"lambda x: x + {v(14, 15, 'y')}"),
    ("lambda: (y := 1)", "lambda: assign(context, source, (9, 15), 'y', 1)"),
    ("lambda a, /, b=c, *d, e=f, **g: a + b + d + e + g + h",
     f"lambda a, /, b={v(15, 16, 'c')}, *d, e={v(24, 25, 'f')}, **g: "
     f"a + b + d + e + g + {v(52, 53, 'h')}"),
    ("[x for x in xs]", f"[x for x in {v(12, 14, 'xs')}]"),
    # The first iterable belongs to the enclosing scope: its x is the outer one.
    ("[x for x in x]", f"[x for x in {v(12, 13, 'x')}]"),
    ("[a for a in b for b in a]", f"[a for a in {v(12, 13, 'b')} for b in a]"),
    ("[[y for y in x] for x in xs]", f"[[y for y in x] for x in {v(25, 27, 'xs')}]"),
    ("{k: v for k, v in d if k}", f"{{k: v for k, v in {v(18, 19, 'd')} if k}}"),
    ("(x for x in a for y in x if y)", f"(x for x in {v(12, 13, 'a')} for y in x if y)"),
    ("f'Hi {name}'",
     f"format(context, source, (0, 12), 'Hi {{}}', ({v(6, 10, 'name')}, None, ''))"),
    ("'abc' f'{x}'", f"format(context, source, (0, 12), 'abc{{}}', ({v(9, 10, 'x')}, None, ''))"),
    ("f'{x!r:>{w}}'",
     f"format(context, source, (0, 13), '{{}}', ({v(3, 4, 'x')}, 'r', ('>{{}}', {v(9, 10, 'w')})))"),
    ("f'{x:.2f}'", f"format(context, source, (0, 10), '{{}}', ({v(3, 4, 'x')}, None, '.2f'))"),
    ("t'Hi {name}'",
     "template(context, source, (0, 12), 'Hi ', interpolation(context, source, (5, 11), "
     f"{v(6, 10, 'name')}, '', None, ''))"),
    ("t'{x!r:>{w}}'",
     "template(context, source, (0, 13), interpolation(context, source, (2, 12), "
     f"{v(3, 4, 'x')}, '', 'r', '>{{}}'.format({v(9, 10, 'w')})))"),
    ("t''", "template(context, source, (0, 3))"),
    # Unchanged nodes are written from the tree in canonical style.
    ("a  if(b)else-c", f"{v(0, 1, 'a')} if {v(6, 7, 'b')} else -{v(13, 14, 'c')}"),
    ("1,2", "1, 2"),
    # ... except a tuple with a starred element, which needs them to be an
    # expression at all.
    (" c, *y", f"({v(1, 2, 'c')}, *{v(5, 6, 'y')})"),
    ("'it\\'s'", "\"it's\""),
    ("{**a, 'k': 1} == [*b]", f"{{**{v(3, 4, 'a')}, 'k': 1}} == [*{v(19, 20, 'b')}]"),
    ("not a or b and c < d <= 1",
     f"not {v(4, 5, 'a')} or {v(9, 10, 'b')} and {v(15, 16, 'c')} < {v(19, 20, 'd')} <= 1"),
    # A multi-line source with a comment on its last line.
    ("a +\n  b  # total", f"{v(0, 1, 'a')} + {v(6, 7, 'b')}"),
]


@pytest.mark.parametrize("source,expected", REWRITES)
def test_rewrites(source, expected):
    assert safe_eval(source) == expected


# Literal braces in an f-string's template text are doubled, so that the text
# is a format template in which "{}" marks exactly the replacement fields; and
# the self-documenting form keeps its text and its repr conversion.
FSTRING_TEMPLATES = [
    ("f'{{x}} {y}'", "'{{x}} {}'"),
    ("f'\\x7b0.__class__\\x7d{y}'", "'{{0.__class__}}{}'"),
    ("'{0.__class__}' f'{y}'", "'{{0.__class__}}{}'"),
    ("f'{x=}'", "'x={}', (variable(context, source, (3, 4), 'x'), 'r', '')"),
    ("f'{x = !s}'", "'x = {}', (variable(context, source, (3, 4), 'x'), 's', '')"),
    ("f'{x=:>4}'", "'x={}', (variable(context, source, (3, 4), 'x'), None, '>4')"),
    ("f'{x:\\x7b{y}}'", "('{{{}', variable(context, source, (10, 11), 'y')))"),
]


@pytest.mark.parametrize("source,fragment", FSTRING_TEMPLATES)
def test_fstring_template_text(source, fragment):
    assert fragment in safe_eval(source)


def test_tstring_spec_braces_and_self_documenting_form():
    assert safe_eval("t'{x:\\x7b0.__class__\\x7d{w}}'").endswith(
        "'{{0.__class__}}{}'.format(variable(context, source, (25, 26), 'w'))))")
    assert safe_eval("t'{x=}'") == (
        "template(context, source, (0, 7), 'x=', interpolation(context, source, (2, 6), "
        "variable(context, source, (3, 4), 'x'), '', 'r', ''))")


def validation_error(source):
    with pytest.raises(SyntaxError) as info:
        safe_eval(source)
    assert type(info.value) is SyntaxError
    assert len(info.value.args) == 1
    return info.value.args[0]


VALIDATION_ERRORS = [
    ("(a.b := 1)", "Validation Error: Named expression target must be a simple variable name"),
    ("[(x := 1) for x in y]",
     "SyntaxError: assignment expression cannot rebind comprehension iteration variable 'x'"),
    ("lambda x: (x := 1)", "SyntaxError: assignment expression cannot rebind lambda parameter 'x'"),
    ("lambda x: [(x := 1) for x in y]",
     "SyntaxError: assignment expression cannot rebind comprehension iteration variable 'x'"),
    ("[x async for x in y]",
     "Validation Error: Async comprehensions are not allowed for security reasons"),
    ("[a for [a, b] in c]",
     "Validation Error: Unsupported target type in comprehension: List { range: 9..15, "
     'operands: [Name { range: 10..11, id: "a" }, Name { range: 13..14, id: "b" }] }'),
    ("[a for a, *b in c]",
     "Validation Error: Unsupported target type in comprehension: Starred { range: 12..14, "
     'operands: [Name { range: 13..14, id: "b" }] }'),
    ("[a for a.b in c]", "Validation Error: Unsupported target type in comprehension: Attribute"),
    ("await a", "Validation Error: Unsupported expression: Await { range: 2..9"),
    ("(yield)", "Validation Error: Unsupported expression: Yield { range: 3..8 }"),
    ("(yield from a)", "Validation Error: Unsupported expression: YieldFrom"),
    # The last failure in visiting order wins: the test before the branches,
    # iterables and conditions before the element.
    ("await a if await b else c", "Validation Error: Unsupported expression: Await { range: 2..9"),
    ("[await a for x in await b]", "Validation Error: Unsupported expression: Await { range: 3..10"),
]


@pytest.mark.parametrize("source,message", VALIDATION_ERRORS)
def test_validation_errors(source, message):
    assert validation_error(source).startswith(message)


PARSE_ERRORS = [
    # Nothing to quote: the range lies past the (empty) source.
    ("", "Parse error: expected an expression at byte range 0..0"),
    ("   # nothing", "Parse error: expected an expression at byte range 12..12"),
    ("a b", "Parse error: invalid syntax at byte range 2..3: 'b'"),
    ("a +", "Parse error: invalid syntax at byte range 4..5"),
    ("é é", "Parse error: invalid syntax at byte range 3..5: 'é'"),
]


@pytest.mark.parametrize("source,message", PARSE_ERRORS)
def test_parse_errors(source, message):
    assert validation_error(source) == message


def test_parse_errors_carry_only_the_message():
    with pytest.raises(SyntaxError) as info:
        safe_eval("a b")
    assert info.value.lineno is None and info.value.offset is None


def test_argument_must_be_a_string():
    with pytest.raises(TypeError, match="argument 'source'"):
        safe_eval(b"x")
    assert safe_eval(source="x") == v(0, 1, "x")


def test_docstring():
    lines = [
        "Transform a Python expression string to make it safe for evaluation.", "",
        "This function takes a Python expression string and transforms it into safe code",
        "by wrapping potentially unsafe operations (like variable access, function calls,",
        "attribute access, etc.) with sandboxed function calls.", "",
        "**Args:**", "",
        "- source (str): The Python expression string to transform.", "",
        "**Returns:**", "",
        "- str: The transformed Python expression as a string.", "",
        "**Raises:**", "",
        "- SyntaxError: If the input is not valid Python syntax or contains forbidden constructs.",
        "",
        "**Examples:**", "",
        '    >>> safe_eval("my_var + 1")',
        "    'variable(\"my_var\") + 1'", "",
        '    >>> safe_eval("lambda x: x + my_var")',
        "    'lambda x: x + variable(\"my_var\")'", "",
        "**Transformations:**", "",
        "The following transformations are applied to make expressions safe for evaluation:", "",
        "1. **Variable access** - `my_var` \u2192 `variable(\"my_var\")`",
        "2. **Function calls** - `foo(1, 2, a=3, *args, **kwargs)` \u2192 "
        "`call(foo, 1, 2, a=x, *args, **kwargs)`",
        "3. **Attribute access** - `obj.attr` \u2192 `attribute(obj, \"attr\")`",
        "4. **Subscript access** - `obj[key]` \u2192 `subscript(obj, key)`",
        "5. **Walrus operator** - `(x := value)` \u2192 `assign(\"x\", value)`", "",
        "Because of the changes above, we also need to transform:", "",
        "6. **Slice notation** - `obj[1:10:2]` \u2192 `subscript(obj, slice(1, 10, 2))`",
        "   - Because slice syntax is valid only inside square brackets.",
        "7. **F-strings** - `f\"Hello {price!r:.2f}\"` \u2192 "
        "`format(\"Hello {}\", (variable(\"price\"), \"r\", \".2f\"))`",
        "   - To avoid issues with quote escaping and enable error reporting",
        "8. **T-strings** - `t\"Hello {name!r:>10}\"` \u2192 "
        "`template(\"Hello \", interpolation(variable(\"name\"), \"expr\", \"r\", \">10\"))`",
        "   - To avoid issues with quote escaping",
    ]
    assert safe_eval.__doc__ == "\n".join(lines)
    assert safe_eval.__text_signature__ == "(source)"


# ---- the names of the sandbox cannot be bound inside the expression ----------

RESERVED = ["context", "source", "variable", "attribute", "subscript", "slice", "call",
            "assign", "format", "template", "interpolation"]

BINDING_FORMS = [
    "lambda {n}: 1",
    "lambda a, {n}: 1",
    "lambda {n}, /: 1",
    "lambda *{n}: 1",
    "lambda *, {n}=1: 1",
    "lambda **{n}: 1",
    "lambda a=lambda {n}: 1: a",
    "[1 for {n} in x]",
    "[1 for a, ({n}, b) in x]",
    "{{1 for a in x for {n} in a}}",
    "{{k: 1 for k, {n} in x}}",
    "(1 for {n} in x)",
    "[[1 for {n} in y] for a in x]",
    "lambda: [a for {n} in b]",
    "f'{{[1 for {n} in x]}}'",
]


@pytest.mark.parametrize("name", RESERVED)
def test_no_expression_can_bind_a_sandbox_name(name):
    for form in BINDING_FORMS:
        message = validation_error(form.format(n=name))
        assert message == f"Validation Error: Cannot bind the sandbox name '{name}'", form


def test_sandbox_names_are_compared_after_normalisation():
    # Fullwidth letters normalise to the plain name, which the binding would
    # shadow.
    assert validation_error("lambda \uff56ariable: 1") == (
        "Validation Error: Cannot bind the sandbox name 'variable'")
    assert validation_error("[1 for \uff43ontext in x]") == (
        "Validation Error: Cannot bind the sandbox name 'context'")


def test_sandbox_names_may_be_read_assigned_and_used_as_keywords():
    assert safe_eval("variable") == v(0, 8, "variable")
    assert safe_eval("(call := 1)") == "assign(context, source, (1, 10), 'call', 1)"
    assert safe_eval("lambda x, contexts: x") == "lambda x, contexts: x"


def test_deep_nesting_is_an_error_not_a_crash():
    with pytest.raises(SyntaxError, match="^Parse error: "):
        safe_eval("(" * 5000 + ")" * 5000)
    with pytest.raises(SyntaxError, match="^Parse error: "):
        safe_eval("a" + ".b" * 5000)
    # Each helper call nests one bracket deeper; CPython allows 200.
    assert safe_eval("a" + ".b" * 198).count("attribute(") == 198
    with pytest.raises(SyntaxError, match="^Parse error: too many nested parentheses at byte range "):
        safe_eval("a" + ".b" * 300)


def test_every_combination_of_the_two_errors_in_a_lambda_inside_a_comprehension():
    # A comprehension variable shadows a lambda parameter of the same name
    # for the walrus check (the comprehension message wins).
    for outer, inner in itertools.product(["x", "y"], repeat=2):
        source = f"[lambda {outer}: ({inner} := 1) for x in z]"
        if inner == "x":
            expected = "comprehension iteration variable 'x'"
        elif outer == "y":
            expected = "lambda parameter 'y'"
        else:
            assert "assign(" in safe_eval(source)
            continue
        assert validation_error(source).endswith(expected)


@pytest.mark.parametrize("operator", [" + ", " and ", " or ", " < ", " | "])
def test_a_flat_chain_of_a_thousand_operators_is_no_nesting(operator):
    source = operator.join(f"a{i}" for i in range(1000))
    out = safe_eval(source)
    assert out.count("variable(") == 1000
    assert out.endswith("'a999')")
