"""compile_template: the generated source of hand-built trees, byte for byte, and its errors.

Trees are built with `Src`, which writes the template text piece by piece and gives every
token its true byte offsets, line and column in that text, as the parser would.
"""
import unicodedata

import pytest

from dravo_core import _native

tp = _native.template_parser
Token = tp.Token
Kind = tp.HtmlAttrKind
Element = tp.TemplateElement

HEAD = "def generate_template():\n    body = "
TAIL = "\n    return body\n"


def nfkc(name):
    return unicodedata.normalize("NFKC", name)


def A(key, value=None, quote="'", kind=None, used=(), fill=None):
    """An attribute to write: `key`, `key=value` (unquoted when quote is None) or bare."""
    return dict(key=key, value=value, quote=quote, kind=kind, used=list(used), fill=fill)


def default_kind(key, value):
    if key.startswith("#d-"):
        return Kind.Meta
    if not key.startswith("d-"):
        return Kind.Static
    if value is not None and value.strip().startswith("<"):
        return Kind.Template
    return Kind.Expression


class Src:
    """A template text under construction and the tokens of its pieces."""

    def __init__(self):
        self.source = ""

    def token_at(self, before, content):
        start = len(before.encode())
        line = before.count("\n") + 1
        column = len(before) - (before.rfind("\n") + 1) + 1
        return Token(content, start, start + len(content.encode()), (line, column))

    def write(self, content):
        token = self.token_at(self.source, content)
        self.source += content
        return token

    def names_in(self, before, value, names):
        """Tokens of `names`, each at its first occurrence in `value` (written after `before`)."""
        return [self.token_at(before + value[: value.index(n)], n) for n in names]

    # --- elements ---

    def text(self, content):
        return Element.Text(tp.Text(self.write(content)))

    def expr(self, code, used=()):
        before = self.source + "{{ "
        token = self.write("{{ " + code + "}}")
        value = self.token_at(before, code)
        return Element.Expr(tp.Expr(token, value, self.names_in(before, code, used), []))

    def attribute(self, before, spec):
        key, value, quote = spec["key"], spec["value"], spec["quote"] or ""
        piece = key if value is None else f"{key}={quote}{value}{quote}"
        value_tok = inner_tok = None
        used = []
        pattern = None
        if value is not None:
            value_before = before + key + "="
            value_tok = self.token_at(value_before, f"{quote}{value}{quote}")
            inner_tok = self.token_at(value_before + quote, value)
            used = self.names_in(value_before + quote, value, spec["used"])
            if spec["fill"] is not None:
                pattern = self.fill_pattern(value_before + quote, value, **spec["fill"])
        kind = spec["kind"] if spec["kind"] is not None else default_kind(key, value)
        attr = tp.HtmlAttr(self.token_at(before, piece), self.token_at(before, key), value_tok,
                           inner_tok, quote or None, kind, [], used, pattern)
        return piece, attr

    def fill_pattern(self, before, value, whole=None, fields=(), rest=None):
        def at(name):
            return self.names_in(before, value, [name])[0]
        return tp.FillDataPattern(self.token_at(before, value), at(whole) if whole else None,
                                  [tp.FillDataField(at(s), at(t)) for s, t in fields],
                                  at(rest) if rest else None)

    def start_tag(self, name, attrs, self_closing):
        buf = "<" + name
        name_tok = self.token_at(self.source + "<", name)
        records = []
        for spec in attrs:
            buf += " "
            piece, record = self.attribute(self.source + buf, spec)
            buf += piece
            records.append(record)
        buf += "/>" if self_closing else ">"
        return tp.HtmlStartTag(self.write(buf), name_tok, records, self_closing, [])

    def el(self, name, attrs=(), body=None, self_closing=None, introduced=(), contains_fills=False):
        """An element; `body` is a callable giving the body elements (written after the start
        tag), None for a self-closing element."""
        if self_closing is None:
            self_closing = body is None
        start = self.start_tag(name, attrs, self_closing)
        attr_used = [t for a in start.attrs for t in a.used_variables]
        introduced_toks = []
        for n in introduced:
            host = next(a for a in start.attrs if a.inner_value and n in a.inner_value.content)
            before = self.source.encode()[: host.inner_value.start_index].decode()
            introduced_toks += self.names_in(before, host.inner_value.content, [n])
        if body is None:
            used = drop_introduced(attr_used, introduced_toks)
            node = tp.Node.SelfClosing(start, used, introduced_toks, [], False)
            return Element.Node(node)
        content = self.template(*body())
        end_tok = self.write(f"</{name}>")
        end = tp.HtmlEndTag(end_tok, self.token_at(self.source[: -len(name) - 1], name), [])
        used = drop_introduced(content.used_variables + attr_used, introduced_toks)
        node = tp.Node.WithBody(start, end, content, used, introduced_toks, [], contains_fills)
        return Element.Node(node)

    def template(self, *elements):
        used = [t for e in elements if not isinstance(e, Element.Text) for t in e._0.used_variables]
        return tp.Template(list(elements), [], used, [])


