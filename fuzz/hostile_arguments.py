"""Seeded hostile arguments for every function, constructor and method of the module.

Converting an argument can run Python code: a sequence's ``__len__``,
``__getitem__`` or ``__iter__``, an ``__index__``, a numpy-like bool's
``__bool__``, a dict key's ``__hash__`` or ``__eq__``, a collection. Each case
takes the valid arguments of one entry point, replaces some of them (or items
inside them) by objects that run such code, and calls it. The code drops the
tree the arguments were read from, collects, calls back into the module,
mutates other arguments, raises, or returns another type.

What must hold: the call returns or raises an ordinary Exception (a crash or a
sanitizer report ends the process; the internal-failure exception is a
BaseException and fails the case). When the hostile objects behaved like the
values they stand for (they ran code but changed nothing the call reads), the
call's result is the one the plain arguments give.

Run under the sanitized build (see the Makefile's fuzz-long target):

    python fuzz/hostile_arguments.py --seed 1 --seconds 600
    python fuzz/hostile_arguments.py --seed 7 --cases 2000
"""
import argparse
import gc
import json
import random
import sys
import time

from dravo_core._native import html_transform as ht
from dravo_core._native import i18n
from dravo_core._native import safe_eval as se
from dravo_core._native import template_formatter as tf
from dravo_core._native import template_parser as tp

SOURCE = (
    "{# a template comment long enough to sit on the heap #}"
    "<section class='a long attribute value around {{ title }}'>"
    "<d-card><d-fill data='{ alpha, beta as gamma, **rest }' name='s'>"
    "{{ alpha|upper }}</d-fill></d-card>"
    "<img src='/a/rather/long/path/to/an/image.png' d-if='shown' {# in a tag #}/>"
    "<d-slot name='a_slot_name' required>some text</d-slot>"
    "<!-- a markup comment -->"
    "</section>"
)
EMBEDDED = "<div>\n  <script>\n    var x = 1;\n  </script>\n  <style>p{}</style>\n</div>\n"


class Holder:
    """The only reference to a parsed tree, which hostile code may drop."""

    def __init__(self):
        self.tree = tp.parse_template(SOURCE)

    def drop(self):
        self.tree = None

    def records(self):
        """A reader of each record kind, read out of the tree."""
        tree = self.tree
        section = tree.elements[0]._0
        fill = section.body.elements[0]._0.body.elements[0]._0
        img = section.body.elements[1]._0
        attr = fill.start_tag.attrs[0]
        return {
            "template": tree, "section": section, "fill": fill, "img": img, "attr": attr,
            "pattern": attr.fill_data_pattern, "expr": fill.body.elements[0]._0,
            "text": section.body.elements[2]._0.body.elements[0]._0,
            "slot": tree.slots[0], "comment": tree.comments[0],
            "token": tree.used_variables[0], "element": tree.elements[0],
        }


# --- catalogs ------------------------------------------------------------------------

FTL = ("# @param {str} $name\nhello = Hello, { $name }!\n"
       "# @param {int} $n\ncount = { $n ->\n    [one] one\n   *[other] { NUMBER($n, profile: \"n\") } items\n}\n"
       "    .title = Counter\nlink = Go <a>here</a>\n")
FORMATS = {
    "number": {"n": {}}, "percent": {"p": {"input": {"affix": "required"}}}, "currency": {"c": {}},
    "date": {"d": {"length": "medium", "input": {"mode": "strict_text"}},
             "ds": {"length": "medium", "input": {"mode": "segments"}}},
    "time": {"t": {"length": "short", "input": {"mode": "strict_text"}},
             "ts": {"length": "short", "input": {"mode": "segments"}}},
    "datetime": {"dt": {"length": "medium", "time_zone_name": "none",
                        "input": {"mode": "strict_text"}},
                 "dts": {"length": "medium", "time_zone_name": "none",
                         "input": {"mode": "segments"}}},
    "relative_time": {"r": {"unit": "day"}}, "list": {"l": {"kind": "and", "length": "wide"}},
    "unit": {"u": {"width": "long"}},
}
REQUEST = json.dumps({
    "schema_version": 1, "active_locales": ["en", "de"],
    "packages": [{"name": "app", "source_locale": "en"}], "formats": FORMATS,
    "catalogs": [{"path": f"app/{locale}.ftl", "package": "app", "layer": "base",
                  "precedence": 0, "locale": locale, "source": source}
                 for locale, source in (("en", FTL), ("de", "hello = Hallo\n"))]})
