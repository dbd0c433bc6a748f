"""The whole pipeline: template text through parse_template and compile_template.

The compiler's own tests build trees by hand; here every tree comes from the parser, so these
tests catch disagreements between what the parser stores and what the compiler reads (token
ranges, attribute kinds, loop variables, wrapper tags, placement flags).
"""
import pytest

from dravo_core import _native
from test_compile_template import (COMPONENT_CASES, CONTROL_FLOW_CASES, HEAD, MARKUP_CASES, TAIL,
                                   Src)
from test_compile_template_runtime import check_spans, runtime, walk

tp = _native.template_parser


def compile_text(text, **kwargs):
    return tp.compile_template(tp.parse_template(text), **kwargs)


def body_of(text):
    """The list literal that `body` is set to in the generated source of `text`."""
    source = compile_text(text)
    assert source.startswith(HEAD) and source.endswith(TAIL)
    return source[len(HEAD):-len(TAIL)]


def run_text(text):
    """Compiles `text`, runs generate_template() against the stubs and gives its result."""
    namespace = runtime(text)
    exec(compile(compile_text(text), "<template>", "exec"), namespace)
    return namespace["generate_template"]()


def test_paragraph_with_expression_exactly():
    assert compile_text("<p class='a'>Hi {{ name }}</p>") == (
        'def generate_template():\n'
        '    body = ["""<p class=\'a\'>Hi """, ExprNode(source, (16, 26,), """name """, '
        '("name",)), """</p>""",]\n'
        '    return body\n')


def test_empty_template_and_language_defaults():
    expected = "def generate_template():\n    body = []\n    return body\n"
    assert compile_text("") == expected
    tree = tp.parse_template("<p>{{ a }}</p>")
    assert tp.compile_template(tree) == tp.compile_template(tree, None)
    assert tp.compile_template(tree) == tp.compile_template(tree, lang="python")