def drop_introduced(tokens, introduced):
    names = {nfkc(t.content) for t in introduced}
    return [t for t in tokens if nfkc(t.content) not in names]


def compile_body(build):
    """Compiles the template that build(Src) returns and gives the list literal of its body."""
    src = Src()
    source = tp.compile_template(src.template(*build(src)))
    assert source.startswith(HEAD) and source.endswith(TAIL)
    return source[len(HEAD):-len(TAIL)]


# --- the generated function -------------------------------------------------------------------

def test_paragraph_with_expression_exactly():
    src = Src()
    tree = src.template(
        src.el("p", [A("class", "a")], lambda: [src.text("Hi "), src.expr("name ", ["name"])]))
    assert src.source == "<p class='a'>Hi {{ name }}</p>"
    assert tp.compile_template(tree) == (
        'def generate_template():\n'
        '    body = ["""<p class=\'a\'>Hi """, ExprNode(source, (16, 26,), """name """, ("name",)), '
        '"""</p>""",]\n'
        '    return body\n')


def test_empty_template_and_language_defaults():
    empty = tp.Template([], [], [], [])
    expected = "def generate_template():\n    body = []\n    return body\n"
    assert tp.compile_template(empty) == expected
    assert tp.compile_template(empty, None) == expected
    assert tp.compile_template(empty, "python") == expected
    assert tp.compile_template(template=empty, lang=None) == expected
    # Self-closing raw tags produce nothing.
    assert compile_body(lambda s: [s.el("d-raw"), s.el("d-raw")]) == "[]"


def test_signature_and_docstring():
    assert tp.compile_template.__text_signature__ == "(template, lang=None)"
    lines = tp.compile_template.__doc__.split("\n")
    assert lines[0] == "Compile a parsed Template AST into host-language source code."
    assert lines[-1] == "- ValueError: If compilation fails or an unknown language is specified."
    assert '- lang (str, optional): Target language. One of "python" (default),' in lines


# --- markup -----------------------------------------------------------------------------------

