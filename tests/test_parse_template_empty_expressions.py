"""Expression positions whose text holds no expression (blank, only comments, near-empty).

Every place of a template that reaches the expression analysis refuses such a text where it is
written: a `{{ }}` expression, a comment-only value and a blank or bare condition fail with
"Failed to parse expression: " and the sandbox's own message for that text; a blank attribute
value keeps the message of its attribute check. A seeded generator of blank, comment-only and
near-empty texts compares the parser's verdict in each place with `safe_eval`'s (and CPython's
for loop clauses); every template the parser accepts compiles without an empty expression and
goes through format_template and back through the parser. A text that is an expression only
inside the sandbox's parentheses ("a) + (b") is formatted as written in every place.
"""
import ast
import keyword
import random
import warnings

import pytest

from dravo_core._native import safe_eval as se
from dravo_core._native import template_formatter
from test_compile_template_runtime import Stub, run, walk
from test_parse_template_helpers import failure, tp

parse_template = tp.parse_template
format_template = template_formatter.format_template
TemplateFormatError = template_formatter.TemplateFormatError

FAILED = "Failed to parse expression: "


def sandbox_error(text):
    """safe_eval's message for `text`, or None when it accepts it."""
    try:
        se.safe_eval(text)
    except SyntaxError as error:
        return str(error)
    return None


def offset(source, text_index):
    """The UTF-8 byte offset of the character index `text_index` of `source`."""
    return len(source[:text_index].encode())


# --- a table of cases ----------------------------------------------------------------------

def dynamic(key, bare):
    return (f"Dynamic attribute '{key}' must have a non-empty value. Write '{bare}' for a static "
            f"boolean attribute, or give it an expression: {key}=\"...\".")


KEY_MESSAGE = ("'#d-key' must have an expression value whose result is the node's key, "
               "e.g. #d-key=\"item.id\".")

# (source, the text the sandbox is asked about or a fixed message, start, end); a text is
# compared with "Failed to parse expression: " and safe_eval's message for it.
REFUSED = [
    # Expressions: located at the expression text, which starts after the blanks.
    ("{{}}", ("",), 2, 2),
    ("{{   }}", ("",), 5, 5),
    ("{{\n\t}}", ("",), 4, 4),
    ("{{ # note }}", ("# note ",), 3, 10),
    ("{{ # a\n  # b\n}}", ("# a\n  # b\n",), 3, 13),
    ("{{ \\\n }}", ("\\\n ",), 3, 6),
    ("<pre>\n{{}}\n</pre>", ("",), 8, 8),
    ("<script>{{ }}</script>", ("",), 11, 11),
    ("<title>x{{ #t }}</title>", ("#t ",), 11, 14),
    ("<textarea>{{\f}}</textarea>", ("\f",), 12, 13),
    ('<d-card d-body="<>{{ }}</>"></d-card>', ("",), 21, 21),
    ('<d-if cond="a">{{ #x }}</d-if>', ("#x ",), 18, 21),
    # Comment-only attribute values: located at the value.
    ('<div d-if="# c">x</div>', ("# c",), 11, 14),
    ('<div d-if="a"></div><div d-elif=" # c">x</div>', (" # c",), 33, 37),
    ('<li #d-key="# k"></li>', ("# k",), 12, 15),
    ('<div d-title="#t"></div>', ("#t",), 14, 16),
    ('<div d-bind="\n# spread\n"></div>', ("\n# spread\n",), 13, 23),
    ('<d-card d-title="# c"></d-card>', ("# c",), 17, 20),
    ('<d-slot d-name="# c"></d-slot>', ("# c",), 16, 19),
    ('<ul><li d-for="# c"></li></ul>', ("# c",), 15, 18),
    # Conditions: a blank or bare one fails as the empty expression.
    ('<d-if cond="# c">x</d-if>', ("# c",), 12, 15),
    ('<d-if cond="">x</d-if>', ("",), 12, 12),
    ('<d-if cond="  ">x</d-if>', ("  ",), 12, 14),
    ('<d-if cond>x</d-if>', ("",), 6, 10),
    ('<d-if cond="a">x</d-if><d-elif cond=" ">y</d-elif>', (" ",), 37, 38),
    ('<d-if cond="a">x</d-if><d-elif cond>y</d-elif>', ("",), 31, 35),
    # Blank values keep the message of their attribute check.
    ('<div d-if="">x</div>', "'d-if' attribute must have a non-empty value.", 5, 12),
    ('<div d-if=" \n ">x</div>', "'d-if' attribute must have a non-empty value.", 5, 15),
    ('<div d-if="a"></div><div d-elif="\t">x</div>',
     "'d-elif' attribute must have a non-empty value.", 25, 35),
    ('<ul><li d-for=" "></li></ul>', "'d-for' attribute must have a non-empty value.", 8, 17),
    ('<div d-bind=""></div>', "'d-bind' attribute must have a non-empty value.", 5, 14),
    ('<div d-title="\u00a0"></div>', dynamic("d-title", "title"), 5, 17),
    ('<d-card d-title=" "></d-card>', dynamic("d-title", "title"), 8, 19),
    ("<li #d-key='  '></li>", KEY_MESSAGE, 4, 15),
]