# Templates and the list literal they compile to, byte for byte.
EXAMPLES = [
    ("void self-closing", "<br/>", '["""<br/>""",]'),
    ("non-void self-closing", "<div/>", '["""<div></div>""",]'),
    ("void in capitals", "<BR/>", '["""<BR/>""",]'),
    ("void start tag without end tag", "<hr>", '["""<hr/>""",]'),
    # The grammar reads "class=x/>" as the value "x/" on an open tag, so the self-closing form
    # is written with a space before "/>"; the compiled tag keeps that space, since a browser
    # would read "x/" as the value too.
    ("static attributes as written", "<input disabled class=x />",
     '["""<input disabled class=x />""",]'),
    ("unquoted value before a void end", "<img src=a.png>", '["""<img src=a.png />""",]'),
    ("quoted value before a void end", "<img src='a.png'>", '["""<img src=\'a.png\'/>""",]'),
    ("bare attribute before a void end", "<input disabled>", '["""<input disabled/>""",]'),
    ("quoted and empty values", "<p title=\"\" class='a b' data-x=\"1\">x</p>",
     '["""<p title class=\'a b\' data-x=\\"1\\">x</p>""",]'),
    ("expression attribute on an open tag", "<p d-title='t'>x</p>",
     '["""<p""", ElementAttrsNode(source, (0, 15,), (ExprHtmlAttr(source, (3, 14,), '
     '"""d-title""", """t""", ("t",)),), ("t",)), """>x</p>""",]'),
    ("expression attribute on a void tag", "<img d-src='u'/>",
     '["""<img""", ElementAttrsNode(source, (0, 16,), (ExprHtmlAttr(source, (5, 14,), '
     '"""d-src""", """u""", ("u",)),), ("u",)), """/>""",]'),
    ("static attributes in a dynamic set", "<p class='a b' disabled d-x='y'>x</p>",
     '["""<p""", ElementAttrsNode(source, (0, 32,), (StaticHtmlAttr(source, (3, 14,), '
     '"""class""", """a b""", ()), StaticHtmlAttr(source, (15, 23,), """disabled""", True, ()), '
     'ExprHtmlAttr(source, (24, 31,), """d-x""", """y""", ("y",)),), ("y",)), """>x</p>""",]'),
    ("client shorthand makes the set dynamic", "<b class='c' @d-click='go'/>",
     '["""<b""", ElementAttrsNode(source, (0, 28,), (StaticHtmlAttr(source, (3, 12,), '
     '"""class""", """c""", ()), StaticHtmlAttr(source, (13, 26,), """@d-click""", """go""", '
     '()),), ()), """></b>""",]'),
    ("development data key in any case", "<b data-DEV-x='1'/>",
     '["""<b""", ElementAttrsNode(source, (0, 19,), (StaticHtmlAttr(source, (3, 17,), '
     '"""data-DEV-x""", """1""", ()),), ()), """></b>""",]'),
    ("names deduplicated in NFKC form", "<b d-a='x + ｘ' d-b='y + x'/>",
     '["""<b""", ElementAttrsNode(source, (0, 30,), (ExprHtmlAttr(source, (3, 16,), '
     '"""d-a""", """x + ｘ""", ("x", "ｘ",)), ExprHtmlAttr(source, (17, 28,), """d-b""", '
     '"""y + x""", ("y", "x",)),), ("x", "y",)), """></b>""",]'),
    ("template values: fragment inner text, other markup whole",
     "<d-tip d-a='  <>{{ x }}</>  ' d-b='<em>y</em>'/>",
     '[ComponentNode(source, (0, 48,), (TemplateHtmlAttr(source, (7, 29,), """d-a""", '
     '"""{{ x }}""", ("x",)), TemplateHtmlAttr(source, (30, 46,), """d-b""", '
     '"""<em>y</em>""", ()),), [], ("x",), """tip""", False),]'),
    ("element key and no-morph marker", "<li class='c' #d-key='k.id' #d-ignore></li>",
     '["""<li class=\'c\'""", ElementKeyNode(ExprHtmlAttr(source, (14, 27,), """#d-key""", '
     '"""k.id""", ("k",))), """ data-dravo-morph=\\"ignore\\"></li>""",]'),
    ("for attribute", "<li d-for='x in xs'>{{ x }}</li>",
     '[ForNode(source, (((0, 32,), (ExprHtmlAttr(source, (4, 19,), """each""", """x in xs""", '
     '("xs",)),), ["""<li>""", ExprNode(source, (20, 27,), """x """, ("x",)), """</li>""",], '
     '("x",),),), ("xs",)),]'),
    ("if attribute chain across a line break", "<p d-if='a'>A</p>\n<p d-else>B</p>",
     '[IfNode(source, (((0, 17,), (ExprHtmlAttr(source, (3, 11,), """cond""", """a""", '
     '("a",)),), ["""<p>A</p>""",], (),), ((18, 33,), (), ["""<p>B</p>""",], (),),), '
     '("a",)),]'),
    ("chain then a paragraph keeps the line break", "<p d-if='a'>A</p>\n<p>x</p>",
     '[IfNode(source, (((0, 17,), (ExprHtmlAttr(source, (3, 11,), """cond""", """a""", '
     '("a",)),), ["""<p>A</p>""",], (),),), ("a",)), """\n<p>x</p>""",]'),
    ("for tag, empty follower and trailing blank", "<d-for each='x in xs'>{{ x }}</d-for>\n"
     "<d-empty>none</d-empty>\n",
     '[ForNode(source, (((0, 37,), (ExprHtmlAttr(source, (7, 21,), """each""", """x in xs""", '
     '("xs",)),), [ExprNode(source, (22, 29,), """x """, ("x",)),], ("x",),), ((38, 61,), (), '
     '["""none""",], (),),), ("xs",)), """\n""",]'),
    ("if outside for on one element", "<b d-for='x in xs' d-if='ok'/>",
     '[IfNode(source, (((0, 30,), (ExprHtmlAttr(source, (19, 28,), """cond""", """ok""", '
     '("ok",)),), [ForNode(source, (((0, 30,), (ExprHtmlAttr(source, (3, 18,), """each""", '
     '"""x in xs""", ("xs",)),), ["""<b></b>""",], ("x",),),), ("xs",)),], (),),), ("xs", '
     '"ok",)),]'),
    ("raw block merged with its neighbours", "x<d-raw>a{{b}}</d-raw>y", '["""xa{{b}}y""",]'),
    ("component with seven arguments", "<d-card x='1'/>",
     '[ComponentNode(source, (0, 15,), (StaticHtmlAttr(source, (8, 13,), """x""", """1""", '
     '()),), [], (), """card""", False),]'),
    ("component key metadata", "<d-card x='1' #d-key='k'/>",
     '[ComponentNode(source, (0, 26,), (StaticHtmlAttr(source, (8, 13,), """x""", """1""", '
     '()),), [], ("k",), """card""", False, ("range", ("key", ExprHtmlAttr(source, (14, 24,), '
     '"""#d-key""", """k""", ("k",)),),)),]'),
    ("component no-morph metadata", "<d-card #d-ignore/>",
     '[ComponentNode(source, (0, 19,), (), [], (), """card""", False, ("range", ("morph", '
     '"ignore",),)),]'),
    ("element keyword with a static name", "<d-element is='section'><b>x</b></d-element>",
     '["""<section><b>x</b></section>""",]'),
    ("element keyword naming a void element", "<d-element is='br'> \n</d-element>",
     '["""<br/>""",]'),
    ("element keyword with a bound name", "<d-element d-is='t' #d-ignore></d-element>",
     '[ComponentNode(source, (0, 42,), (ExprHtmlAttr(source, (11, 19,), """d-is""", """t""", '
     '("t",)),), [], ("t",), """element""", False, ("element", ("morph", "ignore",),)),]'),
    ("element keyword with fills stays a component",
     "<d-element is='div'><d-fill name='default'>x</d-fill></d-element>",
     '[ComponentNode(source, (0, 65,), (StaticHtmlAttr(source, (11, 19,), """is""", """div""", '
     '()),), [FillNode(source, (20, 53,), (StaticHtmlAttr(source, (28, 42,), """name""", '
     '"""default""", ()),), ["""x""",], (), ()),], (), """element""", True),]'),
    ("component keyword with a static name", "<d-component is='Card'>b</d-component>",
     '[ComponentNode(source, (0, 38,), (), ["""b""",], (), """card""", False),]'),
    ("slot with a fallback body", "<d-slot name='a' d-user='u'>x</d-slot>",
     '[SlotNode(source, (0, 38,), (StaticHtmlAttr(source, (8, 16,), """name""", """a""", ()), '
     'ExprHtmlAttr(source, (17, 27,), """d-user""", """u""", ("u",)),), ["""x""",], ("u",), '
     '()),]'),
    ("fill with destructured data", "<d-card><d-fill name='s' data='{ a as b, c as ｄ }'>"
     "{{ b }}</d-fill></d-card>",
     '[ComponentNode(source, (0, 78,), (), [FillNode(source, (8, 69,), (StaticHtmlAttr(source, '
     '(16, 24,), """name""", """s""", ()), StaticHtmlAttr(source, (25, 52,), """data""", '
     'FillDataBinding((("a", "b",), ("c", "d",),), ""), ()),), [ExprNode(source, (53, 60,), '
     '"""b """, ("b",)),], (), ("b", "d",)),], (), """card""", True),]'),
    ("fill with rest and whole bindings", "<d-card><d-fill name='s' data='{ a, **ｒ }'/>"
     "<d-fill name='t' data='ｗ'/></d-card>",
     '[ComponentNode(source, (0, 84,), (), [FillNode(source, (8, 46,), (StaticHtmlAttr(source, '
     '(16, 24,), """name""", """s""", ()), StaticHtmlAttr(source, (25, 44,), """data""", '
     'FillDataBinding((("a", "a",),), "r"), ()),), [], (), ("a", "r",)), FillNode(source, '
     '(46, 75,), (StaticHtmlAttr(source, (54, 62,), """name""", """t""", ()), '
     'StaticHtmlAttr(source, (63, 73,), """data""", """w""", ()),), [], (), ("w",)),], (), '
     '"""card""", True),]'),
    ("quotes, backslashes and carriage returns in text", 'a"""b\\\r\nc',
     '["""a\\"\\"\\"b\\\\\\r\nc""",]'),
]