MARKUP_CASES = [
    ("void self-closing", lambda s: [s.el("br")], '["""<br/>""",]'),
    ("non-void self-closing", lambda s: [s.el("div")], '["""<div></div>""",]'),
    ("void in capitals", lambda s: [s.el("BR")], '["""<BR/>""",]'),
    ("void opening tag", lambda s: [s.el("input", self_closing=False)], '["""<input/>""",]'),
    ("static attributes as written",
     lambda s: [s.el("input", [A("disabled"), A("class", "x", quote=None)])],
     '["""<input disabled class=x />""",]'),
    ("empty quoted value is a bare key",
     lambda s: [s.el("p", [A("title", ""), A("class", "a b")], lambda: [])],
     '["""<p title class=\'a b\'></p>""",]'),
    ("text merged across elements",
     lambda s: [s.text("a"), s.el("p", body=lambda: [s.el("b", body=lambda: [s.text("x")])]),
                s.text("\n")],
     '["""a<p><b>x</b></p>\n""",]'),
    ("end tag repeats the start tag name",
     lambda s: [s.el("P", body=lambda: [s.text("x")])], '["""<P>x</P>""",]'),
    ("raw body keeps its text only",
     lambda s: [s.text("<"), s.el("d-raw", body=lambda: [s.text("a{{b}}"), s.expr("c"),
                                                       s.text("!")]), s.text(">")],
     '["""<a{{b}}!>""",]'),
    ("expression attribute",
     lambda s: [s.el("p", [A("d-title", "t", used=["t"])], lambda: [s.text("x")])],
     '["""<p""", ElementAttrsNode(source, (0, 15,), (ExprHtmlAttr(source, (3, 14,), '
     '"""d-title""", """t""", ("t",)),), ("t",)), """>x</p>""",]'),
    ("static attributes in a dynamic set",
     lambda s: [s.el("a", [A("class", "a b"), A("disabled"), A("d-x", "", quote='"'),
                           A("d-t", "<b>{{ y }}</b>", used=["y"])])],
     '["""<a""", ElementAttrsNode(source, (0, 53,), (StaticHtmlAttr(source, (3, 14,), '
     '"""class""", """a b""", ()), StaticHtmlAttr(source, (15, 23,), """disabled""", True, '
     '()), ExprHtmlAttr(source, (24, 30,), """d-x""", True, ()), TemplateHtmlAttr(source, '
     '(31, 51,), """d-t""", """<b>{{ y }}</b>""", ("y",)),), ("y",)), """></a>""",]'),
    ("fragment value and empty template value",
     lambda s: [s.el("i", [A("d-a", "  <>x</>  "), A("d-b", "", kind=Kind.Template)])],
     '["""<i""", ElementAttrsNode(source, (0, 28,), (TemplateHtmlAttr(source, (3, 19,), '
     '"""d-a""", """x""", ()), TemplateHtmlAttr(source, (20, 26,), """d-b""", """""", '
     '()),), ()), """></i>""",]'),
    ("client shorthand key",
     lambda s: [s.el("b", [A("class", "c"), A("@d-click", "go")])],
     '["""<b""", ElementAttrsNode(source, (0, 28,), (StaticHtmlAttr(source, (3, 12,), '
     '"""class""", """c""", ()), StaticHtmlAttr(source, (13, 26,), """@d-click""", '
     '"""go""", ()),), ()), """></b>""",]'),
    ("development data key in any case",
     lambda s: [s.el("b", [A("data-DEV-x", "1")])],
     '["""<b""", ElementAttrsNode(source, (0, 19,), (StaticHtmlAttr(source, (3, 17,), '
     '"""data-DEV-x""", """1""", ()),), ()), """></b>""",]'),
    ("element key and no-morph marker",
     lambda s: [s.el("li", [A("class", "c"), A("#d-key", "k.id", used=["k"]), A("#d-ignore")],
                     lambda: [])],
     '["""<li class=\'c\'""", ElementKeyNode(ExprHtmlAttr(source, (14, 27,), """#d-key""", '
     '"""k.id""", ("k",))), """ data-dravo-morph=\\"ignore\\"></li>""",]'),
    ("names deduplicated in NFKC form",
     lambda s: [s.el("b", [A("d-a", "x + ｘ", used=["x", "ｘ"]),
                           A("d-b", "y + x", used=["y", "x"])])],
     '["""<b""", ElementAttrsNode(source, (0, 30,), (ExprHtmlAttr(source, (3, 16,), '
     '"""d-a""", """x + ｘ""", ("x", "ｘ",)), ExprHtmlAttr(source, (17, 28,), """d-b""", '
     '"""y + x""", ("y", "x",)),), ("x", "y",)), """></b>""",]'),
]


def named_cases(names, cases):
    """Parametrises a test over a table whose rows start with the case's name."""
    return pytest.mark.parametrize(names, [c[1:] for c in cases], ids=[c[0] for c in cases])


@named_cases("build,expected", MARKUP_CASES)
def test_markup(build, expected):
    assert compile_body(build) == expected


# --- control flow -----------------------------------------------------------------------------

