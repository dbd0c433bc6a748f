"""Message catalog rows: CompiledCatalog.format and resolve_rich_json beside
fluent.runtime and fluent_compiler, CatalogCompiler.compile beside
fluent_compiler, and analyze_source beside fluent.syntax.

The peers get the same messages as ours without the formatter profile
option (`NUMBER($n)` for `NUMBER($n, profile: "plain")`), which they do not
know, and the same arguments. The native figures are
bench/catalog_runtime_bench.cc (format and rich resolution of messages of
the same shapes), bench/catalog_compiler_bench.cc (whose generated project
the compile rows use) and bench/fluent_bench.cc (the parser alone, over the
same files).
"""

import json
import os
import pathlib

from compare_support import (ROOT, Row, Unavailable, attempt, field, importable, measure, run_limited,
                             run_native)

MESSAGES = """\
-brand = Dravo
    .gender = feminine
# @param {str} $name
hello = Hello, { $name }, welcome back!
# @param {int} $n
files = { $n ->
    [0] nothing
    [one] one file
   *[other] { NUMBER($n, profile: "plain") } files
}
# @param {str} $name
welcome = Welcome, { $name }, to { -brand }!
# @param {int} $count
emails = { $count ->
    [0] No new messages
    [one] One new message
   *[other] { NUMBER($count, profile: "plain") } new messages
}
# @param {str} $gender
liked = { $gender ->
    [female] She liked your post
    [male] He liked your post
   *[other] They liked your post
}
login = Sign in
    .title = Sign in to { -brand }
    .accesskey = S
"""

# (message, attribute, arguments) for each call; the three groups are three rows.
TEXT_CALLS = [("hello", None, {"name": ("str", "Ann")})]
PLURAL_CALLS = [("files", None, {"n": ("int", "12345")})]
MIXED_CALLS = [
    ("welcome", None, {"name": ("str", "Ann")}),
    ("emails", None, {"count": ("int", "0")}),
    ("emails", None, {"count": ("int", "1")}),
    ("emails", None, {"count": ("int", "1234")}),
    ("liked", None, {"gender": ("str", "female")}),
    ("liked", None, {"gender": ("str", "other")}),
    ("login", None, {}),
    ("login", "title", {}),
]



def firefox_ftl():
    """The Firefox catalogs: $DRAVO_FIREFOX_FTL, or shared/reference/firefox-ftl
    beside the checkout (or beside the directory that holds it)."""
    explicit = os.environ.get("DRAVO_FIREFOX_FTL")
    if explicit:
        return pathlib.Path(explicit)
    for base in (ROOT.parent, ROOT.parent.parent):
        candidate = base / "shared" / "reference" / "firefox-ftl"
        if candidate.is_dir():
            return candidate
    return ROOT.parent / "shared" / "reference" / "firefox-ftl"


def peer_text(source):
    """The messages as the peers read them: without our profile option."""
    return source.replace(', profile: "plain"', "")


def request(sources, locales):
    return json.dumps({
        "schema_version": 1, "active_locales": locales,
        "packages": [{"name": "app", "source_locale": locales[0]}],
        "catalogs": [{"path": f"app/{locale}.ftl", "package": "app", "layer": "base",
                      "precedence": 0, "locale": locale, "source": source}
                     for locale, source in zip(locales, sources)],
        "formats": {"number": {"plain": {}}},
    })


def python_value(kind, text):
    return int(text) if kind == "int" else text