COMPILER = i18n.CatalogCompiler()
CATALOG = COMPILER.compile(REQUEST)
TEXT_CATALOG = i18n.TextCatalog("en", "hello = Hello\n    .title = Hi\n", "a.ftl")
PLAN = tf.prepare_embedded_format(EMBEDDED)


# --- the entry points, each with valid arguments -----------------------------------------


def entry_points():
    """name -> function(holder) giving (callable, args, kwargs) with valid arguments."""
    def parts(cls, record):
        names = [n.split("=")[0] for n in cls.__text_signature__.strip("()").split(", ")]
        return [getattr(record, n) for n in names]

    def constructor(cls, key):
        return lambda h: (cls, parts(cls, h.records()[key]), {})

    def method(obj, name, *args, **kwargs):
        return lambda h: (getattr(obj, name), list(args), dict(kwargs))

    def function(fn, *args, **kwargs):
        return lambda h: (fn, list(args), dict(kwargs))

    c = CATALOG
    entries = {
        "Token": function(tp.Token, "a token's content", 3, 21, (1, 4)),
        "Comment": constructor(tp.Comment, "comment"),
        "Expr": constructor(tp.Expr, "expr"),
        "Text": constructor(tp.Text, "text"),
        "FillDataField": lambda h: (tp.FillDataField, parts(tp.FillDataField,
                                                            h.records()["pattern"].fields[1]), {}),
        "FillDataPattern": constructor(tp.FillDataPattern, "pattern"),
        "HtmlAttr": constructor(tp.HtmlAttr, "attr"),
        "HtmlStartTag": lambda h: (tp.HtmlStartTag, parts(tp.HtmlStartTag,
                                                          h.records()["section"].start_tag), {}),
        "HtmlEndTag": lambda h: (tp.HtmlEndTag, parts(tp.HtmlEndTag,
                                                      h.records()["section"].end_tag), {}),
        "Node.WithBody": constructor(tp.Node.WithBody, "section"),
        "Node.SelfClosing": constructor(tp.Node.SelfClosing, "img"),
        "TemplateElement.Node": lambda h: (tp.TemplateElement.Node, [h.records()["section"]], {}),
        "TemplateElement.Expr": lambda h: (tp.TemplateElement.Expr, [h.records()["expr"]], {}),
        "TemplateElement.Text": lambda h: (tp.TemplateElement.Text, [h.records()["text"]], {}),
        "StaticNamedSlot": constructor(tp.StaticNamedSlot, "slot"),
        "Template": constructor(tp.Template, "template"),
        "TagRules": function(tp.TagRules, allowed_attrs=[["id", "d-id"]], required_attrs=[["id"]],
                             allowed_slots=["default"], required_slots=["default"],
                             slot_data_fields={"default": ["a", "b"]}),
        "TemplateElement.__getitem__": lambda h: (h.records()["element"].__getitem__, [0], {}),
        "Token.__eq__": lambda h: (h.records()["token"].__eq__, [h.records()["token"]], {}),
        "Template.__ne__": lambda h: (h.records()["template"].__ne__, [h.records()["template"]], {}),
        "parse_template": function(tp.parse_template, SOURCE, "python",
                                   {"my-tag": tp.TagRules(allowed_attrs=[["id"]])}),
        "compile_template": lambda h: (tp.compile_template, [h.records()["template"], "python"], {}),
        "analyze_browser_source": function(tp.analyze_browser_source, "a + b.c($event)",
                                           "expression"),
        "analyze_component_scope_writes": function(tp.analyze_component_scope_writes,
                                                   "this.x = 1; $component.y = 2"),
        "analyze_component_source": function(tp.analyze_component_source,
                                             "({ a: 1, init() { $component.c = 3 } })"),
        "safe_eval": function(se.safe_eval, "a.b[c](d, *e, k=f) if g else [h for h in i]"),
        "format_template": function(tf.format_template, "<div x='{{ a }}'>{# c #}</div>"),
        "python_expression_provider": function(tf.python_expression_provider),
        "prepare_embedded_format": function(tf.prepare_embedded_format, EMBEDDED),
        "finish_embedded_format": function(
            tf.finish_embedded_format, PLAN,
            [("unchanged", PLAN.id, request[0], None, None, None) for request in PLAN.requests]),
        "transform_html": function(ht.transform_html, "<div class='a'><p>x</p></div>", ["data-r"],
                                   ["data-a"], check_end_names=True,
                                   track_added_attributes_for_tags_with_this_attribute="class"),
        "mark_html": function(ht.mark_html, "<div><p data-p='1'></p>x</div>", ["data-r"],
                              "data-p"),
        "canonicalize_locale": function(i18n.canonicalize_locale, "zh-hant-tw"),
        "locale_direction": function(i18n.locale_direction, "ar"),
        "TextCatalog": function(i18n.TextCatalog, "en", "hello = Hello\n", "a.ftl"),
        "TextCatalog.format": method(TEXT_CATALOG, "format", "hello", attribute="title"),
        "TextCatalog.entries": method(TEXT_CATALOG, "entries"),
        "CatalogCompiler": function(i18n.CatalogCompiler),
        "CatalogCompiler.compile": method(COMPILER, "compile", REQUEST),
        "CatalogCompiler.compile_link_unit": method(COMPILER, "compile_link_unit", REQUEST),
        "CatalogCompiler.analyze_source": method(COMPILER, "analyze_source", "app/en.ftl", FTL),
        "CatalogCompiler.clear": method(COMPILER, "clear"),
        "CompiledCatalog.artifact_json": method(c, "artifact_json"),
        "CompiledCatalog.browser_artifact_json": method(
            c, "browser_artifact_json", "en", '{"outputs":["hello"],"messages":["count"]}'),
        "CompiledCatalog.browser_parser_artifact_json": method(
            c, "browser_parser_artifact_json", "en"),
        "CompiledCatalog.format": method(c, "format", "en", "count", '{"n":{"type":"int","value":"3"}}',
                                         attribute=None),
        "CompiledCatalog.resolve_json": method(c, "resolve_json", "en", "hello",
                                                '{"name":{"type":"str","value":"Ana"}}'),
        "CompiledCatalog.resolve_rich_json": method(c, "resolve_rich_json", "en", "link", "{}",
                                                    "[]"),
        "CompiledCatalog.format_number": method(c, "format_number", "de", "n", "1234.5"),
        "CompiledCatalog.parse_number_json": method(c, "parse_number_json", "de", "n", "1.234,5"),
        "CompiledCatalog.format_percent": method(c, "format_percent", "en", "p", "0.25"),
        "CompiledCatalog.parse_percent_json": method(c, "parse_percent_json", "en", "p", "25%"),
        "CompiledCatalog.format_currency": method(c, "format_currency", "en", "c", "12.5", "EUR"),
        "CompiledCatalog.format_date": method(c, "format_date", "en", "d", 1987, 11, 23),
        "CompiledCatalog.parse_date_json": method(c, "parse_date_json", "en", "d", "Nov 23, 1987"),
        "CompiledCatalog.parse_date_segments_json": method(
            c, "parse_date_segments_json", "en", "ds", "1987", "11", "23"),
        "CompiledCatalog.format_time": method(c, "format_time", "en", "t", 13, 47, 59, 0),
        "CompiledCatalog.parse_time_json": method(c, "parse_time_json", "en", "t", "1:47\u202fPM"),
        "CompiledCatalog.parse_time_segments_json": method(
            c, "parse_time_segments_json", "en", "ts", "1", "47", None, "PM"),
        "CompiledCatalog.format_datetime": method(
            c, "format_datetime", "en", "dt", 1987, 11, 23, 13, 47, 59, 0, "Europe/Paris", 3600, 0),
        "CompiledCatalog.parse_datetime_json": method(
            c, "parse_datetime_json", "en", "dt", "Nov 23, 1987, 1:47:59\u202fPM"),
        "CompiledCatalog.parse_datetime_segments_json": method(
            c, "parse_datetime_segments_json", "en", "dts", "1987", "11", "23", "1", "47", "59",
            "PM"),
        "CompiledCatalog.format_relative_time": method(c, "format_relative_time", "en", "r", "-1",
                                                       "day"),
        "CompiledCatalog.format_list": method(c, "format_list", "en", "l", ["a", "b", "c"]),
        "CompiledCatalog.format_unit": method(c, "format_unit", "en", "u", "3", "kilometer"),
    }
    return entries