CONTROL_FLOW_CASES = [
    ("if attribute chain across a line break",
     lambda s: [s.el("p", [A("d-if", "a", used=["a"])], lambda: [s.text("A")]), s.text("\n"),
                s.el("p", [A("d-else")], lambda: [s.text("B")])],
     '[IfNode(source, (((0, 17,), (ExprHtmlAttr(source, (3, 11,), """cond""", """a""", '
     '("a",)),), ["""<p>A</p>""",], (),), ((18, 33,), (), ["""<p>B</p>""",], (),),), '
     '("a",)),]'),
    ("chain then a paragraph keeps the line break",
     lambda s: [s.el("d-if", [A("cond", "a", kind=Kind.Expression, used=["a"])],
                     lambda: [s.expr("a", ["a"])]),
                s.text("\n"), s.el("p", body=lambda: [s.text("x")])],
     '[IfNode(source, (((0, 28,), (ExprHtmlAttr(source, (6, 14,), """cond""", """a""", '
     '("a",)),), [ExprNode(source, (15, 21,), """a""", ("a",)),], (),),), ("a",)), '
     '"""\n<p>x</p>""",]'),
    ("non-blank text ends the chain",
     lambda s: [s.el("d-if", [A("cond", "a", kind=Kind.Expression)], lambda: []), s.text(" x "),
                s.el("d-else", body=lambda: [])],
     '[IfNode(source, (((0, 22,), (ExprHtmlAttr(source, (6, 14,), """cond""", """a""", '
     '()),), [], (),),), ()), """ x """, ComponentNode(source, (25, 42,), (), [], (), '
     '"""else""", False),]'),
    ("blank texts between members are dropped, after the last kept",
     lambda s: [s.el("d-if", [A("cond", "a", kind=Kind.Expression, used=["a"])], lambda: []),
                s.text(" "), s.el("d-elif", [A("cond", "b", kind=Kind.Expression, used=["b"])],
                                  lambda: []),
                s.text("\n"), s.el("d-else"), s.text("\n"), s.text("  ")],
     '[IfNode(source, (((0, 22,), (ExprHtmlAttr(source, (6, 14,), """cond""", """a""", '
     '("a",)),), [], (),), ((23, 49,), (ExprHtmlAttr(source, (31, 39,), """cond""", '
     '"""b""", ("b",)),), [], (),), ((50, 59,), (), [], (),),), ("a", "b",)), """\n  """,]'),
    ("for attribute with loop variables",
     lambda s: [s.el("li", [A("class", "c"), A("d-for", "x in xs", used=["xs"])],
                     lambda: [s.expr("x ", ["x"])], introduced=["x"])],
     '[ForNode(source, (((0, 42,), (ExprHtmlAttr(source, (14, 29,), """each""", '
     '"""x in xs""", ("xs",)),), ["""<li class=\'c\'>""", ExprNode(source, (30, 37,), '
     '"""x """, ("x",)), """</li>""",], ("x",),),), ("xs",)),]'),
    ("for tag with empty follower",
     lambda s: [s.el("d-for", [A("each", "x in xs", kind=Kind.Expression, used=["xs"])],
                     lambda: [s.expr("x", ["x"])], introduced=["x"]),
                s.el("d-empty", body=lambda: [s.text("none")])],
     '[ForNode(source, (((0, 36,), (ExprHtmlAttr(source, (7, 21,), """each""", '
     '"""x in xs""", ("xs",)),), [ExprNode(source, (22, 28,), """x""", ("x",)),], '
     '("x",),), ((36, 59,), (), ["""none""",], (),),), ("xs",)),]'),
    ("if outside for on one element",
     lambda s: [s.el("b", [A("d-for", "x in xs", used=["xs"]), A("d-if", "ok", used=["ok"])])],
     '[IfNode(source, (((0, 30,), (ExprHtmlAttr(source, (19, 28,), """cond""", """ok""", '
     '("ok",)),), [ForNode(source, (((0, 30,), (ExprHtmlAttr(source, (3, 18,), """each""", '
     '"""x in xs""", ("xs",)),), ["""<b></b>""",], (),),), ("xs",)),], (),),), ("xs", '
     '"ok",)),]'),
]


@named_cases("build,expected", CONTROL_FLOW_CASES)
def test_control_flow(build, expected):
    assert compile_body(build) == expected


# --- components, slots and fills ----------------------------------------------------------------

