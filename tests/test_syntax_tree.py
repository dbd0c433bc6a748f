"""The template syntax tree classes: construction, attributes, equality, unions."""
import operator

import pytest

from dravo_core import _native

tp = _native.template_parser
Token = tp.Token
Kind = tp.HtmlAttrKind


def tok(content="x", start=0, line=1, col=1):
    return Token(content, start, start + len(content.encode()), (line, col))


def attr(**overrides):
    fields = dict(token=tok('a="b"'), key=tok("a"), value=tok('"b"', 2), inner_value=tok("b", 3),
                  quote_char='"', kind=Kind.Static, comments=[], used_variables=[])
    fields.update(overrides)
    return tp.HtmlAttr(**fields)


def start_tag(name="div", self_closing=False, attrs=()):
    return tp.HtmlStartTag(tok(f"<{name}>"), tok(name, 1), list(attrs), self_closing, [])


def end_tag(name="div"):
    return tp.HtmlEndTag(tok(f"</{name}>", 10), tok(name, 12), [])


def empty_template():
    return tp.Template([], [], [], [])


def with_body(name="div", body=None, contains_fills=False):
    return tp.Node.WithBody(start_tag(name), end_tag(name), body or empty_template(), [tok("v")], [],
                            [], contains_fills)


# --- class objects -------------------------------------------------------------------

VALUE_CLASSES = ["Token", "Comment", "Text", "Expr", "HtmlAttr", "HtmlAttrKind", "FillDataField",
                 "FillDataPattern", "HtmlStartTag", "HtmlEndTag", "StaticNamedSlot", "Template"]


def test_class_objects():
    assert Token.__module__ == "builtins"
    assert Token.__qualname__ == "Token"
    assert Token.__text_signature__ == "(content, start_index, end_index, line_col)"
    assert tp.HtmlAttr.__text_signature__ == (
        "(token, key, value, inner_value, quote_char, kind, comments, used_variables, "
        "fill_data_pattern=None)")
    assert tp.TemplateElement.Expr.__doc__ == ""
    assert tp.TemplateElement.Expr.__text_signature__ == "(_0)"
    assert tp.ParseDiagnostic.__text_signature__ is None
    assert tp.ParseDiagnostic.__doc__.startswith("Machine-readable details for one template parse failure.")
    assert Token.content.__doc__ == "String content of the token"
    assert tp.StaticNamedSlot.required.__doc__.splitlines()[0] == "Whether this slot is required"
    assert tp.TagRules.slot_data_fields.__doc__.splitlines()[-1] == (
        "  belong to the effective statically named slot's list.")
    assert tp.Node.name.__doc__ == "Get the name of the node"
    for name in VALUE_CLASSES:
        assert getattr(tp, name).__hash__ is None, name


@pytest.mark.parametrize("cls", [tp.ParseDiagnostic, tp.Node, tp.TemplateElement, tp.HtmlAttrKind])
def test_classes_without_constructor(cls):
    with pytest.raises(TypeError):
        cls()


def test_subclassing():
    with pytest.raises(TypeError):
        type("Sub", (Token,), {})
    with pytest.raises(TypeError):
        type("Sub", (tp.TemplateElement.Text,), {})
    sub_element = type("SubElement", (tp.TemplateElement,), {})
    sub_node = type("SubNode", (tp.Node,), {})
    # Accepted as bases, but such classes cannot make instances without a record.
    with pytest.raises(TypeError):
        sub_element()
    with pytest.raises(TypeError):
        sub_node()


