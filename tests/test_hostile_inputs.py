"""Hostile inputs to every native entry point.

Whatever a caller sends -- deep nesting, megabytes of text, lone surrogates,
NUL bytes, wrong types, containers whose protocol methods misbehave -- each
call must return or raise an ordinary Exception. The internal-failure
exception (a BaseException), a crash or a hang is a fault.
"""

import pytest

from dravo_core._native import html_transform as ht
from dravo_core._native import i18n
from dravo_core._native import safe_eval as se
from dravo_core._native import template_formatter as tf
from dravo_core._native import template_parser as tp

DEPTH = 10**5
HUGE = 4 * 2**20


# --- misbehaving values -------------------------------------------------------

class OddStr(str):
    def __len__(self):
        return -1

    def __eq__(self, other):
        raise RuntimeError("eq")

    __hash__ = str.__hash__

    def __iter__(self):
        raise RuntimeError("iter")


class OddList(list):
    def __len__(self):
        return 10**9

    def __iter__(self):
        raise RuntimeError("iter")

    def __getitem__(self, index):
        raise RuntimeError("getitem")


class ShrinkingList(list):
    """Empties itself while being read."""

    def __iter__(self):
        self.clear()
        return iter(())


class OddDict(dict):
    def __len__(self):
        return -5

    def __iter__(self):
        raise RuntimeError("iter")

    def items(self):
        raise RuntimeError("items")

    def __getitem__(self, key):
        raise RuntimeError("getitem")


class BadHash:
    def __hash__(self):
        raise RuntimeError("hash")

    def __eq__(self, other):
        raise RuntimeError("eq")


class BadKey:
    """Hashable, but raises on comparison and on str()."""

    def __hash__(self):
        return 1

    def __eq__(self, other):
        raise RuntimeError("eq")

    def __str__(self):
        raise RuntimeError("str")


class BadIndex:
    def __index__(self):
        raise RuntimeError("index")

    def __bool__(self):
        raise RuntimeError("bool")


ODD_VALUES = [
    None, True, 0, -1, 2**70, -(2**70), 1.5, float("nan"), b"x", bytearray(b"x"), memoryview(b"x"),
    "", "\x00", "a\x00b", "\ud800", "\udfff x \ud800", OddStr("x"), OddStr(""),
    [], ["\ud800"], [b"x"], [None], [OddStr("x")], ["a"] * 10**5, iter(["a"]), OddList(["a"]),
    ShrinkingList(["a", "b"]), (),
    {}, {"k": None}, {b"k": 1}, {BadKey(): 1}, OddDict({"a": 1}), object(), BadIndex(), BadHash(),
    Ellipsis, type, print,
]

# Text that stresses parsers: nesting depth, length and odd code points.
TEXTS = [
    "(" * DEPTH, ")" * DEPTH, "[" * DEPTH, "{" * DEPTH, "}" * DEPTH, "{{" * DEPTH,
    "{% if x %}" * DEPTH, "<div>" * DEPTH, "</div>" * DEPTH, "<a b='" * DEPTH,
    "{ " * DEPTH, "{ $x ->\n" * 1000, "-" * DEPTH + "x", "not " * DEPTH + "x", "a." * DEPTH + "a",
    "lambda: " * DEPTH + "0", "f'{" * 1000, "`${" * DEPTH, "x = " * DEPTH + "1",
    "a" * HUGE, "<p>" + "x" * HUGE + "</p>", "{{ " + "x" * HUGE + " }}", "\ud800" * 1000,
    "\x00" * 1000, "\U0010ffff" * 1000, "\r" * DEPTH, "\n" * DEPTH, "\\" * DEPTH, "'" * DEPTH,
    '"' * DEPTH, "<!--" * DEPTH, "<![CDATA[" * DEPTH, "&#x" * DEPTH, "/*" * DEPTH, "//" * DEPTH,
    "key = " + "{ " * DEPTH, "{{ " + "(" * DEPTH + " }}", "<p x='{{ " + "[" * DEPTH + " }}'>",
    "<p x=\"" + "{{ a" * DEPTH + "\">", "{{ " + "f'{" * 1000 + " }}", "-term = x\nk = { -term(" * 1000,
]


def survives(call, *args, **kwargs):
    """Runs the call; an ordinary Exception is an acceptable outcome."""
    try:
        call(*args, **kwargs)
    except Exception:
        pass


# --- the entry points -----------------------------------------------------------

def _tree():
    return tp.parse_template("<div x='{{ a }}'>{{ b }}</div>")


def _token():
    return tp.Token("x", 0, 1, (1, 1))


