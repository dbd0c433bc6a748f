"""Repeated calls leave nothing behind.

Every public entry point of the native module is called thousands of times,
on a path that succeeds and on a path that fails, after a warm-up that fills
the module's bounded caches. Afterwards the process must hold no more
garbage-collected objects, allocator blocks, traced Python memory or heap
bytes than before, up to a small slack for interpreter free lists, and the
arguments must not have gained references. A missing decref, an exception
object kept alive or a C++ buffer never freed shows up as growth proportional
to the number of calls. Nothing here is timed.
"""

import ctypes
import ctypes.util
import gc
import json
import sys
import tracemalloc

import pytest

from dravo_core._native import html_transform as ht
from dravo_core._native import i18n
from dravo_core._native import safe_eval as se
from dravo_core._native import template_formatter as tf
from dravo_core._native import template_parser as tp

WARM_UP = 100
CALLS = 1000
# Growth allowed over CALLS rounds. A leak of one object or one small buffer
# per call grows by CALLS; the slack is far below that.
SLACK_OBJECTS = 20
SLACK_BLOCKS = 200
SLACK_TRACED_BYTES = 8 * 1024
SLACK_HEAP_BYTES = 32 * 1024


# --- measuring -------------------------------------------------------------------


def _heap_bytes_reader():
    """Bytes the C allocator has handed out and not taken back, or None.

    Under AddressSanitizer its own counter; otherwise glibc's mallinfo2. Both
    see C++ allocations, which the Python-side counters do not.
    """
    process = ctypes.CDLL(None)
    asan = getattr(process, "__sanitizer_get_current_allocated_bytes", None)
    if asan is not None:
        asan.restype = ctypes.c_size_t
        return lambda: asan()
    mallinfo2 = getattr(process, "mallinfo2", None)
    if mallinfo2 is None:
        return None

    class MallInfo2(ctypes.Structure):
        _fields_ = [(name, ctypes.c_size_t) for name in
                    ("arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks",
                     "uordblks", "fordblks", "keepcost")]

    mallinfo2.restype = MallInfo2
    return lambda: (lambda info: info.uordblks + info.hblkhd)(mallinfo2())


HEAP_BYTES = _heap_bytes_reader()


def _snapshot():
    gc.collect()
    return {
        "objects": len(gc.get_objects()),
        "blocks": sys.getallocatedblocks(),
        "traced bytes": tracemalloc.get_traced_memory()[0],
        "heap bytes": HEAP_BYTES() if HEAP_BYTES else 0,
    }


SLACK = {"objects": SLACK_OBJECTS, "blocks": SLACK_BLOCKS,
         "traced bytes": SLACK_TRACED_BYTES, "heap bytes": SLACK_HEAP_BYTES}


@pytest.fixture(scope="module", autouse=True)
def traced():
    started = not tracemalloc.is_tracing()
    if started:
        tracemalloc.start()
    yield
    if started:
        tracemalloc.stop()


def expect_no_growth(scenario):
    """Runs the scenario's calls WARM_UP + CALLS times; fails on growth.

    A scenario returns the objects it passes as arguments, so that their
    reference counts can be checked as well.
    """
    held = [arg for arg in scenario() if not _immortal(arg)]
    for _ in range(WARM_UP):
        scenario()
    counts = [sys.getrefcount(arg) for arg in held]
    before = _snapshot()
    for _ in range(CALLS):
        scenario()
    after = _snapshot()
    grown = {key: after[key] - before[key] for key in before
             if after[key] - before[key] > SLACK[key]}
    assert not grown, f"growth over {CALLS} calls: {grown}"
    assert [sys.getrefcount(arg) for arg in held] == counts, "arguments gained references"


def _immortal(value):
    return sys.getrefcount(value) > 2**30


def fails(call, *args, **kwargs):
    """Calls on an error path; the call must raise an ordinary exception."""
    try:
        call(*args, **kwargs)
    except Exception:
        return
    raise AssertionError(f"{call!r} did not fail")


def text(value):
    """A fresh, uninterned copy, so that its reference count is its own."""
    return "".join([value[:1], value[1:]]) if len(value) > 1 else value


# --- module functions ---------------------------------------------------------------

HTML = text("<div class='a'><p>x</p><br/><span d-if='y'>z</span></div>")
TEMPLATE = text("<div x='{{ a }}'>{{ b|upper }}{# c #}<d-if cond='z'>t</d-if>"
                "<d-for each='i in xs'>{{ i }}</d-for></div>")
BROKEN_TEMPLATE = text("<div><p></div>")
FORMATTED = text("<div x='{{ a }}'>{# c #}<d-if cond='z'>t</d-if></div>")