def test_union_variant_classes():
    element_variants = {"Node": tp.TemplateElement.Node, "Expr": tp.TemplateElement.Expr,
                        "Text": tp.TemplateElement.Text}
    for name, cls in element_variants.items():
        assert cls.__name__ == f"TemplateElement_{name}"
        assert issubclass(cls, tp.TemplateElement)
        assert cls.__match_args__ == ("_0",)
    assert tp.Node.WithBody.__name__ == "Node_WithBody"
    assert tp.Node.SelfClosing.__name__ == "Node_SelfClosing"
    assert issubclass(tp.Node.WithBody, tp.Node) and issubclass(tp.Node.SelfClosing, tp.Node)
    assert tp.Node.WithBody.__match_args__ == ("start_tag", "end_tag", "body", "used_variables",
                                               "introduced_variables", "comments", "contains_fills")
    assert tp.Node.SelfClosing.__match_args__ == ("start_tag", "used_variables",
                                                  "introduced_variables", "comments", "contains_fills")
    assert not hasattr(tp, "TemplateElement_Expr")
    assert not hasattr(tp, "Node_WithBody")


def union_objects():
    img = tp.Node.SelfClosing(start_tag("img", True), [], [], [], False)
    return [with_body(), img, tp.TemplateElement.Node(with_body()),
            tp.TemplateElement.Expr(tp.Expr(tok(), tok(), [], [])),
            tp.TemplateElement.Text(tp.Text(tok("t")))]


UNION_CLASSES = [tp.Node, tp.Node.WithBody, tp.Node.SelfClosing, tp.TemplateElement,
                 tp.TemplateElement.Node, tp.TemplateElement.Expr, tp.TemplateElement.Text]


@pytest.mark.parametrize("index", range(len(union_objects())))
@pytest.mark.parametrize("target", UNION_CLASSES + [type("SubNode", (tp.Node,), {}),
                                                    type("SubElement", (tp.TemplateElement,), {}),
                                                    Token, tp.Text],
                         ids=lambda cls: cls.__name__)
def test_union_objects_keep_their_class(index, target):
    obj = union_objects()[index]
    cls = type(obj)
    if target is cls:
        return
    # An object's record holds the variant its class names, so neither the
    # attribute nor the descriptor behind it may move it to another class.
    with pytest.raises(TypeError):
        obj.__class__ = target
    with pytest.raises(TypeError):
        object.__dict__["__class__"].__set__(obj, target)
    assert type(obj) is cls
    for name in cls.__match_args__:
        getattr(obj, name)
    assert repr(obj)


def test_union_class_attributes_are_fixed():
    for union, name in [(tp.Node, "WithBody"), (tp.TemplateElement, "Text")]:
        variant = getattr(union, name)
        with pytest.raises(TypeError):
            setattr(union, name, tp.Node.SelfClosing)
        with pytest.raises(TypeError):
            delattr(union, name)
        assert getattr(union, name) is variant
    with pytest.raises(TypeError):
        tp.Node.WithBody.__match_args__ = ()


# --- construction and conversion errors ------------------------------------------------

