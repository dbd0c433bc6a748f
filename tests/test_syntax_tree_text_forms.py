"""repr() of the template syntax tree classes: call forms, record forms, escapes."""
import pytest

from dravo_core import _native

tp = _native.template_parser
Token = tp.Token


def tok(content, start, line=1, col=None):
    end = start + len(content.encode())
    return Token(content, start, end, (line, start + 1 if col is None else col))


def test_expr_call_form_is_byte_exact():
    name = Token("name", 3, 7, (1, 4))
    expr = tp.Expr(Token("{{ name }}", 0, 10, (1, 1)), name, [name], [])
    expected = (
        'Expr(token=Token { content: "{{ name }}", start_index: 0, end_index: 10, line_col: (1, 1) }, '
        'value=Token { content: "name", start_index: 3, end_index: 7, line_col: (1, 4) }, '
        'used_variables=[Token { content: "name", start_index: 3, end_index: 7, line_col: (1, 4) }], '
        "comments=[])"
    )
    assert repr(expr) == expected
    assert len(repr(expr)) == 278
    assert str(expr) == expected
    assert repr(name) == "Token(content='name', start_index=3, end_index=7, line_col=(1, 4))"


def test_comment_call_form():
    comment = tp.Comment(Token("{# hi #}", 0, 8, (1, 1)), Token(" hi ", 2, 6, (1, 3)))
    assert repr(comment) == (
        'Comment(token=Token { content: "{# hi #}", start_index: 0, end_index: 8, line_col: (1, 1) }, '
        'value=Token { content: " hi ", start_index: 2, end_index: 6, line_col: (1, 3) })'
    )
    assert repr(comment.value) == "Token(content=' hi ', start_index=2, end_index=6, line_col=(1, 3))"


def class_box_attr(**overrides):
    fields = dict(
        token=Token('class="box"', 5, 16, (1, 6)),
        key=Token("class", 5, 10, (1, 6)),
        value=Token('"box"', 11, 16, (1, 12)),
        inner_value=Token("box", 12, 15, (1, 13)),
        quote_char='"',
        kind=tp.HtmlAttrKind.Static,
        comments=[],
        used_variables=[],
    )
    fields.update(overrides)
    return tp.HtmlAttr(**fields)


def test_html_attr_call_form():
    assert repr(class_box_attr()) == (
        'HtmlAttr(token=Token { content: "class=\\"box\\"", start_index: 5, end_index: 16, line_col: (1, 6) }, '
        'key=Token { content: "class", start_index: 5, end_index: 10, line_col: (1, 6) }, '
        'value=Some(Token { content: "\\"box\\"", start_index: 11, end_index: 16, line_col: (1, 12) }), '
        'inner_value=Some(Token { content: "box", start_index: 12, end_index: 15, line_col: (1, 13) }), '
        "quote_char=Some('\"'), kind=Static, comments=[], used_variables=[], fill_data_pattern=None)"
    )
    single = class_box_attr(quote_char="'", kind=tp.HtmlAttrKind.Template)
    assert "quote_char=Some('\\''), kind=Template," in repr(single)


def test_fill_data_call_forms():
    row = Token("row", 23, 26, (1, 24))
    pattern = tp.FillDataPattern(row, row, [], None)
    assert repr(pattern) == (
        'FillDataPattern(token=Token { content: "row", start_index: 23, end_index: 26, line_col: (1, 24) }, '
        'whole=Some(Token { content: "row", start_index: 23, end_index: 26, line_col: (1, 24) }), '
        "fields=[], rest=None)"
    )
    field = tp.FillDataField(Token("b", 28, 29, (1, 29)), Token("c", 33, 34, (1, 34)))
    assert repr(field) == (
        'FillDataField(source=Token { content: "b", start_index: 28, end_index: 29, line_col: (1, 29) }, '
        'target=Token { content: "c", start_index: 33, end_index: 34, line_col: (1, 34) })'
    )
    destructure = tp.FillDataPattern(row, None, [field], Token("r", 38, 39, (1, 39)))
    assert repr(destructure).endswith(
        'fields=[FillDataField { source: Token { content: "b", start_index: 28, end_index: 29, '
        'line_col: (1, 29) }, target: Token { content: "c", start_index: 33, end_index: 34, '
        'line_col: (1, 34) } }], rest=Some(Token { content: "r", start_index: 38, end_index: 39, '
        "line_col: (1, 39) }))"
    )
    attr = class_box_attr(fill_data_pattern=destructure)
    assert "fill_data_pattern=Some(FillDataPattern { token: Token { content: \"row\"" in repr(attr)