COMPONENT_CASES = [
    ("component tag with seven arguments",
     lambda s: [s.el("d-card", [A("x", "1")])],
     '[ComponentNode(source, (0, 15,), (StaticHtmlAttr(source, (8, 13,), """x""", """1""", '
     '()),), [], (), """card""", False),]'),
    ("key metadata",
     lambda s: [s.el("d-Card", [A("#d-key", "k", used=["k"])], lambda: [s.text("b")])],
     '[ComponentNode(source, (0, 29,), (), ["""b""",], ("k",), """card""", False, '
     '("range", ("key", ExprHtmlAttr(source, (8, 18,), """#d-key""", """k""", ("k",)),),)),]'),
    ("bare key and no-morph, fixed order",
     lambda s: [s.el("d-card", [A("#d-ignore"), A("#d-key")])],
     '[ComponentNode(source, (0, 26,), (), [], (), """card""", False, ("range", ("key", '
     'ExprHtmlAttr(source, (18, 24,), """#d-key""", True, ()),), ("morph", "ignore",),)),]'),
    ("component keyword with a static name",
     lambda s: [s.el("d-component", [A("is", "Card"), A("IS", "x")], lambda: [s.text("b")])],
     '[ComponentNode(source, (0, 45,), (StaticHtmlAttr(source, (23, 29,), """IS""", '
     '"""x""", ()),), ["""b""",], (), """card""", False),]'),
    ("element keyword with a bound name",
     lambda s: [s.el("d-element", [A("d-is", "t", used=["t"]), A("#d-ignore")])],
     '[ComponentNode(source, (0, 31,), (ExprHtmlAttr(source, (11, 19,), """d-is""", '
     '"""t""", ("t",)),), [], ("t",), """element""", False, ("element", ("morph", '
     '"ignore",),)),]'),
    ("element keyword with fills stays a component",
     lambda s: [s.el("d-element", [A("is", "section")], lambda: [], contains_fills=True)],
     '[ComponentNode(source, (0, 36,), (StaticHtmlAttr(source, (11, 23,), """is""", '
     '"""section""", ()),), [], (), """element""", True),]'),
    ("slot",
     lambda s: [s.el("d-slot", [A("name", "a")], lambda: [s.text("x")])],
     '[SlotNode(source, (0, 27,), (StaticHtmlAttr(source, (8, 16,), """name""", """a""", '
     '()),), ["""x""",], (), ()),]'),
    ("fill with destructured data",
     lambda s: [s.el("d-fill", [A("data", "a as b, c as ｄ",
                                  fill=dict(fields=[("a", "b"), ("c", "ｄ")]))],
                     lambda: [s.expr("b", ["b"])], introduced=["b", "ｄ"])],
     '[FillNode(source, (0, 47,), (StaticHtmlAttr(source, (8, 31,), """data""", '
     'FillDataBinding((("a", "b",), ("c", "d",),), ""), ()),), [ExprNode(source, (32, '
     '38,), """b""", ("b",)),], (), ("b", "d",)),]'),
    ("fill with rest and whole bindings",
     lambda s: [s.el("d-fill", [A("data", "a, **ｒ", fill=dict(fields=[("a", "a")], rest="ｒ"))]),
                s.el("d-fill", [A("data", "ｗ", fill=dict(whole="ｗ"))])],
     '[FillNode(source, (0, 25,), (StaticHtmlAttr(source, (8, 23,), """data""", '
     'FillDataBinding((("a", "a",),), "r"), ()),), [], (), ()), FillNode(source, (25, '
     '45,), (StaticHtmlAttr(source, (33, 43,), """data""", """w""", ()),), [], (), ()),]'),
]


@named_cases("build,expected", COMPONENT_CASES)
def test_components_slots_fills(build, expected):
    assert compile_body(build) == expected


def test_element_keyword_with_static_name_is_plain_markup():
    def section(tag, attrs):
        return lambda s: [s.el(tag, attrs, lambda: [s.text("x"), s.expr("y", ["y"])])]
    as_keyword = compile_body(section("d-element", [A("is", "section")]))
    as_markup = compile_body(section("section", []))
    # Same values; only the expression's offsets move with the longer start tag.
    assert as_keyword.replace("(25, 31,)", "(10, 16,)") == as_markup
    void_with_blank_body = compile_body(
        lambda s: [s.el("d-ELEMENT", [A("Is", "br")], lambda: [s.text(" \n")])])
    assert void_with_blank_body == '["""<br/>""",]'


# --- failures ---------------------------------------------------------------------------------