CONVERSION_ERRORS = [
    (lambda: Token("a", 0), TypeError,
     "Token.__new__() missing 2 required positional arguments: 'end_index' and 'line_col'"),
    (lambda: Token("a", 0, 1, [1, 1]), TypeError,
     "argument 'line_col': 'list' object cannot be cast as 'tuple'"),
    (lambda: Token("a", 0, 1, (1, 2, 3)), ValueError,
     "expected tuple of length 2, but got tuple of length 3"),
    (lambda: Token(1, 0, 1, (1, 1)), TypeError, "argument 'content': 'int' object cannot be cast as 'str'"),
    (lambda: tp.Expr("x", tok(), [], []), TypeError, "argument 'token': 'str' object cannot be cast as 'Token'"),
    (lambda: tp.Expr(tok(), tok(), "ab", []), TypeError,
     "argument 'used_variables': Can't extract `str` to `Vec`"),
    (lambda: tp.Expr(tok(), tok(), (t for t in [tok()]), []), TypeError,
     "argument 'used_variables': 'generator' object cannot be cast as 'Sequence'"),
    (lambda: tp.Expr(tok(), tok(), [1], []), TypeError,
     "argument 'used_variables': 'int' object cannot be cast as 'Token'"),
    (lambda: tp.Expr(tok(), tok(), [tp.Comment(tok(), tok())], []), TypeError,
     "argument 'used_variables': 'Comment' object cannot be cast as 'Token'"),
    (lambda: tp.Expr(tok(), tok(), [], [tok()]), TypeError,
     "argument 'comments': 'Token' object cannot be cast as 'Comment'"),
    (lambda: tp.Expr(tok(), tok(), {"a": 1}, []), TypeError,
     "argument 'used_variables': 'dict' object cannot be cast as 'Sequence'"),
    (lambda: attr(quote_char=""), ValueError, "expected a string of length 1"),
    (lambda: attr(quote_char="ab"), ValueError, "expected a string of length 1"),
    (lambda: attr(quote_char="e\u0301"), ValueError, "expected a string of length 1"),
    (lambda: attr(quote_char=34), TypeError, "argument 'quote_char': 'int' object cannot be cast as 'str'"),
    (lambda: attr(kind=1), TypeError, "argument 'kind': 'int' object cannot be cast as 'HtmlAttrKind'"),
    (lambda: attr(comments="x"), TypeError, "argument 'comments': Can't extract `str` to `Vec`"),
    (lambda: attr(fill_data_pattern=tok()), TypeError,
     "argument 'fill_data_pattern': 'Token' object cannot be cast as 'FillDataPattern'"),
    (lambda: tp.HtmlAttr(tok(), tok(), None, None, None, Kind.Static, []), TypeError,
     "HtmlAttr.__new__() missing 1 required positional argument: 'used_variables'"),
    (lambda: tp.FillDataPattern(tok(), None, []), TypeError,
     "FillDataPattern.__new__() missing 1 required positional argument: 'rest'"),
    (lambda: tp.FillDataPattern(tok(), None, "ab", None), TypeError,
     "argument 'fields': Can't extract `str` to `Vec`"),
    (lambda: tp.FillDataPattern(tok(), None, [tok()], None), TypeError,
     "argument 'fields': 'Token' object cannot be cast as 'FillDataField'"),
    (lambda: tp.HtmlStartTag(tok(), tok(), [], 1, []), TypeError,
     "argument 'is_self_closing': 'int' object cannot be cast as 'bool'"),
    (lambda: tp.HtmlStartTag(tok(), tok(), "ab", True, []), TypeError,
     "argument 'attrs': Can't extract `str` to `Vec`"),
    (lambda: tp.HtmlStartTag(tok(), tok(), [tok()], True, []), TypeError,
     "argument 'attrs': 'Token' object cannot be cast as 'HtmlAttr'"),
    (lambda: tp.Node.WithBody(start_tag(), end_tag(), [], [], [], [], False), TypeError,
     "argument 'body': 'list' object cannot be cast as 'Template'"),
    (lambda: tp.Node.WithBody(start_tag(), end_tag(), empty_template(), [], [], None, False), TypeError,
     "argument 'comments': 'NoneType' object cannot be cast as 'Sequence'"),
    (lambda: tp.Node.SelfClosing(end_tag(), [], [], [], False), TypeError,
     "argument 'start_tag': 'HtmlEndTag' object cannot be cast as 'HtmlStartTag'"),
    (lambda: tp.TemplateElement.Text(tp.Expr(tok(), tok(), [], [])), TypeError,
     "argument '_0': 'Expr' object cannot be cast as 'Text'"),
    (lambda: tp.Template(None, [], [], []), TypeError,
     "argument 'elements': 'NoneType' object cannot be cast as 'Sequence'"),
    (lambda: tp.Template([], [], None, []), TypeError,
     "argument 'used_variables': 'NoneType' object cannot be cast as 'Sequence'"),
    (lambda: tp.Template("abc", [], [], []), TypeError, "argument 'elements': Can't extract `str` to `Vec`"),
    (lambda: tp.Template([tp.Comment(tok(), tok())], [], [], []), TypeError,
     "argument 'elements': 'Comment' object cannot be cast as 'TemplateElement'"),
    (lambda: tp.Template([], [], [], [tok()]), TypeError,
     "argument 'slots': 'Token' object cannot be cast as 'StaticNamedSlot'"),
    (lambda: tp.StaticNamedSlot(tok(), 1), TypeError,
     "argument 'required': 'int' object cannot be cast as 'bool'"),
    (lambda: tp.TagRules(allowed_attrs=["id"]), TypeError,
     "argument 'allowed_attrs': Can't extract `str` to `Vec`"),
    (lambda: tp.TagRules(None, None), TypeError,
     "argument 'required_attrs': 'NoneType' object cannot be cast as 'Sequence'"),
    (lambda: tp.TagRules(slot_data_fields=None), TypeError,
     "argument 'slot_data_fields': 'NoneType' object cannot be cast as 'dict'"),
    (lambda: tp.TagRules(slot_data_fields={1: []}), TypeError,
     "argument 'slot_data_fields': 'int' object cannot be cast as 'str'"),
    (lambda: tp.TagRules(slot_data_fields={"a": "xy"}), TypeError,
     "argument 'slot_data_fields': Can't extract `str` to `Vec`"),
    (lambda: tp.TagRules(required_slots=[1]), TypeError,
     "argument 'required_slots': 'int' object cannot be cast as 'str'"),
]