IMG_START = (
    'HtmlStartTag { token: Token { content: "<img/>", start_index: 0, end_index: 6, line_col: (1, 1) }, '
    'name: Token { content: "img", start_index: 1, end_index: 4, line_col: (1, 2) }, attrs: [], '
    "is_self_closing: true, comments: [] }"
)


def img_tag():
    return tp.HtmlStartTag(Token("<img/>", 0, 6, (1, 1)), Token("img", 1, 4, (1, 2)), [], True, [])


def div_node(contains_fills=False):
    start = tp.HtmlStartTag(Token("<div>", 0, 5, (1, 1)), Token("div", 1, 4, (1, 2)), [], False, [])
    end = tp.HtmlEndTag(Token("</div>", 8, 14, (1, 9)), Token("div", 10, 13, (1, 11)), [])
    body = tp.Template([tp.TemplateElement.Text(tp.Text(Token("...", 5, 8, (1, 6))))], [], [], [])
    return tp.Node.WithBody(start, end, body, [], [], [], contains_fills)


def test_tag_call_forms():
    assert repr(img_tag()) == (
        'HtmlStartTag(token=Token { content: "<img/>", start_index: 0, end_index: 6, line_col: (1, 1) }, '
        'name=Token { content: "img", start_index: 1, end_index: 4, line_col: (1, 2) }, attrs=[], '
        "is_self_closing=true, comments=[])"
    )
    assert repr(div_node().end_tag) == (
        'HtmlEndTag(token=Token { content: "</div>", start_index: 8, end_index: 14, line_col: (1, 9) }, '
        'name=Token { content: "div", start_index: 10, end_index: 13, line_col: (1, 11) }, comments=[])'
    )
    assert "is_self_closing=false" in repr(div_node().start_tag)


def test_node_call_forms():
    img = tp.Node.SelfClosing(img_tag(), [], [], [], False)
    assert repr(img) == (
        f"Node::SelfClosing(start_tag={IMG_START}, used_variables=[], introduced_variables=[], comments=[])"
    )
    assert repr(div_node()) == (
        "Node::WithBody(start_tag=HtmlStartTag { token: Token { content: \"<div>\", start_index: 0, "
        'end_index: 5, line_col: (1, 1) }, name: Token { content: "div", start_index: 1, end_index: 4, '
        "line_col: (1, 2) }, attrs: [], is_self_closing: false, comments: [] }, "
        'end_tag=HtmlEndTag { token: Token { content: "</div>", start_index: 8, end_index: 14, '
        'line_col: (1, 9) }, name: Token { content: "div", start_index: 10, end_index: 13, '
        "line_col: (1, 11) }, comments: [] }, "
        'body=Template { elements: [Text(Text { token: Token { content: "...", start_index: 5, '
        "end_index: 8, line_col: (1, 6) } })], comments: [], used_variables: [], slots: [] }, "
        "used_variables=[], introduced_variables=[], comments=[])"
    )


def test_contains_fills_shows_only_in_record_form():
    assert repr(div_node(True)) == repr(div_node(False))
    element = tp.TemplateElement.Node(div_node(True))
    assert repr(element).startswith("TemplateElement::Node(WithBody { start_tag: HtmlStartTag {")
    assert repr(element).endswith("comments: [], contains_fills: true })")
    img = tp.TemplateElement.Node(tp.Node.SelfClosing(img_tag(), [], [], [], False))
    assert repr(img) == (
        f"TemplateElement::Node(SelfClosing {{ start_tag: {IMG_START}, used_variables: [], "
        "introduced_variables: [], comments: [], contains_fills: false })"
    )


def test_text_element_and_template_call_forms():
    text = tp.Text(Token("Hi", 0, 2, (1, 1)))
    assert repr(text) == 'Text(token=Token { content: "Hi", start_index: 0, end_index: 2, line_col: (1, 1) })'
    element = tp.TemplateElement.Text(text)
    assert repr(element) == (
        'TemplateElement::Text(Text { token: Token { content: "Hi", start_index: 0, end_index: 2, '
        "line_col: (1, 1) } })"
    )
    name = Token("x", 0, 1, (1, 1))
    expr = tp.TemplateElement.Expr(tp.Expr(name, name, [], []))
    assert repr(expr).startswith("TemplateElement::Expr(Expr { token: Token {")
    slot = tp.StaticNamedSlot(Token("a", 0, 1, (1, 1)), True)
    comment = tp.Comment(name, name)
    template = tp.Template([element, expr], [comment], [name], [slot])
    assert repr(template) == (
        'Template(elements=[Text(Text { token: Token { content: "Hi", start_index: 0, end_index: 2, '
        'line_col: (1, 1) } }), Expr(Expr { token: Token { content: "x", start_index: 0, end_index: 1, '
        'line_col: (1, 1) }, value: Token { content: "x", start_index: 0, end_index: 1, line_col: (1, 1) }, '
        "used_variables: [], comments: [] })], "
        'used_variables=[Token { content: "x", start_index: 0, end_index: 1, line_col: (1, 1) }], '
        'slots=[StaticNamedSlot { token: Token { content: "a", start_index: 0, end_index: 1, '
        "line_col: (1, 1) }, required: Some(true) }])"
    )
    assert repr(tp.Template([], [], [], [])) == "Template(elements=[], used_variables=[], slots=[])"
    assert repr(slot) == (
        'StaticNamedSlot(token=Token { content: "a", start_index: 0, end_index: 1, line_col: (1, 1) }, '
        "required=Some(true))"
    )
    assert repr(tp.StaticNamedSlot(name, None)).endswith("required=None)")
    assert repr(tp.StaticNamedSlot(name, False)).endswith("required=Some(false))")