@pytest.mark.parametrize("text,expected", [c[1:] for c in EXAMPLES], ids=[c[0] for c in EXAMPLES])
def test_examples(text, expected):
    assert body_of(text) == expected


def test_element_keyword_compiles_like_the_plain_element():
    keyword = body_of("<d-element is='section'>x{{ y }}</d-element>")
    plain = body_of("<section>x{{ y }}</section>")
    # Same values; only the expression's offsets move with the longer start tag.
    assert keyword.replace("(25, 32,)", "(10, 17,)") == plain


FAILURES = [
    ("void element with children", "<d-element is='br'><b>x</b></d-element>", None, SyntaxError,
     "Compile error: <d-element>: void element 'br' cannot have children"),
    ("void element with an expression", "<d-element is='img'>{{ x }}</d-element>", None,
     SyntaxError, "Compile error: <d-element>: void element 'img' cannot have children"),
    ("invalid tag name", "<d-element is='my tag'></d-element>", None, SyntaxError,
     'Compile error: <d-element>: "my tag" is not a valid HTML tag name'),
    ("javascript", "<p>{{ a }}</p>", "js", ValueError,
     "Compile error: JavaScript code generation is not yet implemented"),
    ("javascript by its long name", "<p>x</p>", "javascript", ValueError,
     "Compile error: JavaScript code generation is not yet implemented"),
    ("php", "<p>x</p>", "php", ValueError, "Compile error: PHP code generation is not yet implemented"),
    ("rust", "", "rust", ValueError, "Compile error: Rust code generation is not yet implemented"),
    ("unknown language name", "<p>x</p>", "JS", ValueError,
     "Unknown language: 'JS'. Supported: python, js, php, go, rust"),
    # A compile failure wins over a language that cannot generate code.
    ("compile failure before generation", "<d-element is='br'><b/></d-element>", "go", SyntaxError,
     "Compile error: <d-element>: void element 'br' cannot have children"),
]