# (name, callable, a valid argument tuple, valid keyword arguments)
ENTRY_POINTS = [
    ("transform_html", ht.transform_html, ("<div></div>", ["r"], ["a"]),
     {"check_end_names": True, "track_added_attributes_for_tags_with_this_attribute": "t"}),
    ("mark_html", ht.mark_html, ("<div></div>", ["r"], "p"), {}),
    ("canonicalize_locale", i18n.canonicalize_locale, ("en-US",), {}),
    ("locale_direction", i18n.locale_direction, ("ar",), {}),
    ("TextCatalog", i18n.TextCatalog, ("en", "hello = Hi\n", "a.ftl"), {}),
    ("CatalogCompiler.analyze_source", lambda *a: i18n.CatalogCompiler().analyze_source(*a),
     ("a.ftl", "hello = Hi\n"), {}),
    ("CatalogCompiler.compile", lambda *a: i18n.CatalogCompiler().compile(*a), ("{}",), {}),
    ("CatalogCompiler.compile_link_unit",
     lambda *a: i18n.CatalogCompiler().compile_link_unit(*a), ("{}",), {}),
    ("safe_eval", se.safe_eval, ("a + 1",), {}),
    ("format_template", tf.format_template, ("<div>{{ x }}</div>",), {}),
    ("prepare_embedded_format", tf.prepare_embedded_format, ("<div>{{ x }}</div>",), {}),
    ("finish_embedded_format", tf.finish_embedded_format, (None, []), {}),
    ("parse_template", tp.parse_template, ("<div>{{ x }}</div>", "python", {}), {}),
    ("compile_template", tp.compile_template, (_tree(), "python"), {}),
    ("analyze_browser_source", tp.analyze_browser_source, ("a + b", "expression"), {}),
    ("analyze_component_scope_writes", tp.analyze_component_scope_writes, ("this.x = 1",), {}),
    ("analyze_component_source", tp.analyze_component_source, ("({ a: 1 })",), {}),
    ("Token", tp.Token, ("x", 0, 1, (1, 1)), {}),
    ("Comment", tp.Comment, (_token(), _token()), {}),
    ("FillDataField", tp.FillDataField, (_token(), _token()), {}),
    ("FillDataPattern", tp.FillDataPattern, (_token(), _token(), [], None), {}),
    ("HtmlAttr", tp.HtmlAttr,
     (_token(), _token(), None, None, None, tp.HtmlAttrKind.Static, [], []), {}),
    ("HtmlStartTag", tp.HtmlStartTag, (_token(), _token(), [], False, []), {}),
    ("HtmlEndTag", tp.HtmlEndTag, (_token(), _token(), []), {}),
    ("Expr", tp.Expr, (_token(), _token(), [], []), {}),
    ("Text", tp.Text, (_token(),), {}),
    ("StaticNamedSlot", tp.StaticNamedSlot, (_token(), True), {}),
    ("Template", tp.Template, ([], [], [], []), {}),
    ("TagRules", tp.TagRules, (), {"allowed_attrs": ["a"], "allowed_slots": ["s"]}),
]

IDS = [row[0] for row in ENTRY_POINTS]


def _positions(args, kwargs):
    """Every argument slot: ("arg", index) or ("kw", name)."""
    return [("arg", i) for i in range(len(args))] + [("kw", k) for k in kwargs]


def _with(args, kwargs, slot, value):
    args, kwargs = list(args), dict(kwargs)
    if slot[0] == "arg":
        args[slot[1]] = value
    else:
        kwargs[slot[1]] = value
    return args, kwargs


@pytest.mark.parametrize("name,call,args,kwargs", ENTRY_POINTS, ids=IDS)
def test_odd_values_in_every_argument(name, call, args, kwargs):
    for slot in _positions(args, kwargs):
        for value in ODD_VALUES:
            a, k = _with(args, kwargs, slot, value)
            survives(call, *a, **k)


@pytest.mark.parametrize("name,call,args,kwargs", ENTRY_POINTS, ids=IDS)
def test_hostile_text_in_every_string_argument(name, call, args, kwargs):
    """Strings in place of strings, and as the items of lists of strings."""
    for slot in _positions(args, kwargs):
        current = args[slot[1]] if slot[0] == "arg" else kwargs[slot[1]]
        if isinstance(current, str):
            wrap = lambda text: text
        elif isinstance(current, list) and all(isinstance(item, str) for item in current):
            wrap = lambda text: [text, text]
        else:
            continue
        for text in TEXTS:
            a, k = _with(args, kwargs, slot, wrap(text))
            survives(call, *a, **k)


@pytest.mark.parametrize("name,call,args,kwargs", ENTRY_POINTS, ids=IDS)
def test_wrong_arity_and_unknown_keywords(name, call, args, kwargs):
    survives(call)
    survives(call, *args, *args, **kwargs)
    survives(call, *args, bogus=1, **kwargs)
    survives(call, *args, **{"\ud800": 1})


@pytest.mark.parametrize("depth", [10, 1000, DEPTH])
def test_deeply_nested_template_trees_round_trip(depth):
    source = "<div>" * depth + "{{ x }}" + "</div>" * depth
    try:
        tree = tp.parse_template(source)
    except Exception:
        return
    survives(tp.compile_template, tree)
    survives(repr, tree)
    survives(lambda: tree == tree)