ENTRY_POINTS = entry_points()


# --- code that runs while an argument converts ---------------------------------------------


class Chaos:
    """What the hostile objects of one case do when they run."""

    EXCEPTIONS = (ValueError, TypeError, KeyError, IndexError, RuntimeError, OverflowError,
                  StopIteration)

    def __init__(self, rng, holder):
        self.rng = rng
        self.holder = holder
        self.victims = []  # Containers among the arguments, which code may change.
        self.honest = True  # Nothing the call reads was changed, nothing raised.
        self.armed = False  # Only while the call runs.
        self.depth = 0

    def __call__(self, source):
        """Runs while `source`, a stand-in among the arguments, is read."""
        if not self.armed or self.depth > 0:  # No chaos inside chaos.
            return
        self.depth += 1
        try:
            self.act(self.rng.random(), source)
        except BaseException:
            self.honest = False
            raise
        finally:
            self.depth -= 1

    def act(self, roll, source):
        if roll < 0.05:
            # Empty the dicts that hold the stand-in: the call's keyword
            # dict among them, so that only the call itself holds its
            # arguments. Emptying a dict that is an argument changes it.
            for referrer in gc.get_referrers(source):
                if type(referrer) is dict and any(v is source for v in referrer.values()):
                    if any(referrer is victim for victim in self.victims):
                        self.honest = False
                    referrer.clear()
        elif roll < 0.35:
            self.holder.drop()
            gc.collect()
        elif roll < 0.45:
            gc.collect()
        elif roll < 0.60:
            # Freed memory handed out again, and the module entered anew.
            garbage = [tp.parse_template(SOURCE.replace("alpha", "x" * n)) for n in range(1, 4)]
            repr(garbage[0].elements[0]._0)
            tp.compile_template(garbage[1])
        elif roll < 0.70:
            name = self.rng.choice(sorted(ENTRY_POINTS))
            fn, args, kwargs = ENTRY_POINTS[name](Holder())
            try:
                fn(*args, **kwargs)
            except Exception:
                pass
        elif roll < 0.85 and self.victims:
            self.honest = False
            victim = self.rng.choice(self.victims)
            if isinstance(victim, dict):
                victim.clear() if self.rng.random() < 0.5 else victim.update({"x": object()})
            elif isinstance(victim, list):
                choice = self.rng.random()
                if choice < 0.4:
                    victim.clear()
                elif choice < 0.7:
                    victim.append(object())
                else:
                    victim[:] = [None] * len(victim)
        elif roll < 0.95:
            self.honest = False
            raise self.rng.choice(self.EXCEPTIONS)("raised while converting")