@pytest.mark.parametrize("source,expected,start,end", REFUSED)
def test_texts_without_an_expression_are_refused_where_written(source, expected, start, end):
    if isinstance(expected, tuple):
        (text,) = expected
        reason = sandbox_error(text)
        assert reason is not None
        expected = FAILED + reason
    assert failure(source) == (expected, start, end)


@pytest.mark.parametrize("source", [
    "{{ () }}", "{{ x # note }}", "{{ # note\nx }}", "{{ [] }}", "{{ {} }}",
    '<div d-if="() # c">x</div>', '<d-if cond="x # c">y</d-if>', '<li #d-key="(x)"></li>',
    '<d-for each="x in () # c">y</d-for>', '<ul><li d-for="x in xs # c"></li></ul>',
])
def test_a_near_empty_expression_is_still_an_expression(source):
    parse_template(source)


# --- the generator -------------------------------------------------------------------------

# Pieces of blank, comment-only and near-empty texts. None holds "{" or "}" alone, "<" or a
# quote of both kinds, so that a piece never ends the place it is written in.
BLANKS = [" ", "  ", "\t", "\n", "\r\n", "\r", "\f", "\u00a0", "\u3000", "\v"]
COMMENTS = ["#", "# note", "#}", "# a } b", "#{", "#'", '#"', "# fmt: off", "# fmt: skip",
            "#\u00e9t\u00e9", "## x"]
NEAR = ["(", ")", "()", "[]", "{}", "(,)", ",", "\\\n", "\\", "x", "0", "x,", "*", ";", ":",
        "'", "''", '""', "'#'", "not", "in", " in ", "x in y", "x in ()", "...", "lambda: 0",
        "if", "for", "(x)", "[x", "\u00e9"]
# What the attribute checks and the fill-data grammar read as blank.
UNICODE_BLANK = set(" \t\n\r\f\v\u00a0\u3000")
GRAMMAR_BLANK = " \t\n\r"


def is_blank(text):
    return all(c in UNICODE_BLANK for c in text)


# Complete expressions and loop clauses that blanks and comments follow.
HEADS = ["x", "()", "x in y", "x in ()", "x, y in z if x", "(x)"]


def generated_texts(rng, count):
    texts = ["", " ", "#", "()", "(", "x"]
    while len(texts) < count:
        pieces = [rng.choice(HEADS)] if rng.random() < 0.25 else []
        for _ in range(rng.randint(1, 5)):
            kind = rng.random()
            if kind < 0.4:
                pieces.append(rng.choice(BLANKS))
            elif kind < 0.65:
                # A comment runs to the end of its line.
                pieces.append(rng.choice(COMMENTS) + rng.choice(["\n", "\r", "\r\n", ""]))
            else:
                pieces.append(rng.choice(NEAR))
        texts.append("".join(pieces))
    return texts


