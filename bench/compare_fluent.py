"""Message catalog rows: CompiledCatalog.format per message kind and
resolve_rich_json beside fluent.runtime and fluent_compiler,
CatalogCompiler.compile (first, unchanged and after one translation changed)
beside fluent_compiler, analyze_source beside fluent.syntax, and the Firefox
catalogs compiled file by file and every message of them formatted.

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
synced = { -brand } keeps your tabs in sync.
"""

# (message, attribute, arguments) for each call; each group is a row. The
# first five are one message kind each, the last a mix of them.
TEXT_CALLS = [("hello", None, {"name": ("str", "Ann")})]
PLURAL_CALLS = [("files", None, {"n": ("int", "12345")})]
SELECT_CALLS = [("liked", None, {"gender": ("str", "female")})]
TERM_CALLS = [("synced", None, {})]
ATTRIBUTE_CALLS = [("login", "title", {})]
# How many times each format row's calls are made in one timed run.
REPEATS = 100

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


def request(sources, locales, paths=None):
    """A compile request of one catalog per locale, at app/<locale>.ftl unless
    `paths` names them."""
    paths = paths or [f"app/{locale}.ftl" for locale in locales]
    return json.dumps({
        "schema_version": 1, "active_locales": locales,
        "packages": [{"name": "app", "source_locale": locales[0]}],
        "catalogs": [{"path": path, "package": "app", "layer": "base",
                      "precedence": 0, "locale": locale, "source": source}
                     for locale, source, path in zip(locales, sources, paths)],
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

    # Each run makes its calls REPEATS times over: a run's own cost (calling
    # the lambda, making the list) is about as much as one whole call of
    # either library, and would otherwise be most of a one-call row.
    rows = []
    for label, calls, figure in (("text with a variable", TEXT_CALLS, native["text"]),
                                 ("plural with NUMBER", PLURAL_CALLS, native["plural"]),
                                 ("string select", SELECT_CALLS, None),
                                 ("term", TERM_CALLS, None),
                                 ("attribute with a term", ATTRIBUTE_CALLS, None),
                                 ("selects, terms, attributes", MIXED_CALLS, None)):
        workload = f"CompiledCatalog.format, {label}"
        size = f"{len(calls)} call{'s' if len(calls) > 1 else ''} x {REPEATS}"
        repeated = calls * REPEATS
        mine = attempt(lambda: measure(settings, ours(repeated), len(repeated)))
        rows.append(Row(workload, size, mine, "fluent.runtime FluentBundle.format_pattern",
                        attempt(lambda: measure(settings, fluent_runtime(repeated), len(repeated))),
                        figure))
        rows.append(Row(workload, size, mine, "fluent_compiler FluentBundle.format",
                        attempt(lambda: measure(settings, fluent_compiler(repeated), len(repeated))),
                        figure))
    # The native benchmark's catalog holds 2,000 messages, and the cost of a
    # rich resolution depends on the catalog's size: the row is shown at both.
    no_peer = Unavailable("no peer resolves rich messages")
    for catalog, size in ((compiled, "1 call, 9 messages"),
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

    def changed():
        # Two projects that differ in one translation, compiled in turn on one
        # compiler: every compile after the first has one catalog changed.
        edited = request([sources[0], sources[1].replace("m0 = Hallo", "m0 = Hallo!", 1), sources[2]],
                         locales)
        compiler = i18n.CatalogCompiler()
        compiler.compile(text)
        if compiler.compile(edited).revision != i18n.CatalogCompiler().compile(edited).revision:
            raise Unavailable("recompile differs from a fresh compile")
        # The compiler last saw `edited`, so the first timed compile reads
        # `text`: no timed call repeats the compile before it.
        texts = [text, edited]
        turn = [1]

        def next_compile():
            turn[0] ^= 1
            return compiler.compile(texts[turn[0]])
        return measure(settings, next_compile, 1)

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
        Row("CatalogCompiler.compile, one translation changed", size, attempt(changed),
            "our first compile (same compiler)", first),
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


def corpus_catalogs(root, step=1):
    """The Firefox catalogs as (path, source) pairs that our compiler takes,
    one catalog a file: messages it refuses (functions other than NUMBER with a
    profile, term attributes and arguments, DATETIME, ...) are left out one at
    a time, and a term or message that a file uses but another file defines
    gets a stub definition. Both sides then format the same sources. Takes
    every `step`-th file; returns the pairs and the number of messages left
    out."""
    import re

    from dravo_core._native import i18n
    syntax = importable("fluent.syntax")
    parser, serializer = syntax.FluentParser(with_spans=False), syntax.FluentSerializer()
    kept, dropped = [], 0
    for path in sorted(root.rglob("*.ftl"))[::step]:
        resource = parser.parse(path.read_text(encoding="utf-8"))
        # (id or None, text) per message and term, serialized once.
        body = [(e.id.name if isinstance(e, syntax.ast.Message) else None, serializer.serialize_entry(e))
                for e in resource.body if isinstance(e, (syntax.ast.Message, syntax.ast.Term))]
        ids = {name for name, _ in body if name is not None}
        rel, stubs = str(path.relative_to(root)), ""
        while True:
            source = "".join(text for _, text in body) + stubs
            try:
                i18n.CatalogCompiler().compile(request([source], ["en"], [rel]))
                kept.append((rel, source))
                break
            except i18n.I18nCompileError as error:
                message_id = json.loads(error.diagnostic_json)["message_id"]
                private = re.search(r'message "([\w-]+)" has no defining package', str(error))
                if message_id is None and private:
                    message_id = private.group(1)
                term = re.search(r"is missing private term -([\w-]+)", str(error))
                message = re.search(r'locale "en" is missing "([\w-]+)', str(error))
                if message_id in ids:
                    ids.discard(message_id)
                    body = [entry for entry in body if entry[0] != message_id]
                    dropped += 1
                elif term and f"-{term.group(1)} =" not in stubs:
                    stubs += f"-{term.group(1)} = {term.group(1)}\n"
                elif message and f"\n{message.group(1)} =" not in "\n" + stubs:
                    stubs += f"{message.group(1)} = {message.group(1)}\n"
                else:
                    break  # a file it cannot mend is left out
    return kept, dropped


PEER_CORPUS_COMPILE = """
import json, sys, time
from fluent_compiler.compiler import compile_messages
from fluent_compiler.resource import FtlResource
sources = json.load(open(sys.argv[1], encoding="utf-8"))
start = time.perf_counter()
for source in sources:
    compile_messages("en", [FtlResource(source)])
print(time.perf_counter() - start)
"""


def corpus_rows(settings, scratch):
    """Every Firefox file compiled as a catalog of its own, and every message
    and attribute of them formatted, beside fluent_compiler and fluent.runtime."""
    from dravo_core._native import i18n

    root = firefox_ftl()
    compile_label = "CatalogCompiler.compile (firefox-ftl), each file a catalog"
    format_label = "CompiledCatalog.format (firefox-ftl), every message"
    if not any(root.rglob("*.ftl")):
        reason = Unavailable(f"no .ftl files under {root} (set DRAVO_FIREFOX_FTL)")
        return [Row(compile_label, "-", reason, "fluent_compiler compile_messages", reason),
                Row(format_label, "-", reason, "fluent.runtime FluentBundle.format_pattern", reason)]
    # The quick mode takes every fourth file.
    files = len(list(root.rglob("*.ftl")))
    catalogs, dropped = corpus_catalogs(root, 4 if settings.quick else 1)
    texts = [request([source], ["en"], [path]) for path, source in catalogs]
    compiled = [i18n.CatalogCompiler().compile(t) for t in texts]
    manifests = [json.loads(c.artifact_json())["manifest"]["en"] for c in compiled]
    outputs = sum(len(m) for m in manifests)
    size = f"{len(catalogs)} of {files} files ({dropped} messages left out)"

    def peer_compile():
        sources = scratch / "firefox-sources.json"
        sources.write_text(json.dumps([peer_text(s) for _, s in catalogs]), encoding="utf-8")
        return run_limited(PEER_CORPUS_COMPILE, [sources], PEER_SECONDS[settings.quick]) * 1e6 / len(catalogs)

    ours_calls, peer_calls = [], []
    for (_, source), catalog, manifest in zip(catalogs, compiled, manifests):
        for output, entry in manifest.items():
            message_id, _, attribute = output.partition(".")
            ours_calls.append((catalog, message_id, attribute or None, json.dumps(
                {name: {"type": "str", "value": "x"} for name in entry["contract"]})))
            peer_calls.append((peer_text(source), message_id, attribute or None,
                               {name: "x" for name in entry["contract"]}))

    def fluent_runtime():
        runtime = importable("fluent.runtime")
        bundles, prepared = {}, []
        for source, message_id, attribute, values in peer_calls:
            if source not in bundles:
                bundles[source] = runtime.FluentBundle(["en"], use_isolating=True)
                bundles[source].add_resource(runtime.FluentResource(source))
            message = bundles[source].get_message(message_id)
            pattern = message.attributes[attribute] if attribute else message.value
            prepared.append((bundles[source], pattern, values))
        return measure(settings, lambda: [b.format_pattern(p, a) for b, p, a in prepared], outputs)

    def fluent_compiler():
        bundle_class = importable("fluent_compiler.bundle").FluentBundle
        bundles, prepared = {}, []
        for source, message_id, attribute, values in peer_calls:
            if source not in bundles:
                bundles[source] = bundle_class.from_string("en", source)
            prepared.append((bundles[source], f"{message_id}.{attribute}" if attribute else message_id,
                             values))
        return measure(settings, lambda: [b.format(m, a) for b, m, a in prepared], outputs)

    mine = attempt(lambda: measure(settings, lambda: [c.format("en", m, a, t) for c, m, t, a in
                                                      ours_calls], outputs))
    compile_mine = attempt(lambda: measure(
        settings, lambda: [i18n.CatalogCompiler().compile(t) for t in texts], len(texts)))
    format_size = f"{outputs:,} messages and attributes"
    return [
        Row(compile_label, size, compile_mine, "fluent_compiler compile_messages", attempt(peer_compile)),
        Row(format_label, format_size, mine, "fluent.runtime FluentBundle.format_pattern",
            attempt(fluent_runtime)),
        Row(format_label, format_size, mine, "fluent_compiler FluentBundle.format",
            attempt(fluent_compiler)),
    ]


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
    return out + analyze_rows(settings, scratch) + corpus_rows(settings, scratch)