def html_transform_calls():
    roots, attrs = [text("data-r")], [text("data-a")]
    ht.transform_html(HTML, roots, attrs, check_end_names=True,
                      track_added_attributes_for_tags_with_this_attribute="d-if")
    fails(ht.transform_html, text("<div></p>"), roots, attrs, check_end_names=True)
    fails(ht.transform_html, HTML, [1], attrs)
    return HTML, roots, attrs


def mark_html_calls():
    roots, marker = [text("data-r")], text("data-p")
    ht.mark_html(HTML, roots, marker)
    fails(ht.mark_html, HTML, roots, 1)
    fails(ht.mark_html, HTML, roots, "\ud800")
    return HTML, roots, marker


def locale_calls():
    locale = text("zh-hant-tw")
    i18n.canonicalize_locale(locale)
    i18n.locale_direction(text("ar"))
    fails(i18n.canonicalize_locale, text("en_US!"))
    fails(i18n.locale_direction, text("nope-nope-nope"))
    return (locale,)


def safe_eval_calls():
    source = text("a.b[c](d, *e, k=f) if g else [h for h in i] + {j: k}")
    se.safe_eval(source)
    fails(se.safe_eval, text("import os"))
    fails(se.safe_eval, text("a +"))
    return (source,)


def format_template_calls():
    tf.format_template(FORMATTED)
    fails(tf.format_template, BROKEN_TEMPLATE)
    tf.python_expression_provider()
    return FORMATTED, BROKEN_TEMPLATE


EMBEDDED = text("<div>\n  <script>\n    var x = 1;\n  </script>\n  <style>p{}</style>\n</div>\n")


def embedded_format_calls():
    plan = tf.prepare_embedded_format(EMBEDDED)
    plan.id, plan.formatted_source, plan.notices  # noqa: B018 - reading the attributes
    replies = [("unchanged", plan.id, request[0], None, None, None) for request in plan.requests]
    tf.finish_embedded_format(plan, replies)
    fails(tf.finish_embedded_format, plan, [("formatted", "sha256:0", "x", "y", "p", None)])
    fails(tf.prepare_embedded_format, BROKEN_TEMPLATE)
    return (EMBEDDED,)


def parse_template_calls():
    rules = {text("my-tag"): tp.TagRules(allowed_attrs=[[text("a")]], allowed_slots=[text("s")])}
    tp.parse_template(TEMPLATE, "python", rules)
    try:
        tp.parse_template(BROKEN_TEMPLATE)
    except Exception as error:  # the diagnostic is built lazily by some paths
        diagnostic = getattr(error, "diagnostic", None)
        if diagnostic is not None:
            walk(diagnostic)
    fails(tp.parse_template, TEMPLATE, "cobol")
    fails(tp.parse_template, TEMPLATE, None, {1: 2})
    return TEMPLATE, rules


TREE = tp.parse_template(TEMPLATE)


def compile_template_calls():
    tp.compile_template(TREE, "python")
    fails(tp.compile_template, TREE, "js")
    fails(tp.compile_template, 1)
    return (TREE,)


def browser_analysis_calls():
    source = text("a + b.c($event, (x) => x * d)")
    tp.analyze_browser_source(source, "expression")
    tp.analyze_browser_source(text("x = 1; y++"), "statement")
    tp.analyze_browser_source(text("a +"), "expression")
    fails(tp.analyze_browser_source, source, "nope")
    fails(tp.analyze_browser_source, 1, "expression")
    return (source,)


def component_analysis_calls():
    source = text("({ a: 1, init() { this.b = 2; $component.c = 3 } })")
    tp.analyze_component_scope_writes(text("this.x = 1; $component.y = 2"))
    tp.analyze_component_source(source)
    tp.analyze_component_scope_writes(text("this.x = ("))
    tp.analyze_component_source(text("({ a: "))
    fails(tp.analyze_component_scope_writes, b"this.x = 1")
    fails(tp.analyze_component_source, None)
    return (source,)


# --- syntax tree classes -------------------------------------------------------------


def walk(value, depth=0):
    """Reads every attribute, repr and equality of a tree value, recursively."""
    if depth > 12:
        return
    if depth == 0:
        repr(value)
        assert value == value
    if isinstance(value, (list, tuple)):
        for item in value:
            walk(item, depth + 1)
        return
    if isinstance(value, (str, int, bool, type(None), frozenset)):
        return
    for name in _fields(type(value)):
        walk(getattr(value, name), depth + 1)


_FIELDS = {}


def _fields(cls):
    """The data attributes of a tree class: its getters and match arguments."""
    if cls not in _FIELDS:
        names = [name for name in dir(cls)
                 if not name.startswith("_") and not callable(getattr(cls, name, None))]
        names += [name for name in getattr(cls, "__match_args__", ()) if name not in names]
        _FIELDS[cls] = names
    return _FIELDS[cls]


