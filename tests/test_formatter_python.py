"""Differential tests of the in-process Python expression formatter against
CPython's `ast`: a formatted expression must parse to the same tree as the
expression as written, and formatting it again must change nothing. Where
the running CPython reads f-strings with its older grammar, expressions that
hold one are only formatted twice, not compared."""

import ast
import functools
import json
import subprocess
import warnings

import pytest

from cpython_reference import compares_fstrings_of, skip_uncompared
from test_python_syntax_support import stdlib_expressions
from tooling import find_tool, require_tool


TOOL = find_tool("python_format_dump", "DRAVO_PYTHON_FORMAT_DUMP")
pytestmark = [
    pytest.mark.usefixtures("format_tool"),
    pytest.mark.filterwarnings("ignore::SyntaxWarning"),
]



@pytest.fixture(scope="module")
def format_tool():
    return require_tool("python_format_dump", "DRAVO_PYTHON_FORMAT_DUMP")


CORPUS_STRIDE = 9
REFUSED_BY_STEP_ONE = "Dravo accepted a Python expression that the formatter provider rejected: "
TREE_CHANGED = "Python expression provider changed the expression syntax tree"


def run_format(sources, budget, newline="lf"):
    data = b"".join(
        str(len(b)).encode() + b"\n" + b for b in (s.encode("utf-8", "surrogatepass") for s in sources)
    )
    out = subprocess.run([TOOL, str(budget), newline], input=data, capture_output=True, check=True).stdout
    results = [json.loads(line) for line in out.decode("utf-8").splitlines()]
    assert len(results) == len(sources)
    return results


def without_leading_indentation(source):
    """The formatter reads indentation before the first line of code (after
    blank and comment lines), and blanks after the last line break, as
    nothing at all."""
    out = list(source)
    i = 0
    while i < len(out):
        j = i
        while j < len(out) and out[j] in " \t\f":
            out[j] = "\n"
            j += 1
        if j < len(out) and out[j] in "\r\n":
            i = j + 1
            continue
        if j < len(out) and out[j] == "#":
            ends = [k for k in (source.find("\n", j), source.find("\r", j)) if k >= 0]
            if not ends:
                break
            i = min(ends) + 1
            continue
        break
    end = len(out)
    while end > 0 and out[end - 1] in " \t\f":
        end -= 1
    if 0 < end < len(out) and out[end - 1] in "\r\n":
        out[end:] = ["\n"] * (len(out) - end)
    return "".join(out)


# Each budget compares the same sources: their trees are read once.
@functools.lru_cache(maxsize=None)
def cpython_dump(source):
    # The template parser reads an expression inside parentheses of its own,
    # so an operand continued on the next line is an expression too; the
    # parentheses alone (a text with no expression) are not.
    wrapped = "(\n" + source + "\n)"
    for text in (source, without_leading_indentation(source), wrapped):
        try:
            tree = ast.parse(text, mode="eval")
        except (SyntaxError, ValueError):
            continue
        if text is wrapped and isinstance(tree.body, ast.Tuple) and not tree.body.elts:
            return None
        return ast.dump(tree)
    return None


def spans_lines_inside_a_string(source):
    # Removing the common indentation of the formatter's output may change
    # a string literal that runs over several lines; such expressions are
    # refused rather than changed.
    return '"""' in source or "'''" in source or "\\\n" in source


@pytest.fixture(scope="module")
def corpus():
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        return stdlib_expressions(CORPUS_STRIDE)


def check(sources, budget, newline="lf"):
    problems = []
    results = run_format(sources, budget, newline)
    formatted = []
    for source, result in zip(sources, results):
        compared = compares_fstrings_of(source)
        expected = cpython_dump(source) if compared else None
        if not result["ok"]:
            if not compared:
                continue
            error = result["error"]
            if error.startswith(REFUSED_BY_STEP_ONE) and expected is None:
                continue
            if error == TREE_CHANGED and spans_lines_inside_a_string(source):
                continue
            problems.append(("refused", source, error))
            continue
        text = result["text"]
        if compared and (expected is None or cpython_dump(text) != expected):
            problems.append(("tree", source, text))
        if text != text.strip() or "\r" in text:
            problems.append(("layout", source, text))
        formatted.append(text)
    for text, again in zip(formatted, run_format(formatted, budget, newline)):
        if not again["ok"] or again["text"] != text:
            problems.append(("not idempotent", text, again))
    return problems


