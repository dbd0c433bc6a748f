"""Shared helpers of the parse_template tests: flatten records to plain tuples."""
import pytest

from dravo_core import _native

tp = _native.template_parser


def tok(token):
    """A Token as (content, start_index, end_index, line, column)."""
    return (token.content, token.start_index, token.end_index, *token.line_col)


def names(tokens):
    return [t.content for t in tokens]


def inner(element):
    """The Node, Expr or Text inside a TemplateElement."""
    return element[0]


def first_node(source, **kwargs):
    return inner(tp.parse_template(source, **kwargs).elements[0])


def first_attr(source, **kwargs):
    return first_node(source, **kwargs).start_tag.attrs[0]


def parse_error(source, exc=SyntaxError, **kwargs):
    with pytest.raises(exc) as info:
        tp.parse_template(source, **kwargs)
    return info.value


def failure(source, **kwargs):
    """(detail message, start_index, end_index) of a located parse failure."""
    d = parse_error(source, **kwargs).diagnostic
    assert d.code == "dravo.parse.syntax"
    last = d.message.split("\n")[-1]
    return last.split(" = ", 1)[1], d.start_index, d.end_index