def clause_error(text):
    """Why a loop clause is refused (CPython's reading of the clause, then the sandbox's of its
    iterables and conditions), or None."""
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", SyntaxWarning)  # "0in" and the like
            tree = ast.parse("(None for " + text + "\n)", mode="eval").body
    except SyntaxError as error:
        return str(error)
    if not isinstance(tree, ast.GeneratorExp):
        return "not a comprehension"

    def names(target):
        while isinstance(target, ast.Starred):
            target = target.value
        if isinstance(target, ast.Name):
            return [target.id]
        if isinstance(target, ast.Tuple):
            found = [names(e) for e in target.elts]
            return None if None in found else [name for some in found for name in some]
        return None

    wrapped = "(None for " + text + "\n)"
    targets = []
    for clause in tree.generators:
        found = names(clause.target)
        if not found:
            return "bad target"
        targets += found
    if len(set(targets)) < len(targets):
        return "a loop variable defined twice"
    for clause in tree.generators:
        for part in [clause.iter, *clause.ifs]:
            reason = sandbox_error(ast.get_source_segment(wrapped, part))
            if reason:
                return reason
    return None


def clause_reads_its_own_names(text):
    """Whether a loop clause reads a name that it defines where that name is not bound yet (its
    first iterable, say), which the template's variable checks refuse."""
    tree = ast.parse("(None for " + text + "\n)", mode="eval").body
    bound, reads = set(), set()

    def free(part):
        return {n.id for n in ast.walk(part) if isinstance(n, ast.Name)} - bound

    for clause in tree.generators:
        reads |= free(clause.iter)
        bound |= {n.id for n in ast.walk(clause.target) if isinstance(n, ast.Name)}
        for condition in clause.ifs:
            reads |= free(condition)
    return bool(reads & bound)


def in_clause(text):
    if clause_error(text) is not None:
        return Prefix("Failed to parse 'each' attribute: ")
    return Prefix("Cannot define variable ") if clause_reads_its_own_names(text) else None


class Prefix(str):
    """The start of a message whose rest is not compared."""


class Place:
    """One place of a template that reaches the expression analysis.

    `template` holds "{}" where the text goes and "Q" for the quote of an attribute value;
    `reference(text)` is None when the text is accepted there, else what the parser must say:
    a detail message, or a Prefix of it.
    """

    def __init__(self, name, template, reference):
        self.name = name
        self.template = template
        self.reference = reference

    def source(self, text):
        if "{{{{{}}}}}" in self.template and text.endswith("}"):
            return None  # its "}" and the closing "}}" would end the expression a byte early
        if "Q" not in self.template:
            return self.template.format(text)
        quote = next((q for q in "\"'" if q not in text), None)
        return None if quote is None else self.template.replace("Q", quote).format(text)


def expression_text(text):
    """The expression text of "{{" text "}}": the grammar leaves the blanks after "{{" out."""
    return text.lstrip(GRAMMAR_BLANK)


def in_expression(text):
    reason = sandbox_error(expression_text(text))
    return None if reason is None else FAILED + reason


def in_value(blank_message):
    def reference(text):
        if is_blank(text) and blank_message is not None:
            return blank_message
        reason = sandbox_error(text)
        return None if reason is None else FAILED + reason
    return reference


def in_loop_attribute(text):
    if is_blank(text):
        return "'d-for' attribute must have a non-empty value."
    reason = sandbox_error(text)
    if reason is not None:
        return FAILED + reason
    return in_clause(text)


def in_fill_data(text):
    name = text.strip(GRAMMAR_BLANK)
    if not name.isidentifier() or any(c in name for c in GRAMMAR_BLANK):
        return Prefix("Invalid <d-fill> data binding.")
    if keyword.iskeyword(name):
        return Prefix("<d-fill> data bindings require valid Python identifiers")
    return None


