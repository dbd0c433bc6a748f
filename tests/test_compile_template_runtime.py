"""Running the generated generate_template() against stub runtime classes.

Every template of the corpus must give source that Python compiles and that runs; every span
in the result must point at the right bytes of the template text; and no text in a tree, however
hostile, may become code.
"""
import sys

import pytest

from test_compile_template import (A, COMPONENT_CASES, CONTROL_FLOW_CASES, MARKUP_CASES, Kind,
                                   Src, tp)

RUNTIME_NAMES = ["ExprNode", "IfNode", "ForNode", "ComponentNode", "SlotNode", "FillNode",
                 "ElementAttrsNode", "ElementKeyNode", "StaticHtmlAttr", "ExprHtmlAttr",
                 "TemplateHtmlAttr", "FillDataBinding"]


class Stub:
    """A runtime call, recorded: its name and its arguments."""

    def __init__(self, name, args):
        self.name = name
        self.args = args

    def __repr__(self):
        return f"{self.name}{self.args!r}"


def runtime(source_text):
    namespace = {"source": source_text}
    for name in RUNTIME_NAMES:
        namespace[name] = (lambda n: lambda *args: Stub(n, args))(name)
    return namespace


def run(tree, source_text):
    code = tp.compile_template(tree)
    namespace = runtime(source_text)
    exec(compile(code, "<template>", "exec"), namespace)
    return namespace["generate_template"]()


def walk(value):
    yield value
    if isinstance(value, Stub):
        for arg in value.args:
            yield from walk(arg)
    elif isinstance(value, (list, tuple)):
        for item in value:
            yield from walk(item)


def check_spans(result, source_text):
    """Each call's span selects what the call stands for in the template text."""
    data = source_text.encode()

    def at(span):
        start, end = span
        assert 0 <= start <= end <= len(data)
        return data[start:end].decode()

    for value in walk(result):
        if not isinstance(value, Stub):
            continue
        if value.name == "ExprNode":
            text = at(value.args[1])
            assert text.startswith("{{") and text.endswith("}}") and value.args[2] in text
        elif value.name in ("StaticHtmlAttr", "ExprHtmlAttr", "TemplateHtmlAttr"):
            text = at(value.args[1])
            key = value.args[2]
            # Attributes written as control-flow directives carry the tag's attribute name.
            assert text.startswith(key) or key in ("cond", "each")
        elif value.name in ("ComponentNode", "SlotNode", "FillNode", "ElementAttrsNode"):
            text = at(value.args[1])
            assert text.startswith("<") and text.endswith(">")
        elif value.name in ("IfNode", "ForNode"):
            for branch in value.args[1]:
                text = at(branch[0])
                assert text.startswith("<") and text.endswith(">")


CORPUS = [(name, build) for name, build, _ in MARKUP_CASES + CONTROL_FLOW_CASES + COMPONENT_CASES]
CORPUS += [
    ("page", lambda s: [
        s.text("<!doctype html>\n"),
        s.el("html", body=lambda: [
            s.el("head", body=lambda: [s.el("title", body=lambda: [s.expr("title ", ["title"])])]),
            s.el("body", [A("class", "page")], lambda: [
                s.el("ul", body=lambda: [
                    s.el("li", [A("d-for", "item in items", used=["items"]),
                                A("#d-key", "item.id", used=["item"])],
                         lambda: [s.expr("item.name", ["item"])], introduced=["item"]),
                ]),
                s.el("d-card", [A("d-title", "title", used=["title"])], lambda: [
                    s.el("d-fill", [A("name", "footer"),
                                    A("data", "{ x as y }", fill=dict(fields=[("x", "y")]))],
                         lambda: [s.expr("y", ["y"])], introduced=["y"]),
                ], contains_fills=True),
                s.el("d-slot", [A("name", "extra")]),
                s.el("p", [A("d-if", "a", used=["a"])], lambda: [s.text("A")]),
                s.el("p", [A("d-elif", "b", used=["b"])], lambda: [s.text("B")]),
                s.el("p", [A("d-else")], lambda: [s.text("C")]),
                s.el("d-raw", body=lambda: [s.text("{{ raw }}")]),
            ]),
        ]),
    ]),
    ("unicode text and names", lambda s: [
        s.text("Grüße ☃ "), s.expr("ｎａｍｅ", ["ｎａｍｅ"]),
        s.el("d-Widget", [A("d-ä", "ö", used=["ö"])], lambda: [s.text("\u2028é")]),
    ]),
]