# --- hostile stand-ins -----------------------------------------------------------------------


class Lazy:
    """Not a list: a sequence whose items are handed out on access."""

    def __init__(self, items, chaos, length=None):
        self.items, self.chaos = items, chaos
        self.length = len(items) if length is None else length

    def __len__(self):
        self.chaos(self)
        return self.length

    def __getitem__(self, i):
        self.chaos(self)
        return self.items[i]


class BadLen(Lazy):
    def __len__(self):
        self.chaos(self)
        raise RuntimeError("no length")


class ChaosReads:
    """Mixed into a list or tuple subclass: its length and items run code."""

    def __len__(self):
        self.chaos(self)
        return super().__len__()

    def __getitem__(self, i):
        self.chaos(self)
        return super().__getitem__(i)


class ChaosList(ChaosReads, list):
    def __init__(self, items, chaos):
        super().__init__(items)
        self.chaos = chaos

    def __iter__(self):
        i = 0
        while True:
            self.chaos(self)
            if i >= list.__len__(self):
                return
            yield list.__getitem__(self, i)
            i += 1


class ChaosTuple(ChaosReads, tuple):
    def __new__(cls, items, chaos):
        made = super().__new__(cls, items)
        made.chaos = chaos
        return made

    def __iter__(self):
        for item in tuple.__iter__(self):
            self.chaos(self)
            yield item


