"""parse_template: attribute kinds and values, nested attribute templates."""
import pytest

from test_parse_template_helpers import failure, first_attr, first_node, inner, names, tok, tp

Kind = tp.HtmlAttrKind
parse_template = tp.parse_template


def test_static_double_quoted_value():
    a = first_attr('<div class="a b"></div>')
    assert a.kind == Kind.Static
    assert tok(a.token) == ('class="a b"', 5, 16, 1, 6)
    assert tok(a.key) == ("class", 5, 10, 1, 6)
    assert tok(a.value) == ('"a b"', 11, 16, 1, 12)
    assert tok(a.inner_value) == ("a b", 12, 15, 1, 13)
    assert a.quote_char == '"'
    assert (a.comments, a.used_variables, a.fill_data_pattern) == ([], [], None)


@pytest.mark.parametrize("source,kind", [
    ("<div hidden></div>", Kind.Static),
    ("<div d-empty></div>", Kind.Expression),
    ("<div #d-ignore></div>", Kind.Meta),
])
def test_bare_attributes(source, kind):
    # A bare d-empty must follow a d-for; the attribute read is the last node's.
    t = tp.parse_template("<p d-for='x in xs'></p>" + source)
    a = inner(t.elements[-1]).start_tag.attrs[0]
    assert (a.value, a.inner_value, a.quote_char, a.kind) == (None, None, None, kind)
    assert (a.used_variables, a.comments) == ([], [])


def test_unquoted_directive_value():
    a = first_attr("<div d-title=user.name></div>")
    assert a.kind == Kind.Expression and a.quote_char is None
    assert a.value == a.inner_value
    assert [tok(v) for v in a.used_variables] == [("user", 13, 17, 1, 14)]


def test_prefixed_names_and_braces_stay_static():
    node = first_node("<d-card @d-click='go()' :d-x=y $d-z=w title='{{ a }}'></d-card>")
    assert [a.kind for a in node.start_tag.attrs] == [Kind.Static] * 4
    a = first_attr("<div d-title='{{ a }}'></div>")
    assert a.kind == Kind.Expression and names(a.used_variables) == ["a"]


def test_expression_comments_are_shifted():
    a = first_attr("<div\n  d-x='a  # note\n'></div>")
    assert [tok(v) for v in a.used_variables] == [("a", 12, 13, 2, 8)]
    assert [(tok(c.token), tok(c.value)) for c in a.comments] == [
        (("# note", 15, 21, 2, 11), (" note", 16, 21, 2, 12))]


def test_duplicate_keys_are_kept():
    # Only d-bind may repeat on one tag.
    source = "<div d-bind=a d-bind=b></div>"
    assert [a.key.content for a in first_node(source).start_tag.attrs] == ["d-bind", "d-bind"]


def test_empty_quoted_value_tokens():
    # A value that holds no expression on a "d-" key is refused
    # (test_parse_template_empty_expressions.py).
    a = first_attr("<div title=''></div>")
    assert tok(a.value) == ("''", 11, 13, 1, 12)
    assert tok(a.inner_value) == ("", 12, 12, 1, 13)


@pytest.mark.parametrize("source,message,start,end", [
    ("<div d-else='x'></div>",
     "'d-else' takes no value. Write it as a bare control-flow marker.", 5, 15),
    ("<div d-empty=''></div>",
     "'d-empty' takes no value. Write it as a bare control-flow marker.", 5, 15),
    ("<li #d-key></li>",
     "'#d-key' must have an expression value whose result is the node's key, "
     "e.g. #d-key=\"item.id\".", 4, 10),
    ("<li #d-key='  '></li>",
     "'#d-key' must have an expression value whose result is the node's key, "
     "e.g. #d-key=\"item.id\".", 4, 15),
    ("<li #d-ignore=''></li>",
     "'#d-ignore' takes no value. Write the bare marker ('#d-ignore') to opt the element subtree "
     "or component range out of morphing.", 4, 16),
    ("<li #d-other=1></li>",
     "Unknown '#d-*' attribute '#d-other'. The '#d-*' channel is reserved for framework metadata "
     "about the node, and has exactly two members: '#d-key' and '#d-ignore'.", 4, 12),
    ("<div d-if='<b>x</b>'></div>",
     "'d-if' condition must be an expression; template values are not allowed.", 5, 20),
    ("<div d-elif='<></>'></div>",
     "'d-elif' condition must be an expression; template values are not allowed.", 5, 19),
    ("<li d-for='<br>'></li>",
     "'d-for' must contain a for-loop clause expression; template values are not allowed.", 4, 16),
    ("<div d-x='a +'></div>",
     "Failed to parse expression: Parse error: Expected an expression at byte range 3..3", 10, 13),
])
def test_attribute_failures(source, message, start, end):
    got = failure(source)
    if message.startswith("Failed to parse expression: "):
        assert got[0].startswith("Failed to parse expression: Parse error: ")
        assert got[1:] == (start, end)
    else:
        assert got == (message, start, end)


