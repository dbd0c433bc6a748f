"""TextCatalog: checked expression-free Fluent sources."""

import pytest

from dravo_core._native import i18n

TextCatalog = i18n.TextCatalog


def catalog(source, locale="en", origin="app.ftl"):
    return TextCatalog(locale, source, origin)


def error_of(source, locale="en", origin="app.ftl"):
    with pytest.raises(ValueError) as info:
        TextCatalog(locale, source, origin)
    return str(info.value)


def test_formats_values_and_attributes():
    c = catalog("# comment\n\nhello = Hello\nonly =\n    .title = Title\n    .alt = Alt\n"
                "multi =\n    first\n      indented\n\n    last\n")
    assert c.format("hello") == "Hello"
    assert c.format("only", "title") == "Title"
    assert c.format("only", attribute="alt") == "Alt"
    assert c.format("multi") == "first\n  indented\n\nlast"
    assert c.entries() == [("hello", True, []), ("multi", True, []),
                           ("only", False, ["alt", "title"])]
    assert c.origin == "app.ftl"
    assert c.entries() is not c.entries()


def test_entries_are_in_byte_order_and_empty_sources_load():
    assert [e[0] for e in catalog("b = 1\nB = 2\na = 3\n").entries()] == ["B", "a", "b"]
    assert catalog("").entries() == []
    assert catalog("### only comments\n").entries() == []


@pytest.mark.parametrize("source, message", [
    ("a = { $x }\n",
     'unsupported Fluent expression in app.ftl, message "a"; '
     "TextCatalog accepts only text values and attributes"),
    ("a = A\n    .title = x { $x }\n",
     'unsupported Fluent expression in app.ftl, message "a".title; '
     "TextCatalog accepts only text values and attributes"),
    ('a = { "\\u200F" }\n',
     'unsupported Fluent expression in app.ftl, message "a"; '
     "TextCatalog accepts only text values and attributes"),
    ("a = x\u200fy\n", 'authored bidi-control character in app.ftl, message "a"'),
    ("a = A\n    .t = \u2066\n", 'authored bidi-control character in app.ftl, message "a".t'),
    ("a = A\n-brand = B\n",
     'unsupported Fluent term "brand" in app.ftl; use CatalogCompiler for linked terms'),
    ("a = A\na = { $x }\n", 'duplicate Fluent message ID "a" in app.ftl'),
    ("a = A\n    .t = 1\n    .t = 2\n",
     'duplicate Fluent attribute "t" on message "a" in app.ftl'),
])
def test_refused_sources(source, message):
    assert error_of(source) == message


def test_first_offending_element_decides():
    assert "bidi-control" in error_of("a = \u200f{ $x }\n")
    assert "unsupported Fluent expression" in error_of("a = { $x }\u200f\n")


def test_syntax_errors_and_locales():
    message = error_of("a = {\n")
    assert message.startswith("invalid Fluent source in app.ftl: [ParseError { start: ")
    assert error_of("a = A\n", locale="en_US").startswith('invalid Fluent locale "en_US": ')
    assert error_of("a = A\n", locale="").startswith('invalid Fluent locale "": ')
    # A non-canonical locale is accepted: the bundle uses its canonical form.
    assert catalog("a = A\n", locale="iw-il").format("a") == "A"


def test_format_failures():
    c = catalog("a = A\n    .Title = T\nonly =\n    .t = T\n")
    with pytest.raises(ValueError, match=r'^unknown Fluent message ID "nope"$'):
        c.format("nope")
    with pytest.raises(ValueError, match=r'^message "a" has no attribute "title"$'):
        c.format("a", "title")
    with pytest.raises(ValueError, match=r'^message "only" has no main value$'):
        c.format("only")


def test_arguments_are_checked():
    c = catalog("a = A\n")
    with pytest.raises(TypeError, match="origin"):
        TextCatalog("en", "a = A\n", None)
    with pytest.raises(TypeError, match="locale"):
        TextCatalog(b"en", "a = A\n", "o")
    with pytest.raises(TypeError):
        TextCatalog("en", "a = A\n")
    with pytest.raises(TypeError, match="attribute"):
        c.format("a", 5)
    with pytest.raises(TypeError, match="message_id"):
        c.format(message_id=None)
    assert c.format("a", None) == "A"
    assert TextCatalog(locale="en", source="a = A\n", origin="o").origin == "o"


def test_class_surface():
    assert TextCatalog.__doc__ == "A checked expression-free source unit kept for compatibility."
    assert TextCatalog.__text_signature__ == "(locale, source, origin)"
    assert TextCatalog.format.__text_signature__ == "($self, message_id, attribute=None)"
    assert TextCatalog.entries.__text_signature__ == "($self)"
    with pytest.raises(AttributeError):
        catalog("a = A\n").origin = "x"