class ChaosStr(str):
    """Equal to its text; hashing and comparing run code."""

    def __new__(cls, text, chaos):
        made = super().__new__(cls, text)
        made.chaos = chaos
        return made

    def __hash__(self):
        self.chaos(self)
        return str.__hash__(self)

    def __eq__(self, other):
        self.chaos(self)
        return str.__eq__(self, other)


class ChaosInt(int):
    def __new__(cls, value, chaos):
        made = super().__new__(cls, value)
        made.chaos = chaos
        return made

    def __index__(self):
        self.chaos(self)
        return int(self)


class Index:
    """An integer only through __index__, which runs code (and may lie)."""

    def __init__(self, value, chaos):
        self.value, self.chaos = value, chaos

    def __index__(self):
        self.chaos(self)
        return self.value


def numpy_bool(value, chaos):
    class Bool:
        def __bool__(self):
            chaos(self)
            return value

    Bool.__name__ = Bool.__qualname__ = "bool_"
    Bool.__module__ = "numpy"
    return Bool()


class Impostor:
    """Of no type the module accepts; its protocol methods run code."""

    def __init__(self, chaos):
        self.chaos = chaos

    def __eq__(self, other):
        self.chaos(self)
        return False

    def __hash__(self):
        self.chaos(self)
        return 0

    def __str__(self):
        self.chaos(self)
        return "impostor"

    def __index__(self):
        self.chaos(self)
        return "not an int"

    def __len__(self):
        self.chaos(self)
        return 1


def hostile(value, rng, chaos, depth=0):
    """A stand-in for `value` that runs `chaos` while it is read."""
    roll = rng.random()
    if roll < 0.08:
        chaos.honest = False
        return Impostor(chaos)
    if isinstance(value, bool):
        if roll < 0.7:
            return numpy_bool(value, chaos)
        chaos.honest = False
        return int(value)
    if isinstance(value, int):
        if roll < 0.5:
            return Index(value, chaos)
        if roll < 0.8:
            return ChaosInt(value, chaos)
        chaos.honest = False
        return rng.choice([-1, 2**64, 2**32, Index("x", chaos), 1.5])
    if isinstance(value, str):
        if roll < 0.8:
            return ChaosStr(value, chaos)
        chaos.honest = False
        return rng.choice(["\ud800", "", value * 3, b"bytes"])
    if isinstance(value, (list, tuple)):
        items = [hostile(item, rng, chaos, depth + 1) if depth < 2 and rng.random() < 0.3
                 else item for item in value]
        if isinstance(value, tuple) and not 0.3 <= roll < 0.5:
            chaos.honest = False  # Where a tuple is required, only a tuple passes.
        if roll < 0.3:
            made = ChaosList(items, chaos)
            chaos.victims.append(made)
            return made
        if roll < 0.5:
            return ChaosTuple(items, chaos)
        if roll < 0.75:
            return Lazy(items, chaos, len(items) if rng.random() < 0.8 else 10**6)
        if roll < 0.85:
            return BadLen(items, chaos)
        chaos.honest = False
        return rng.choice([iter(items), {i: v for i, v in enumerate(items)}, "abc"])
    if isinstance(value, dict):
        made = {ChaosStr(k, chaos) if isinstance(k, str) else k:
                hostile(v, rng, chaos, depth + 1) if depth < 2 and rng.random() < 0.5 else v
                for k, v in value.items()}
        chaos.victims.append(made)
        return made
    if value is None:
        return None
    return value  # A record of the tree, a catalog: read as it is.