def tree_walk_calls():
    walk(TREE)
    tree = tp.parse_template(TEMPLATE)
    assert tree == TREE and not (tree != TREE)
    hash(tp.TagRules())
    return (TREE,)


def token(content="x"):
    return tp.Token(content, 0, len(content.encode()), (1, 1))


def construction_calls():
    t = token()
    kind = tp.HtmlAttrKind.Static
    attr = tp.HtmlAttr(t, t, t, t, '"', kind, [tp.Comment(t, t)], [t],
                       fill_data_pattern=tp.FillDataPattern(t, t, [tp.FillDataField(t, t)], None))
    start = tp.HtmlStartTag(t, t, [attr], False, [])
    end = tp.HtmlEndTag(t, t, [])
    expr = tp.Expr(t, t, [t], [])
    body = tp.Template([tp.TemplateElement.Expr(expr), tp.TemplateElement.Text(tp.Text(t))], [], [t],
                       [tp.StaticNamedSlot(t, True)])
    node = tp.Node.WithBody(start, end, body, [t], [], [], False)
    leaf = tp.Node.SelfClosing(start, [], [], [], False)
    tree = tp.Template([tp.TemplateElement.Node(node), tp.TemplateElement.Node(leaf)], [], [], [])
    repr(tree)
    assert tree == tree
    tp.TagRules(allowed_attrs=[["a"]], required_attrs=[["a", "b"]], allowed_slots=["s"],
                required_slots=[], slot_data_fields={"s": ["f"]})
    fails(tp.Token, "x", -1, 1, (1, 1))
    fails(tp.Token, "\ud800", 0, 1, (1, 1))
    fails(tp.HtmlAttr, t, t, t, t, '"', 3, [], [])
    fails(tp.Template, [1], [], [], [])
    fails(tp.Node.WithBody, start, end, body, [1], [], [], False)
    fails(tp.TagRules, allowed_attrs=[1])
    return (t,)


# --- catalogs ----------------------------------------------------------------------

FORMATS = {
    "number": {"plain": {}},
    "percent": {"p": {"input": {"affix": "required"}}},
    "currency": {"c": {}},
    "date": {"d": {"length": "medium", "input": {"mode": "strict_text"}},
             "d_seg": {"length": "medium", "input": {"mode": "segments"}}},
    "time": {"t": {"length": "short", "input": {"mode": "strict_text"}},
             "t_seg": {"length": "short", "input": {"mode": "segments"}}},
    "datetime": {"dt": {"length": "medium", "time_zone_name": "none", "input": {"mode": "strict_text"}},
                 "dt_seg": {"length": "medium", "time_zone_name": "none",
                            "input": {"mode": "segments"}}},
    "relative_time": {"r": {"unit": "day"}},
    "list": {"l": {"kind": "and", "length": "wide"}},
    "unit": {"u": {"width": "long"}},
}

FTL = ("# @param {str} $name\n"
       "hello = Hello, { $name }!\n"
       "# @param {int} $n\n"
       "count = { $n ->\n    [one] one item\n   *[other] { NUMBER($n, profile: \"plain\") } items\n}\n"
       "    .title = Counter\n"
       "link = Go <a>{ -brand }</a>\n"
       "-brand = Dravo\n")


def compile_request(catalogs, **extra):
    body = {"schema_version": 1, "active_locales": ["en", "de"],
            "packages": [{"name": "app", "source_locale": "en"}],
            "catalogs": catalogs, "formats": FORMATS}
    body.update(extra)
    return json.dumps(body)


def catalog(path, source, locale="en"):
    return {"path": path, "package": "app", "layer": "base", "precedence": 0, "locale": locale,
            "source": source}


REQUEST = compile_request([catalog("app/en.ftl", FTL), catalog("app/de.ftl", "hello = Hallo\n", "de")])
BAD_REQUEST = compile_request([catalog("app/en.ftl", "hello = { $x\n")])


def compiler_calls():
    compiler = i18n.CatalogCompiler()
    compiler.compile(REQUEST)
    compiler.compile(REQUEST)  # from the compiler's cache
    compiler.analyze_source("app/en.ftl", FTL)
    unit = compiler.compile_link_unit(REQUEST)
    compiler.clear()
    fails(compiler.compile, BAD_REQUEST)
    fails(compiler.compile, "{")
    fails(compiler.analyze_source, "a.ftl", "broken\n")
    fails(compiler.compile_link_unit, BAD_REQUEST)
    fails(i18n.CatalogCompiler().compile, compile_request(
        [], packages=[], link_units=[{"artifact_json": unit[:-1], "layer": "v", "precedence": 0}]))
    return (REQUEST,)


COMPILED = i18n.CatalogCompiler().compile(REQUEST)
NAME = json.dumps({"name": {"type": "str", "value": "Ana"}})
COUNT = json.dumps({"n": {"type": "int", "value": "1234"}})