def format_rows(settings, compiled):
    native = {}
    try:
        out = run_native(settings, "catalog_runtime_bench")
        native["text"] = field(r"text\s+:\s+([\d.]+) us", out)
        native["plural"] = field(r"plural with NUMBER\s+:\s+([\d.]+) us", out)
        native["rich"] = field(r"rich with two Slots\s+:\s+([\d.]+) us", out)
    except Unavailable as reason:
        native = {"text": reason, "plural": reason, "rich": reason}
    peer_source = peer_text(MESSAGES)

    def fluent_runtime(calls):
        runtime = importable("fluent.runtime")
        bundle = runtime.FluentBundle(["en"], use_isolating=True)
        bundle.add_resource(runtime.FluentResource(peer_source))
        prepared = []
        for message_id, attribute, values in calls:
            message = bundle.get_message(message_id)
            pattern = message.attributes[attribute] if attribute else message.value
            prepared.append((pattern, {k: python_value(*v) for k, v in values.items()}))
        return lambda: [bundle.format_pattern(p, a) for p, a in prepared]

    def fluent_compiler(calls):
        bundle = importable("fluent_compiler.bundle").FluentBundle.from_string("en", peer_source)
        prepared = [(f"{m}.{a}" if a else m, {k: python_value(*v) for k, v in values.items()})
                    for m, a, values in calls]
        return lambda: [bundle.format(m, a) for m, a in prepared]

    def ours(calls):
        prepared = [(m, json.dumps({k: {"type": t, "value": v} for k, (t, v) in values.items()}), a)
                    for m, a, values in calls]
        return lambda: [compiled.format("en", m, args, a) for m, args, a in prepared]

    rows = []
    for label, calls, figure in (("text with a variable", TEXT_CALLS, native["text"]),
                                 ("plural with NUMBER", PLURAL_CALLS, native["plural"]),
                                 ("selects, terms, attributes", MIXED_CALLS, None)):
        workload = f"CompiledCatalog.format, {label}"
        size = f"{len(calls)} call{'s' if len(calls) > 1 else ''}"
        mine = attempt(lambda: measure(settings, ours(calls), len(calls)))
        rows.append(Row(workload, size, mine, "fluent.runtime FluentBundle.format_pattern",
                        attempt(lambda: measure(settings, fluent_runtime(calls), len(calls))), figure))
        rows.append(Row(workload, size, mine, "fluent_compiler FluentBundle.format",
                        attempt(lambda: measure(settings, fluent_compiler(calls), len(calls))), figure))
    # The native benchmark's catalog holds 2,000 messages, and the cost of a
    # rich resolution depends on the catalog's size: the row is shown at both.
    no_peer = Unavailable("no peer resolves rich messages")
    for catalog, size in ((compiled, "1 call, 8 messages"),
                          (with_filler(2000), "1 call, 2,000 messages")):
        rich = attempt(lambda: measure(settings, lambda: catalog.resolve_rich_json(
            "en", "rich", "{}", '["a","b"]'), 1))
        rows.append(Row("CompiledCatalog.resolve_rich_json, two Slots", size, rich, "(no peer)",
                        no_peer, native["rich"]))
    return rows


def filler(messages):
    return "".join(f"filler-{i} = Filler text {i}\n" for i in range(messages))


def with_filler(messages):
    """Our catalog of MESSAGES and RICH, with `messages` plain messages more."""
    from dravo_core._native import i18n
    return i18n.CatalogCompiler().compile(request([MESSAGES + RICH + filler(messages)], ["en"]))


def project_source(messages, greeting, declare):
    """One locale of bench/catalog_compiler_bench.cc's generated project."""
    parts = ["-brand = Dravo\n"]
    for i in range(messages):
        if declare:
            parts.append("# @param {str} $name\n# @param {int} $n\n")
        parts.append(f"m{i} = {greeting} {{ $name }}, {{ -brand }} {{ $n ->\n    [0] none\n"
                     f"    [one] one\n   *[other] {{ NUMBER($n, profile: \"plain\") }}\n}}\n"
                     f"    .title = Title {i}\n")
    return "".join(parts)


PEER_COMPILE = """
import pathlib, sys, time
from fluent_compiler.compiler import compile_messages
from fluent_compiler.resource import FtlResource
sources = [(pathlib.Path(p).stem.rsplit("-", 1)[1], pathlib.Path(p).read_text()) for p in sys.argv[1:]]
start = time.perf_counter()
for locale, source in sources:
    compile_messages(locale, [FtlResource(source)])
print(time.perf_counter() - start)
"""
PEER_SECONDS = {True: 4, False: 60}  # quick mode, full mode