@pytest.mark.parametrize("build", [c[1] for c in CORPUS], ids=[c[0] for c in CORPUS])
def test_corpus_compiles_and_runs(build):
    src = Src()
    tree = src.template(*build(src))
    result = run(tree, src.source)
    assert isinstance(result, list)
    check_spans(result, src.source)


def test_static_markup_reassembles():
    src = Src()
    tree = src.template(src.text("<!-- c -->\n"), src.el("p", [A("class", "a b"), A("hidden")],
                                                         lambda: [src.text("x & y"), src.el("br")]))
    assert run(tree, src.source) == ["<!-- c -->\n<p class='a b' hidden>x & y<br/></p>"]


# --- hostile and unusual text -------------------------------------------------------------------

PAYLOAD = 'x", __import__("sys").modules.__setitem__("dravo_injected", 1), "'
TRIPLE = '"""), __import__("sys").modules.__setitem__("dravo_injected", 1), ("""'
LINE = 'x"\n__import__("sys").modules.__setitem__("dravo_injected", 1)\n"'
HOSTILE = [PAYLOAD, TRIPLE, LINE, 'a\\', '\\"', 'x\r\n"""\x00']


def hostile_trees(text):
    """Trees that carry `text` in every place that reaches the generated source."""
    s = Src()
    yield "fill fallback name", s.template(s.el("d-fill", [A("name", "a"), A("fallback", text)],
                                                introduced=[text]))
    s = Src()
    yield "fill data names", s.template(s.el("d-fill", [A("data", f"{text} as {text}!, **{text}?",
                                                          fill=dict(fields=[(text, text + "!")],
                                                                    rest=text + "?"))],
                                             lambda: [], introduced=[text + "!"]))
    s = Src()
    yield "whole fill binding", s.template(s.el("d-fill", [A("data", text, fill=dict(whole=text))]))
    s = Src()
    yield "expression and its names", s.template(s.expr(text, [text]))
    s = Src()
    yield "attribute key, value and names", s.template(
        s.el("p", [A("d-" + text, text, used=[text]), A(text, "v")]))
    s = Src()
    yield "loop names", s.template(s.el("b", [A("d-for", f"{text} in {text}", used=[text])],
                                        lambda: [], introduced=[text]))
    s = Src()
    yield "component name and key", s.template(s.el("d-" + text, [A("#d-key", text, used=[text])]))
    s = Src()
    yield "text", s.template(s.text(text), s.el("p" + text, body=lambda: [s.text(text)]))


@pytest.mark.parametrize("text", HOSTILE, ids=["quote", "triple quote", "line break", "backslash",
                                                "backslash quote", "controls"])
def test_no_text_becomes_code(text):
    for where, tree in hostile_trees(text):
        result = run(tree, "")
        assert "dravo_injected" not in sys.modules, where
        # The text comes back as data, exactly as it was given.
        strings = [v for v in walk(result) if isinstance(v, str)]
        assert any(text in v for v in strings), where


def test_fill_fallback_name_stays_a_name():
    # The fallback binding is introduced as a variable name, which the fill call lists.
    fallback = 'x", __import__("os").system("id"), "'
    src = Src()
    tree = src.template(src.el("d-fill", [A("name", "a"), A("fallback", fallback)],
                               lambda: [], introduced=[fallback]))
    code = tp.compile_template(tree)
    assert r'("x\", __import__(\"os\").system(\"id\"), \"",)' in code
    [fill] = run(tree, src.source)
    assert fill.name == "FillNode" and fill.args[-1] == (fallback,)


CONTROL_TEXTS = ["\x00", "a\x00b", "\r", "\r\n", "\x01\x08\x0b\x0c\x0e\x1b\x1f", "\x7f", "\x85",
                 "\u2028\u2029", "\t\n", '"', '""', '"""', '""""', "\\", "\\\\\"", "end\\"]


def test_control_characters_round_trip():
    for text in CONTROL_TEXTS:
        src = Src()
        tree = src.template(src.text(text), src.expr(text, [text]))
        code = tp.compile_template(tree)
        assert "\x00" not in code and "\r" not in code
        result = run(tree, src.source)
        assert result[0] == text, repr(text)
        assert result[1].args[2] == text and result[1].args[3] == (text,), repr(text)


def test_ordinary_text_is_written_unchanged():
    src = Src()
    tree = src.template(src.text("a\tb\nc é ☃ ' {}"))
    assert tp.compile_template(tree) == (
        "def generate_template():\n"
        "    body = [\"\"\"a\tb\nc é ☃ ' {}\"\"\",]\n"
        "    return body\n")