def compiled_catalog_calls():
    c = COMPILED
    c.artifact_json()
    c.browser_artifact_json("en", '{"outputs":["hello"],"messages":["count"]}')
    c.browser_parser_artifact_json("en")
    c.format("en", "hello", NAME)
    c.format("de", "count", attribute="title")
    c.resolve_json("en", "count", COUNT)
    c.resolve_rich_json("en", "link", "{}", "[]")
    c.schema_version, c.revision, c.formats_revision  # noqa: B018 - reading the attributes
    fails(c.browser_artifact_json, "en", '{"outputs":["nope"]}')
    fails(c.browser_parser_artifact_json, "en_US")
    fails(c.format, "fr", "hello")
    fails(c.format, "en", "hello", "{")
    fails(c.resolve_json, "en", "nope")
    fails(c.resolve_rich_json, "en", "link", "{}", '["a"]')
    fails(c.format, "en", "hello", COUNT)
    return (c,)


def compiled_number_calls():
    c = COMPILED
    c.format_number("de", "plain", "1234.5")
    c.parse_number_json("de", "plain", "1.234,5")
    c.parse_number_json("de", "plain", "1,2,3")
    c.format_percent("en", "p", "0.25")
    c.parse_percent_json("en", "p", "25%")
    c.format_currency("en", "c", "12.5", "EUR")
    c.format_unit("en", "u", "3", "kilometer")
    c.format_list("en", "l", ["a", "b", "c"])
    c.format_relative_time("en", "r", "-1", "day")
    fails(c.format_number, "de", "nope", "1")
    fails(c.format_number, "de", "plain", "x")
    fails(c.format_percent, "en", "p", None)
    fails(c.format_currency, "en", "c", "1", "EURO")
    fails(c.format_unit, "en", "u", "1", "parsec-nope")
    fails(c.format_list, "en", "l", [1])
    fails(c.format_relative_time, "en", "r", "x", "day")
    fails(c.format_relative_time, "en", "r", -1, "day")
    return (c,)


def compiled_temporal_calls():
    c = COMPILED
    c.format_date("en", "d", 1987, 11, 23)
    c.parse_date_json("en", "d", "Nov 23, 1987")
    c.parse_date_segments_json("en", "d_seg", "1987", "11", "23")
    c.format_time("en", "t", 13, 47, 59, 0)
    c.parse_time_json("en", "t", "1:47\u202fPM")
    c.parse_time_segments_json("en", "t_seg", "1", "47", None, "PM")
    c.format_datetime("en", "dt", 1987, 11, 23, 13, 47, 59, 0, "Europe/Paris", 3600, 0)
    c.parse_datetime_json("en", "dt", "Nov 23, 1987, 1:47:59\u202fPM")
    c.parse_datetime_segments_json("en", "dt_seg", "1987", "11", "23", "1", "47", "59", "PM")
    fails(c.format_date, "en", "d", 1987, 13, 23)
    fails(c.parse_date_json, "en", "d", None)
    fails(c.format_time, "en", "t", 25, 0, 0, 0)
    fails(c.format_datetime, "en", "dt", 1987, 13, 23, 13, 47, 59, 0, "UTC", 0, 0)
    fails(c.format_datetime, "en", "dt", 1987, 11, 23, 13, 47, 59, 0, "UTC", 0, 1.5)
    fails(c.parse_datetime_json, "en", "nope", "x")
    return (c,)


def text_catalog_calls():
    source = text("hello = Hello\n    .title = Hi\nplain = Plain\n")
    catalog = i18n.TextCatalog("en", source, "a.ftl")
    catalog.entries(), catalog.origin  # noqa: B018 - reading the attribute
    catalog.format("hello")
    catalog.format("hello", attribute="title")
    fails(catalog.format, "nope")
    fails(catalog.format, "hello", "nope")
    fails(i18n.TextCatalog, "en", "broken\n", "a.ftl")
    fails(i18n.TextCatalog, "en", "a = { $x }\n", "a.ftl")
    fails(i18n.TextCatalog, "en", "a = A\n", None)
    return (source,)


SCENARIOS = [
    html_transform_calls, mark_html_calls, locale_calls, safe_eval_calls, format_template_calls,
    embedded_format_calls, parse_template_calls, compile_template_calls, browser_analysis_calls,
    component_analysis_calls, tree_walk_calls, construction_calls, compiler_calls,
    compiled_catalog_calls, compiled_number_calls, compiled_temporal_calls, text_catalog_calls,
]


@pytest.mark.parametrize("scenario", SCENARIOS, ids=[s.__name__ for s in SCENARIOS])
def test_repeated_calls_do_not_grow_the_process(scenario):
    expect_no_growth(scenario)