# --- cases ---------------------------------------------------------------------------------


class Fault(AssertionError):
    pass


def outcome(fn, args, kwargs):
    """('ok', repr of the result) or ('raised', exception type)."""
    try:
        result = fn(*args, **kwargs)
    except Exception as error:  # Ordinary failures; the panic is a BaseException.
        return ("raised", type(error).__name__)
    text = repr(result)
    # An object without a value form (a catalog, a plan) counts by its class.
    return ("ok", type(result).__name__ if " object at 0x" in text else text)


def run_case(rng, name):
    make = ENTRY_POINTS[name]
    expected = outcome(*make(Holder()))
    deterministic = expected == outcome(*make(Holder()))
    holder = Holder()
    fn, args, kwargs = make(holder)
    chaos = Chaos(rng, holder)
    rate = rng.choice([0.3, 0.6, 1.0])
    args = [hostile(a, rng, chaos) if rng.random() < rate else a for a in args]
    kwargs = {k: hostile(v, rng, chaos) if rng.random() < rate else v for k, v in kwargs.items()}
    thresholds = gc.get_threshold()
    if rng.random() < 0.2:
        gc.set_threshold(1, 1, 1)  # Collections at nearly every allocation.
    chaos.armed = True
    try:
        got = outcome(fn, args, kwargs)
    finally:
        chaos.armed = False
        gc.set_threshold(*thresholds)
    del args, kwargs
    if chaos.honest and deterministic and got != expected:
        raise Fault(f"{name}: {got!r} where the plain arguments give {expected!r}")


def run(seed, cases=None, seconds=None, names=None, report=None):
    rng = random.Random(seed)
    names = sorted(names or ENTRY_POINTS)
    deadline = time.monotonic() + seconds if seconds else None
    done = 0
    while (cases is None or done < cases) and (deadline is None or time.monotonic() < deadline):
        name = names[done % len(names)] if rng.random() < 0.5 else rng.choice(names)
        where = f"seed {seed}, case {done + 1}"
        try:
            run_case(rng, name)
        except Fault as fault:
            raise Fault(f"{where}: {fault}") from fault
        except KeyboardInterrupt:
            raise
        except BaseException as error:
            raise Fault(f"{where}: {name}: {type(error).__name__}: {error}") from error
        done += 1
        if report and done % 1000 == 0:
            report(f"{done} cases")
    return done


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--cases", type=int)
    parser.add_argument("--seconds", type=float)
    args = parser.parse_args()
    if args.cases is None and args.seconds is None:
        args.cases = 1000
    print(f"hostile arguments: seed {args.seed}", file=sys.stderr, flush=True)
    start = time.monotonic()
    done = run(args.seed, args.cases, args.seconds,
               report=lambda text: print(text, file=sys.stderr, flush=True))
    print(f"hostile arguments: {done} cases over {len(ENTRY_POINTS)} entry points "
          f"(seed {args.seed}) in {time.monotonic() - start:.0f}s, nothing found")


if __name__ == "__main__":
    main()