EXPRESSION_PLACES = [
    Place("expression", "{{{{{}}}}}", in_expression),
    Place("pre", "<pre>a{{{{{}}}}}b</pre>", in_expression),
    Place("script", "<script>f({{{{{}}}}})</script>", in_expression),
    Place("style", "<style>a {{ b: {{{{{}}}}} }}</style>", in_expression),
    Place("title", "<title>{{{{{}}}}}</title>", in_expression),
    Place("textarea", "<textarea>{{{{{}}}}}</textarea>", in_expression),
    Place("if body", '<d-if cond="c">{{{{{}}}}}</d-if>', in_expression),
    Place("attribute template", "<d-card d-body=Q<>{{{{{}}}}}</>Q></d-card>", in_expression),
]
VALUE_PLACES = [
    Place("d-if", "<div d-if=Q{}Q>x</div>",
          in_value("'d-if' attribute must have a non-empty value.")),
    Place("d-elif", '<div d-if="a"></div><div d-elif=Q{}Q>x</div>',
          in_value("'d-elif' attribute must have a non-empty value.")),
    Place("d-bind", "<div d-bind=Q{}Q></div>",
          in_value("'d-bind' attribute must have a non-empty value.")),
    Place("#d-key", "<li #d-key=Q{}Q></li>", in_value(KEY_MESSAGE)),
    Place("dynamic", "<div d-title=Q{}Q></div>", in_value(dynamic("d-title", "title"))),
    Place("prop", "<d-card d-title=Q{}Q></d-card>", in_value(dynamic("d-title", "title"))),
    Place("slot name", "<d-slot d-name=Q{}Q></d-slot>", in_value(dynamic("d-name", "name"))),
    Place("cond", "<d-if cond=Q{}Q>x</d-if>", in_value(None)),
    Place("elif cond", '<d-if cond="a"></d-if><d-elif cond=Q{}Q>x</d-elif>', in_value(None)),
]
CLAUSE_PLACES = [
    Place("d-for", "<ul><li d-for=Q{}Q></li></ul>", in_loop_attribute),
    Place("each", "<d-for each=Q{}Q>x</d-for>", in_clause),
    Place("fill data", '<d-card><d-fill name="a" data=Q{}Q></d-fill></d-card>', in_fill_data),
]
PLACES = EXPRESSION_PLACES + VALUE_PLACES + CLAUSE_PLACES


def verdict(source):
    """None when the parser accepts `source`, else its detail message."""
    try:
        parse_template(source)
    except (SyntaxError, ValueError) as error:
        # The detail follows the five lines that show the place; it may quote lines itself.
        return error.diagnostic.message.split("\n  = ", 1)[1]
    return None


def generated_sources(seed, count):
    rng = random.Random(seed)
    for text in generated_texts(rng, count):
        for place in PLACES:
            source = place.source(text)
            if source is not None:
                yield place, text, source


@pytest.mark.parametrize("seed", [1, 2, 3])
def test_verdicts_agree_with_the_sandbox_in_every_place(seed):
    wrong = []
    for place, text, source in generated_sources(seed, 60):
        want = place.reference(text)
        got = verdict(source)
        if isinstance(want, Prefix):
            agree = got is not None and got.startswith(want)
        else:
            agree = want == got
        if not agree:
            wrong.append((place.name, text, want, got))
    assert not wrong, wrong[:5]


def expression_texts(result):
    """The texts of the expressions in a run of generate_template(): (key, text) pairs, the key
    None for an expression node."""
    for value in walk(result):
        if isinstance(value, Stub) and value.name == "ExprNode":
            yield None, value.args[2]
        elif isinstance(value, Stub) and value.name == "ExprHtmlAttr":
            yield value.args[2], value.args[3]