@pytest.mark.parametrize("text,lang,error,message", [c[1:] for c in FAILURES],
                         ids=[c[0] for c in FAILURES])
def test_failures(text, lang, error, message):
    tree = tp.parse_template(text)
    with pytest.raises(error) as info:
        tp.compile_template(tree, lang)
    assert type(info.value) is error
    assert info.value.args == (message,)
    assert not hasattr(info.value, "diagnostic")


def test_compiling_leaves_the_parsed_tree_unchanged():
    text = "<d-card><d-fill name='s' data='{ a }'><li d-for='x in a'>{{ x }}</li></d-fill></d-card>"
    tree = tp.parse_template(text)
    first = tp.compile_template(tree)
    assert tree == tp.parse_template(text)
    assert tp.compile_template(tree) == first


# --- the parser's trees against the hand-built ones -------------------------------------------------

# Hand-built cases of the compiler tests whose text the parser accepts and reads into the same tree
# as far as the compiler looks. The others describe trees the parser never builds (an expression
# inside a raw block, an empty dynamic value, a fill outside a component, a loop without its
# variables, "x/" read as a value).
SAME_AS_HAND_BUILT = [
    "void self-closing", "non-void self-closing", "void in capitals", "void opening tag",
    "empty quoted value is a bare key", "text merged across elements",
    "end tag repeats the start tag name", "expression attribute", "client shorthand key",
    "development data key in any case", "element key and no-morph marker",
    "names deduplicated in NFKC form", "if attribute chain across a line break",
    "chain then a paragraph keeps the line break",
    "blank texts between members are dropped, after the last kept",
    "for attribute with loop variables", "for tag with empty follower",
    "component tag with seven arguments", "key metadata", "component keyword with a static name",
    "element keyword with a bound name", "slot",
]


@pytest.mark.parametrize("name", SAME_AS_HAND_BUILT)
def test_parsed_tree_compiles_like_the_hand_built_one(name):
    [build] = [c[1] for c in MARKUP_CASES + CONTROL_FLOW_CASES + COMPONENT_CASES if c[0] == name]
    src = Src()
    hand_built = src.template(*build(src))
    assert compile_text(src.source) == tp.compile_template(hand_built)