def test_tag_rules_text_form():
    assert repr(tp.TagRules()) == (
        "TagRules(allowed_attrs=None, required_attrs=[], allowed_slots=None, required_slots=[], "
        "slot_data_fields={})"
    )
    rules = tp.TagRules([], [["id", "d-id"]], ["default"], ["a\"b"], {"b": ["x"], "a": []})
    assert repr(rules) == (
        'TagRules(allowed_attrs=Some([]), required_attrs=[["id", "d-id"]], '
        'allowed_slots=Some(["default"]), required_slots=["a\\"b"], '
        'slot_data_fields={"a": [], "b": ["x"]})'
    )
    assert str(rules) == repr(rules)


ESCAPES = [
    ("plain ~ text", "plain ~ text"),
    ("a\0b", "a\\0b"),
    ("\t\n\r\\", "\\t\\n\\r\\\\"),
    ('say "hi", it\'s', "say \\\"hi\\\", it's"),
    ("\x1b\x7f", "\\u{1b}\\u{7f}"),
    ("\u00a0\u00ad\u200b\u2028\u2029\u3000\ufeff", "\\u{a0}\\u{ad}\\u{200b}\\u{2028}\\u{2029}\\u{3000}\\u{feff}"),
    ("\ue000\U000f0000", "\\u{e000}\\u{f0000}"),
    ("\U000e0001", "\\u{e0001}"),
    ("caf\u00e9 \u4e2d\u6587 \U0001f600", "caf\u00e9 \u4e2d\u6587 \U0001f600"),
    ("e\u0301", "e\\u{301}"),
    ("\u2764\ufe0f", "\u2764\\u{fe0f}"),
    ("\u0378", "\\u{378}"),  # Unassigned.
    # Unicode 17.0 rather than the older data of the platform: U+0CC0 is
    # Grapheme_Extend since Unicode 16, U+088F was assigned in 17.0.
    ("\u0cc0", "\\u{cc0}"),
    ("\u088f", "\u088f"),
]


@pytest.mark.parametrize("text,escaped", ESCAPES)
def test_record_form_escapes_text(text, escaped):
    token = Token(text, 0, 1, (1, 1))
    assert repr(tp.Text(token)) == (
        f'Text(token=Token {{ content: "{escaped}", start_index: 0, end_index: 1, line_col: (1, 1) }})'
    )
    # The call form of a Token writes its content raw.
    assert repr(token) == f"Token(content='{text}', start_index=0, end_index=1, line_col=(1, 1))"


@pytest.mark.parametrize(
    "char,escaped",
    [('"', '"'), ("'", "\\'"), ("\n", "\\n"), ("\\", "\\\\"), ("\u0301", "\\u{301}"), ("\u00e9", "\u00e9")],
)
def test_record_form_escapes_single_characters(char, escaped):
    assert f"quote_char=Some('{escaped}')," in repr(class_box_attr(quote_char=char))


def test_deep_trees_print_compare_and_release():
    node = tp.Node.SelfClosing(img_tag(), [], [], [], False)
    element = tp.TemplateElement.Node(node)
    depth = 1000
    end = tp.HtmlEndTag(Token("</d>", 0, 4, (1, 1)), Token("d", 2, 3, (1, 3)), [])
    start = tp.HtmlStartTag(Token("<d>", 0, 3, (1, 1)), Token("d", 1, 2, (1, 2)), [], False, [])
    for _ in range(depth):
        body = tp.Template([element], [], [], [])
        element = tp.TemplateElement.Node(tp.Node.WithBody(start, end, body, [], [], [], False))
    template = tp.Template([element], [], [], [])
    text = repr(template)
    assert text.count("WithBody {") == depth
    assert text.endswith("contains_fills: false })], used_variables=[], slots=[])")
    assert template == tp.Template(template.elements, [], [], [])
    del template, element