@pytest.mark.parametrize("budget", [0, 24, 80])
def test_stdlib_expressions_keep_their_tree(corpus, budget):
    assert len(corpus) > 10000
    assert check(corpus, budget)[:10] == []
    skip_uncompared(corpus)


def test_document_line_breaks_give_the_same_results(corpus):
    sample = [s for s in corpus[::20] if "\r" not in s]
    lf = run_format(sample, 30, "lf")
    for newline in ("crlf", "cr"):
        assert run_format(sample, 30, newline) == lf


HANDWRITTEN = [
    "a  # trailing",
    "# leading\nx",
    "f(a,  # one\n  # two\n  b)",
    "[\n  a,\n  # own line\n  b\n]",
    "{k: v  # pair\n for k, v in items}",
    "lambda x=1, *a, k=(1, 2), **kw: (x, a, k, kw)",
    "x[1:2, ::3, a + 1 :, : f(x)]",
    "not a or b and c if d else e",
    "a is not b not in c < d",
    "await f(*args, **kwargs)",
    "(yield from g)",
    "f'{a!r:>{width}}' 'tail' f\"{b}\"",
    "1 .real + 1.0.imag + 0x1.real",
    "((a, b),)",
    "(x for x in y)",
    "f(x for x in y)",
    "-(-x) ** -y",
    "a if b else (c if d else e)",
    "  a + b  ",
    "\n    # note\n    f(x)\n",
    "[\n      a,\n      b,\n    ]\n  ",
]


@pytest.mark.parametrize("budget", [0, 10, 100])
def test_handwritten_expressions(budget):
    assert check(HANDWRITTEN, budget) == []
    skip_uncompared(HANDWRITTEN)


COMMENTED = [
    "f(a, b=1, *c, **d)",
    "lambda x, y=2, *a, k=3, **kw: x + y",
    "a if b else c",
    "[x for x in y if x if z]",
    "{k: v for k, v in d.items()}",
    "a[1:2:3, ::4]",
    "not a in b",
    "a is not b",
    "x.y.z(1)(2)[3]",
    "(a, b)",
    "{'a': 1, **b}",
    "-a ** -b",
    "a and b or c",
    "f(x for x in y)",
    "'a' 'b' f'{c}'",
    "(yield x)",
    "[*a, *b]",
    "a < b <= c",
]


def with_a_comment_after_every_token(expression):
    """The expression in parentheses with a comment inserted after each of
    its tokens in turn, once ending the line and once on a line of its own."""
    import io
    import tokenize

    source = "(\n" + expression + "\n)"
    starts = [0]
    for line in source.split("\n"):
        starts.append(starts[-1] + len(line) + 1)
    skipped = (tokenize.NEWLINE, tokenize.NL, tokenize.ENDMARKER, tokenize.COMMENT)
    ends = sorted(
        {
            starts[t.end[0] - 1] + t.end[1]
            for t in tokenize.generate_tokens(io.StringIO(source).readline)
            if t.type not in skipped and t.string
        }
    )
    out = []
    for end in ends:
        for comment in ("  # note\n", "\n# own line\n"):
            variant = source[:end] + comment + source[end:]
            if cpython_dump(variant) is not None:
                out.append(variant)
    return out


@pytest.mark.parametrize("budget", [0, 30, 100])
def test_comments_anywhere_stay_between_the_same_tokens(budget):
    sources = [v for e in COMMENTED for v in with_a_comment_after_every_token(e)]
    assert len(sources) > 200
    assert check(sources, budget) == []
    skip_uncompared(sources)