@pytest.mark.parametrize("make,error,message", CONVERSION_ERRORS)
def test_conversion_errors(make, error, message):
    with pytest.raises(error) as info:
        make()
    assert type(info.value) is error
    assert str(info.value) == message


def test_integer_conversions():
    with pytest.raises(OverflowError) as info:
        Token("a", -1, 1, (1, 1))
    assert "argument" not in str(info.value)
    with pytest.raises(OverflowError):
        Token("a", 2**64, 1, (1, 1))
    with pytest.raises(TypeError, match="^argument 'start_index': "):
        Token("a", 1.0, 1, (1, 1))
    assert Token("a", 0, 1, (True, 2)).line_col == (1, 2)
    # Nothing ties the positions together.
    odd = Token("abc", 9, 2, (0, 0))
    assert (odd.start_index, odd.end_index, odd.line_col) == (9, 2, (0, 0))
    assert Token(content="a", start_index=0, end_index=1, line_col=(1, 1)) == Token("a", 0, 1, (1, 1))


@pytest.mark.parametrize("value", [2**32 - 1, 2**32, 2**64 - 1])
def test_positions_of_any_size_are_kept(value):
    # Positions past 32 bits are rare enough to be stored apart; they read
    # back the same, alone and inside other records, after copies too.
    token = Token("ab", value, value, (value, 1))
    assert (token.start_index, token.end_index, token.line_col) == (value, value, (value, 1))
    assert repr(token) == f"Token(content='ab', start_index={value}, end_index={value}, line_col=({value}, 1))"
    element = tp.TemplateElement.Text(tp.Text(token))
    assert element[0].token == token
    kept = tp.Expr(token, Token("c", 0, 1, (1, 1)), [token], []).used_variables[0]
    assert kept == token and kept.content == "ab"


def test_lone_surrogates_are_refused():
    with pytest.raises(UnicodeEncodeError):
        Token("\ud800", 0, 1, (1, 1))
    with pytest.raises(UnicodeEncodeError):
        attr(quote_char="\ud800")


# --- attributes hand out fresh copies ------------------------------------------------

def test_attribute_reads_are_fresh_copies():
    name = tok("name", 3)
    expr = tp.Expr(tok("{{ name }}"), name, [name], [])
    assert expr.token is not expr.token and expr.token == expr.token
    first, second = expr.used_variables, expr.used_variables
    assert first == second and first is not second and first[0] is not second[0]
    first.append(tok())
    assert len(expr.used_variables) == 1
    with pytest.raises(AttributeError):
        expr.token = name
    with pytest.raises(AttributeError):
        del expr.value
    with pytest.raises(AttributeError):
        expr.extra = 1
    comment = tp.Comment(name, name)
    assert comment.token == comment.value and comment.token is not comment.value