def test_meta_key_expression():
    a = first_attr("<li #d-key='item.id'></li>")
    assert a.kind == Kind.Meta and names(a.used_variables) == ["item"]


# --- template values -------------------------------------------------------------------

def value_kind(value):
    """The kind of a d- attribute with this value; "expression error" when the
    value went to the expression language and failed there."""
    try:
        return first_attr(f"<div d-x='{value}'></div>").kind
    except SyntaxError as err:
        assert "Failed to parse expression: " in str(err)
        return "expression error"


@pytest.mark.parametrize("value,kind", [
    ("<>text</>", Kind.Template),
    ("  <>{{ a }}</>  ", Kind.Template),
    ("<></>", Kind.Template),
    ("<b>bold</b>", Kind.Template),       # ends with an end tag
    ("<b>bold", "expression error"),      # a start tag followed by text: an expression
    ("<BR>", Kind.Template),              # a lone void start tag, any case
    ("<img/>", Kind.Template),
    ("<script>x</script>", Kind.Template),
    ("< b", "expression error"),
    ("<1", "expression error"),
    ("a < b", Kind.Expression),
])
def test_template_value_detection(value, kind):
    assert value_kind(value) == kind


def test_fragment_value_has_absolute_positions():
    source = "<p>\n  <d-card d-head='  <>\n{{ title }}{# c #}</>  '></d-card></p>"
    t = parse_template(source)
    a = inner(inner(t.elements[0]).body.elements[1]).start_tag.attrs[0]
    assert a.kind == Kind.Template
    offset = source.index("{{ title")
    assert [tok(v) for v in a.used_variables] == [("title", offset + 3, offset + 8, 3, 4)]
    assert [tok(c.token) for c in a.comments] == [("{# c #}", offset + 11, offset + 18, 3, 12)]
    assert names(t.used_variables) == ["title"]
    assert [c.value.content for c in t.comments] == [" c "]


def test_nested_template_on_a_later_line_keeps_columns():
    # The value starts on line 3 at column 10; the nested template's first
    # line is shifted by that column, its later lines are not.
    source = "\n\n<d-a d-x='<>{{ a }}\n  {{ b }}</>'></d-a>"
    a = inner(parse_template(source).elements[1]).start_tag.attrs[0]
    assert [tok(v)[3:] for v in a.used_variables] == [(3, 16), (4, 6)]


def test_nested_template_errors_are_absolute():
    source = "<p>\n<d-a d-x='<><b></i></>'></d-a></p>"
    start = source.index("</i>")
    assert failure(source) == (
        "Mismatched tags: expected closing tag '</b>', found '</i>'", start, start + 4)
    source = "<d-a d-x='<><b {{ </>'></d-a>"
    message, _, _ = failure(source)
    assert message.startswith("Failed to parse template: ")


def test_empty_fragment():
    a = first_attr("<d-a d-x='<></>'></d-a>")
    assert (a.kind, a.used_variables, a.comments) == (Kind.Template, [], [])


def test_template_value_variables_and_definitions():
    # Loop variables defined inside an attribute template must not shadow the
    # outer template's reads.
    ok = parse_template("<d-a d-x='<><d-for each=\"i in xs\">{{ i }}</d-for></>'></d-a>")
    assert names(ok.used_variables) == ["xs"]
    message, start, end = failure(
        "{{ i }}<d-a d-x='<><d-for each=\"i in xs\">{{ i }}</d-for></>'></d-a>")
    assert message == ("Cannot define variable 'i' in nested template attribute - variable name "
                       "is already taken. Variable shadowing is not allowed, use a different "
                       "name.")
    assert (start, end) == (32, 33)
    source = "<d-for each='i in xs'><d-a d-x='<><d-for each=\"i in ys\"></d-for></>'></d-a></d-for>"
    message, start, end = failure(source)
    assert message == ("Cannot define variable 'i' in nested template attribute - variable name "
                       "is already taken. Variable shadowing is not allowed, use a different "
                       "name.")
    assert (start, end) == (source.index('i in ys'), source.index('i in ys') + 1)