FAILURES = [
    ("void element with children", SyntaxError,
     "Compile error: <d-element>: void element 'br' cannot have children",
     lambda s: [s.el("d-element", [A("is", "br")], lambda: [s.el("b")])]),
    ("invalid tag name", SyntaxError,
     'Compile error: <d-element>: "my \\"tag\\"" is not a valid HTML tag name',
     lambda s: [s.el("d-element", [A("is", 'my "tag"')])]),
    ("both is attributes", SyntaxError,
     "Compile error: <d-Component> accepts either 'is' or 'd-is', not both",
     lambda s: [s.el("d-Component", [A("is", "a"), A("d-is", "b")])]),
    ("element key without a value", ValueError,
     "Compile error: Internal error: '#d-key' reached the compiler without its expression value",
     lambda s: [s.el("p", [A("#d-key", "  ")])]),
    ("unknown meta attribute on an element", ValueError,
     "Compile error: Internal error: unexpected '#d-*' attribute '#d-x' reached the compiler "
     "(the parser accepts only '#d-key' and '#d-ignore')",
     lambda s: [s.el("p", [A("#d-x")])]),
    ("duplicate component key", ValueError,
     "Compile error: Internal error: duplicate '#d-key' metadata on component tag",
     lambda s: [s.el("d-card", [A("#d-key", "a"), A("#d-key", "b")])]),
    ("unknown meta attribute on a component", ValueError,
     "Compile error: Internal error: unexpected '#d-*' attribute '#d-x' on component tag",
     lambda s: [s.el("d-card", [A("#d-x")])]),
    ("meta attribute on a slot, deep inside", ValueError,
     "Compile error: Internal error: '#d-*' attribute '#d-key' reached ordinary attribute "
     "compilation",
     lambda s: [s.el("div", body=lambda: [s.el("d-if", [A("cond", "a")], lambda: [
         s.el("d-slot", [A("#d-key", "k")])])])]),
]


@named_cases("error,message,build", FAILURES)
def test_failures(error, message, build):
    src = Src()
    tree = src.template(*build(src))
    with pytest.raises(error) as info:
        tp.compile_template(tree)
    assert type(info.value) is error
    assert info.value.args == (message,)
    assert not hasattr(info.value, "diagnostic")
    # A compile failure is reported whatever language was asked for.
    with pytest.raises(error):
        tp.compile_template(tree, "go")


def test_language_and_argument_errors():
    src = Src()
    ok = src.template(src.el("p"))
    with pytest.raises(ValueError) as info:
        tp.compile_template(ok, "js")
    assert info.value.args == ("Compile error: JavaScript code generation is not yet implemented",)
    for lang, language in [("javascript", "JavaScript"), ("php", "PHP"), ("go", "Go"),
                           ("rust", "Rust")]:
        with pytest.raises(ValueError) as info:
            tp.compile_template(ok, lang)
        message = f"Compile error: {language} code generation is not yet implemented"
        assert info.value.args == (message,)
    src = Src()
    failing = src.template(src.el("d-element", [A("is", "br")], lambda: [src.el("b")]))
    for lang in ["JS", "", " python", "Python"]:
        with pytest.raises(ValueError) as info:
            tp.compile_template(failing, lang)  # The language is checked first.
        assert info.value.args == (
            f"Unknown language: '{lang}'. Supported: python, js, php, go, rust",)
    with pytest.raises(TypeError, match="^argument 'lang': 'int' object cannot be cast as 'str'$"):
        tp.compile_template(ok, 3)
    with pytest.raises(TypeError, match="^argument 'template': 'Node_SelfClosing' object cannot "
                                        "be cast as 'Template'$"):
        tp.compile_template(ok.elements[0]._0)
    with pytest.raises(TypeError):
        tp.compile_template()
    with pytest.raises(TypeError):
        tp.compile_template(ok, "python", 1)


def test_template_object_is_not_changed():
    src = Src()
    tree = src.template(
        src.el("li", [A("d-for", "x in xs", used=["xs"])], lambda: [], introduced=["x"]))
    before = repr(tree)
    tp.compile_template(tree)
    assert repr(tree) == before


def nested(depth):
    tree = tp.Template([], [], [], [])
    start = tp.HtmlStartTag(Token("<b>", 0, 3, (1, 1)), Token("b", 1, 2, (1, 2)), [], False, [])
    end = tp.HtmlEndTag(Token("</b>", 3, 7, (1, 4)), Token("b", 5, 6, (1, 6)), [])
    for _ in range(depth):
        node = tp.Node.WithBody(start, end, tree, [], [], [], False)
        tree = tp.Template([Element.Node(node)], [], [], [])
    return tree


def test_nesting_is_bounded():
    assert tp.compile_template(nested(500)).count("<b>") == 500
    with pytest.raises(ValueError) as info:
        tp.compile_template(nested(2000))
    assert info.value.args == ("Compile error: Template nesting is deeper than 512 levels",)