def test_html_attr_fields():
    a = tp.HtmlAttr(tok(), tok(), None, None, None, Kind.Static, [], [])
    assert (a.value, a.inner_value, a.quote_char, a.fill_data_pattern) == (None, None, None, None)
    assert attr(quote_char="'").quote_char == "'"
    expression = attr(kind=Kind.Expression)
    assert expression.kind == Kind.Expression and expression.kind is not Kind.Expression
    pattern = tp.FillDataPattern(tok("row"), tok("row"), [], None)
    assert attr(fill_data_pattern=pattern).fill_data_pattern == pattern
    assert attr(comments=(tp.Comment(tok(), tok()),)).comments == [tp.Comment(tok(), tok())]


def test_html_attr_kind():
    assert [int(k) for k in (Kind.Static, Kind.Expression, Kind.Template, Kind.Meta)] == [0, 1, 2, 3]
    assert repr(Kind.Meta) == "HtmlAttrKind::Meta" and str(Kind.Meta) == "HtmlAttrKind::Meta"
    assert Kind.Static is Kind.Static
    assert (Kind.Static == 0) is False and (Kind.Static != 0) is True
    assert Kind.Static == Kind.Static and Kind.Static != Kind.Expression
    with pytest.raises(TypeError):
        Kind.Static < Kind.Meta
    with pytest.raises(TypeError):
        hash(Kind.Static)
    with pytest.raises(TypeError):
        {Kind.Static: 1}
    with pytest.raises(TypeError):
        operator.index(Kind.Meta)


def test_node_attributes():
    body = tp.Template([tp.TemplateElement.Text(tp.Text(tok("t")))], [], [], [])
    node = with_body("section", body, contains_fills=True)
    assert node.name == "section"
    assert node.body == body and node.body is not node.body
    assert node.contains_fills is True
    assert node.end_tag == end_tag("section")
    assert isinstance(node, tp.Node) and type(node) is tp.Node.WithBody
    img = tp.Node.SelfClosing(start_tag("img", True), [], [], [], False)
    assert img.name == "img" and repr(img).startswith("Node::SelfClosing(start_tag=HtmlStartTag {")
    with pytest.raises(AttributeError):
        img.end_tag
    with pytest.raises(AttributeError):
        img.body


def test_template_element_indexing():
    text = tp.Text(tok("t"))
    element = tp.TemplateElement.Text(text)
    assert type(element) is tp.TemplateElement.Text
    assert len(element) == 1
    assert element[0] == text and element._0 == text
    assert element[0] is not element[0]
    with pytest.raises(IndexError, match="^tuple index out of range$"):
        element[1]
    with pytest.raises(OverflowError):
        element[-1]
    with pytest.raises(TypeError, match="^argument 'idx': "):
        element["0"]
    with pytest.raises(TypeError):
        iter(element)
    expr = tp.Expr(tok(), tok(), [], [])
    assert tp.TemplateElement.Expr(_0=expr)._0 == expr
    assert type(tp.TemplateElement.Node(with_body())._0) is tp.Node.WithBody
    img = tp.Node.SelfClosing(start_tag("img", True), [], [], [], False)
    assert type(tp.TemplateElement.Node(img)[0]) is tp.Node.SelfClosing