def compile_rows(settings, scratch, messages):
    from dravo_core._native import i18n

    locales = ["en", "de", "fr"]
    sources = [project_source(messages, g, g == "Hello") for g in ("Hello", "Hallo", "Salut")]
    text = request(sources, locales)
    size = f"{messages:,} messages x 3 locales"
    compiler_holder = []

    def cold():
        compiler = i18n.CatalogCompiler()
        compiler_holder[:] = [compiler]
        return compiler.compile(text)

    first = attempt(lambda: measure(settings, cold, 1))

    def recompile():
        compiler = i18n.CatalogCompiler()
        compiler.compile(text)
        return measure(settings, lambda: compiler.compile(text), 1)

    def peer():
        # fluent_compiler's cost grows with the square of the messages: it runs
        # in a child process that is given up after a while.
        paths = []
        for locale, source in zip(locales, sources):
            paths.append(scratch / f"peer-{messages}-{locale}.ftl")
            paths[-1].write_text(peer_text(source), encoding="utf-8")
        return run_limited(PEER_COMPILE, paths, PEER_SECONDS[settings.quick]) * 1e6

    native = {}
    try:
        out = run_native(settings, "catalog_compiler_bench", messages)
        native["cold"] = field(r"cold .*?: ([\d.]+) s", out) * 1e6
        native["cached"] = field(r"cached .*?: ([\d.]+) s", out) * 1e6
    except Unavailable as reason:
        native = {"cold": reason, "cached": reason}
    return [
        Row("CatalogCompiler.compile, first compile", size, first,
            "fluent_compiler compile_messages", attempt(peer), native["cold"]),
        Row("CatalogCompiler.compile, unchanged recompile", size, attempt(recompile),
            "our first compile (same compiler)", first, native["cached"]),
    ]


def analyze_rows(settings, scratch):
    from dravo_core._native import i18n

    root = firefox_ftl()
    files = sorted(root.rglob("*.ftl"))
    if not files:
        reason = Unavailable(f"no .ftl files under {root} (set DRAVO_FIREFOX_FTL)")
        return [Row("CatalogCompiler.analyze_source", "-", reason, "fluent.syntax FluentParser.parse", reason)]
    sources = [(str(f.relative_to(root)), f.read_text(encoding="utf-8")) for f in files]
    megabytes = sum(len(s.encode("utf-8")) for _, s in sources) / 1e6
    size = f"{len(files)} files, {megabytes:.1f} MB"
    compiler = i18n.CatalogCompiler()

    def ours():
        def run():
            for path, source in sources:
                try:
                    compiler.analyze_source(path, source)
                except i18n.I18nCompileError:
                    pass
        return measure(settings, run, len(sources))

    def peer():
        parser = importable("fluent.syntax").FluentParser(with_spans=True)
        return measure(settings, lambda: [parser.parse(s) for _, s in sources], len(sources))

    def native():
        joined = scratch / "firefox.ftl"
        joined.write_text("\n".join(s for _, s in sources), encoding="utf-8")
        out = run_native(settings, "fluent_bench", joined)
        return field(r"best of \d+: ([\d.]+) ms", out) * 1000 / len(sources)

    return [Row("CatalogCompiler.analyze_source (firefox-ftl)", size, attempt(ours),
                "fluent.syntax FluentParser.parse", attempt(peer), attempt(native))]


RICH = """\
# @param {Slot} $a
# @param {Slot} $b
rich = Read { $a } and then { $b }.
"""


def rows(settings, scratch):
    from dravo_core._native import i18n

    compiled = i18n.CatalogCompiler().compile(request([MESSAGES + RICH], ["en"]))
    out = format_rows(settings, compiled)
    for messages in ((200, 1000) if settings.quick else (1000, 20000)):
        out += compile_rows(settings, scratch, messages)
    return out + analyze_rows(settings, scratch)