def closes_the_wrapper(text):
    """Whether `text` is an expression only inside the sandbox's parentheses ("a) + (b")."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", SyntaxWarning)
        try:
            ast.parse(expression_text(text).strip(), mode="eval")
        except SyntaxError:
            return True
    return False


@pytest.mark.parametrize("seed", [4, 5])
def test_accepted_templates_compile_and_format(seed):
    """What the parser accepts compiles without an empty expression, and formats to a text that
    it accepts again; the formatter never fails its own invariants on it."""
    for place, text, source in generated_sources(seed, 40):
        try:
            tree = parse_template(source)
        except (SyntaxError, ValueError):
            continue
        for key, expression in expression_texts(run(tree, source)):
            if key in ("each", "d-for"):
                assert clause_error(expression) is None, (source, key, expression)
            else:
                assert sandbox_error(expression) is None, (source, key, expression)
        try:
            formatted = format_template(source)
        except TemplateFormatError as error:
            assert error.code != "dravo.format.invariant", (source, error.message)
            continue
        parse_template(formatted)


@pytest.mark.parametrize("source", ["{{ a) + (b }}", "{{ f)(x }}", '<div d-if="a) or (b">x</div>'])
def test_formatter_on_an_expression_that_closes_the_wrapper(source):
    parse_template(source)
    formatted = format_template(source)
    assert formatted == source
    parse_template(formatted)


# --- texts that are expressions only inside the sandbox's parentheses -----------------------

# Operands, and joins that close the sandbox's "(" and open a new one. A line break may stand
# only where a bracket is open: before the ")" of a join (inside the sandbox's "(") and after
# its "(". No piece holds "}}", "<" or both quotes.
OPERANDS = ["a", "b.c", "f(x)", "[1, 2]", "'('", '")"', "x[0]", "{'k': v}", "f'{a}'", "n + 1",
            "not m", "-1", "'''a\n)'''", "(x)", "", "g(\n  y,\n)"]
OPEN_BLANKS = ["", " ", "  ", "\n", "\n    ", "  # note\n", "\t", " # )(\n  "]
JOINS = [") + (", ") or (", ")(", ")[0](", ") if (c) else (", "), (", ")  *  (", ") == (",
         ").d(", ") in ("]


def wrapper_closing_texts(rng, count):
    def blank():
        return rng.choice(OPEN_BLANKS) if rng.random() < 0.4 else rng.choice(["", " "])

    texts = []
    while len(texts) < count:
        pieces = [blank(), rng.choice(OPERANDS)]
        for _ in range(rng.randint(1, 3)):
            close, rest = rng.choice(JOINS).split(")", 1)
            pieces += [close, blank(), ")", rest, blank(), rng.choice(OPERANDS)]
        pieces.append(rng.choice(["", " ", "\n", "  # end\n", " "]))
        text = "".join(pieces)
        if sandbox_error(text) is None and not text.rstrip().endswith("}"):
            texts.append(text)
    return texts


def nested(source, rng):
    """`source` inside indented markup, with the document's line breaks one of three kinds."""
    if rng.random() < 0.5:
        source = "<div>\n  <section>\n    " + source + "\n  </section>\n</div>\n"
    return source.replace("\n", rng.choice(["\n", "\r\n", "\r"]))


@pytest.mark.parametrize("seed", [1, 2])
def test_expressions_that_close_the_wrapper_are_formatted_as_written(seed):
    """Every place that holds a Python expression keeps such a text exactly as written; the output
    re-parses and formats to itself, and the formatter never fails its own invariants on it."""
    rng = random.Random(seed)
    accepted = set()
    for text in wrapper_closing_texts(rng, 25):
        assert closes_the_wrapper(text), text
        for place in PLACES:
            source = place.source(text)
            if source is None:
                continue
            source = nested(source, rng)
            try:
                parse_template(source)
            except (SyntaxError, ValueError):
                # Loop clauses and fill data are no expressions: the sandbox's parentheses are
                # not theirs.
                assert place in CLAUSE_PLACES, (place.name, source)
                continue
            accepted.add(place.name)
            try:
                formatted = format_template(source)
            except TemplateFormatError as error:
                raise AssertionError((place.name, source, error.code, error.message)) from None
            newline = "\r\n" if "\r\n" in source else "\r" if "\r" in source else "\n"
            assert text.replace("\n", newline) in formatted, (place.name, source, formatted)
            parse_template(formatted)
            assert format_template(formatted) == formatted, (place.name, source)
    assert accepted == {place.name for place in EXPRESSION_PLACES + VALUE_PLACES}