def test_tag_rules():
    rules = tp.TagRules()
    assert (rules.allowed_attrs, rules.required_attrs, rules.allowed_slots, rules.required_slots,
            rules.slot_data_fields) == (None, [], None, [], {})
    assert tp.TagRules(allowed_attrs=[]).allowed_attrs == []
    assert tp.TagRules(required_attrs=(("id", "d-id"),)).required_attrs == [["id", "d-id"]]
    fields = tp.TagRules(slot_data_fields={"b": ["x"], "a": []}).slot_data_fields
    assert list(fields.items()) == [("a", []), ("b", ["x"])]
    positional = tp.TagRules([["name", "d-name"], ["data"]], [["name", "d-name", "d-bind"]],
                             ["default"], [], {"default": ["items"]})
    assert positional.allowed_slots == ["default"]
    assert positional.allowed_slots is not positional.allowed_slots
    positional.slot_data_fields["default"].append("more")
    assert positional.slot_data_fields == {"default": ["items"]}
    assert tp.TagRules() != tp.TagRules() and rules == rules
    assert isinstance(hash(rules), int)


# --- equality -------------------------------------------------------------------

def test_value_equality_rules():
    a, b = tok("a", 0, 1, 1), tok("a", 0, 1, 1)
    assert a == b and not (a != b)
    assert a != tok("a", 0, 1, 2)
    assert (a == 5) is False and (a != 5) is True
    with pytest.raises(TypeError):
        a < a
    with pytest.raises(TypeError):
        hash(a)
    # Same fields, different classes: never equal.
    assert tp.FillDataField(a, b) == tp.FillDataField(a, b)
    assert tp.FillDataField(a, b) != tp.Comment(a, b)
    assert start_tag() != tp.HtmlEndTag(start_tag().token, start_tag().name, [])


def test_inequality_negates_python_equality():
    class Weird:
        def __eq__(self, other):
            raise RuntimeError("boom")

    with pytest.raises(RuntimeError, match="boom"):
        tok() != Weird()


def test_field_by_field_equality():
    x, y = tok("x"), tok("y", 2)
    assert tp.Expr(tok(), tok(), [x, y], []) != tp.Expr(tok(), tok(), [y, x], [])
    assert tp.Expr(tok(), tok(), [], (tp.Comment(x, y),)) == tp.Expr(tok(), tok(), [], [tp.Comment(x, y)])
    assert attr(quote_char='"') != attr(quote_char="'")
    assert start_tag(self_closing=True) != start_tag(self_closing=False)
    assert start_tag(attrs=[attr()]) != start_tag(attrs=[attr(quote_char="'")])
    field_a, field_b = tp.FillDataField(x, x), tp.FillDataField(y, y)
    assert tp.FillDataPattern(x, None, [field_a, field_b], None) != tp.FillDataPattern(
        x, None, [field_b, field_a], None)
    assert tp.FillDataPattern(x, x, [], None) != tp.FillDataPattern(x, None, [], None)
    assert tp.StaticNamedSlot(x, None) != tp.StaticNamedSlot(x, False)
    assert tp.StaticNamedSlot(x, True) == tp.StaticNamedSlot(x, True)


def test_unions_compare_by_identity_templates_by_value():
    node_a, node_b = with_body(), with_body()
    assert node_a != node_b and node_a == node_a
    element_a, element_b = tp.TemplateElement.Node(node_a), tp.TemplateElement.Node(node_b)
    assert element_a != element_b
    assert isinstance(hash(element_a), int) and isinstance(hash(node_a), int)
    assert tp.Template([element_a], [], [], []) == tp.Template([element_b], [], [], [])
    fills = tp.TemplateElement.Node(with_body(contains_fills=True))
    assert tp.Template([element_a], [], [], []) != tp.Template([fills], [], [], [])


def test_template_equality_and_round_trip():
    comment = tp.Comment(tok("{##}"), tok("", 2))
    element = tp.TemplateElement.Text(tp.Text(tok("t")))
    template = tp.Template([element], [comment], [tok("v")], [tp.StaticNamedSlot(tok("s"), True)])
    assert template == tp.Template(template.elements, template.comments, template.used_variables,
                                   template.slots)
    assert template.elements != template.elements  # Elements compare by identity.
    other = tp.Template([element], [], [tok("v")], [tp.StaticNamedSlot(tok("s"), True)])
    assert repr(template) == repr(other) and template != other
    assert tp.Template([], None, [], None) == empty_template()
    assert tp.Template([], None, [], None).comments == []
    nested = tp.Template([tp.TemplateElement.Node(with_body(body=template))], [], [], [])
    changed = tp.Template([tp.TemplateElement.Node(with_body(body=other))], [], [], [])
    assert nested != changed
    assert nested == tp.Template(nested.elements, [], [], [])


# --- match statements --------------------------------------------------------------

def describe(element):
    match element:
        case tp.TemplateElement.Node(tp.Node.WithBody(start, end, body)):
            return ("with body", start.name.content, end.name.content, len(body.elements))
        case tp.TemplateElement.Node(tp.Node.SelfClosing(start)):
            return ("self closing", start.name.content)
        case tp.TemplateElement.Expr(expr):
            return ("expr", expr.value.content)
        case tp.TemplateElement.Text(text):
            return ("text", text.token.content)


def test_match_statements_select_one_case():
    elements = [
        tp.TemplateElement.Node(with_body("ul")),
        tp.TemplateElement.Node(tp.Node.SelfClosing(start_tag("br"), [], [], [], False)),
        tp.TemplateElement.Expr(tp.Expr(tok("{{ v }}"), tok("v", 3), [], [])),
        tp.TemplateElement.Text(tp.Text(tok("hello"))),
    ]
    assert [describe(e) for e in tp.Template(elements, [], [], []).elements] == [
        ("with body", "ul", "ul", 0), ("self closing", "br"), ("expr", "v"), ("text", "hello")]


# --- conversion of unusual arguments ------------------------------------------------

class LyingLength:
    """A sequence whose len() does not match what iteration yields."""

    def __init__(self, items, length):
        self.items, self.length = items, length

    def __len__(self):
        if isinstance(self.length, Exception):
            raise self.length
        return self.length

    def __getitem__(self, index):
        return self.items[index]


@pytest.mark.parametrize("length", [2**62, 2**63 - 1, 2**64, 0, 1, ValueError("no len")])
def test_length_is_only_a_hint(length):
    items = LyingLength([tok("a"), tok("b")], length)
    expr = tp.Expr(tok(), tok(), items, [])
    assert [t.content for t in expr.used_variables] == ["a", "b"]


def test_iteration_errors_propagate():
    class Broken:
        def __len__(self):
            return 1

        def __getitem__(self, index):
            raise KeyError("broken")

    with pytest.raises(KeyError):
        tp.Expr(tok(), tok(), Broken(), [])


def test_sequence_kinds():
    assert tp.TagRules(required_slots=range(0)).required_slots == []
    assert tp.Template((), (), (), ()) == empty_template()


class Mutating(list):
    """A list value whose iteration changes the dict it came from."""

    def __init__(self, target, change):
        super().__init__(["x"])
        self.target, self.change = target, change

    def __iter__(self):
        self.change(self.target)
        return super().__iter__()


def test_slot_data_fields_changed_during_conversion():
    grow = {}
    grow["a"] = Mutating(grow, lambda d: d.setdefault("z", []))
    with pytest.raises(RuntimeError, match="^dictionary changed size during iteration$"):
        tp.TagRules(slot_data_fields=grow)

    swap = {}
    swap["a"] = Mutating(swap, lambda d: (d.pop("a", None), d.setdefault("c", [])))
    swap["b"] = []
    with pytest.raises(RuntimeError, match="^dictionary keys changed during iteration$"):
        tp.TagRules(slot_data_fields=swap)

    class Subclass(dict):
        def items(self):
            raise AssertionError("read through the C API")

    assert tp.TagRules(slot_data_fields=Subclass(b=["y"], a=[])).slot_data_fields == {"a": [], "b": ["y"]}
