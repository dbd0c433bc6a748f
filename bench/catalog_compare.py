"""The message catalog beside the Python Fluent libraries, in one process.

    python bench/catalog_compare.py [--quick] [--corpus DIR]

Needs the installed module (make install) and `pip install fluent.runtime
fluent-compiler`. Prints, as ratios of the peer's time to ours (higher is
better for us):

  format     CompiledCatalog.format per message kind (variable, plural with
             NUMBER, string select, term, attribute) beside fluent.runtime's
             format_pattern and fluent_compiler's format on the same messages
             and arguments;
  rich       resolve_rich_json of a message with two Slots, microseconds a call;
  compile    the first compile of a 20,000-message project, an unchanged
             recompile on the same compiler, and a recompile after one
             translation changed (ratios first / recompile);
  fallbacks  compile time of n locales chained as fallbacks, and the growth
             exponent between sizes (2 is quadratic);
  corpus     the real-world Fluent corpus: every file compiled as one catalog
             (messages our compiler refuses are left out, see below) and every
             message formatted beside fluent.runtime and fluent_compiler.
"""

import argparse
import json
import math
import pathlib
import re
import sys
import time

from dravo_core._native import i18n

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORPUS = ROOT.parent.parent / "shared" / "reference" / "firefox-ftl"


def best_per_call(call, count, rounds=7):
    return best_side_by_side([call], count, rounds)[0]


def best_side_by_side(calls, count, rounds=7):
    """Best time a call of each, the calls taking turns round by round so that
    the load of a shared machine falls on all of them alike."""
    best = [float("inf")] * len(calls)
    for _ in range(rounds):
        for i, call in enumerate(calls):
            start = time.perf_counter()
            for _ in range(count):
                call()
            best[i] = min(best[i], (time.perf_counter() - start) / count)
    return best


def request(catalogs, locales=("en",), packages=None, fallbacks=None):
    body = {
        "schema_version": 1,
        "active_locales": list(locales),
        "packages": packages or [{"name": "app", "source_locale": "en"}],
        "catalogs": catalogs,
        "formats": {"number": {"plain": {}}},
    }
    if fallbacks:
        body["fallbacks"] = fallbacks
    return json.dumps(body)


def catalog(path, source, locale="en", package="app", **extra):
    return dict(path=path, package=package, layer="base", precedence=0, locale=locale,
                source=source, **extra)


# ---- format ---------------------------------------------------------------------------

# kind -> (our authored message, peer message, our args_json, peer args, attribute)
KINDS = {
    "variable": ("# @param {str} $name\nm-variable = Hello, { $name }! Welcome back.\n",
                 "m-variable = Hello, { $name }! Welcome back.\n",
                 {"name": ["str", "Ann"]}, {"name": "Ann"}, None),
    "plural+NUMBER": (
        "# @param {int} $n\nm-plural = { $n ->\n    [0] No files\n    [one] One file\n"
        "   *[other] { NUMBER($n, profile: \"plain\") } files\n}\n",
        "m-plural = { $n ->\n    [0] No files\n    [one] One file\n"
        "   *[other] { NUMBER($n) } files\n}\n",
        {"n": ["int", "12345"]}, {"n": 12345}, None),
    "select": ("# @param {str} $who\nm-select = { $who ->\n    [him] He\n    [her] She\n"
               "   *[other] They\n} liked your post.\n",
               "m-select = { $who ->\n    [him] He\n    [her] She\n"
               "   *[other] They\n} liked your post.\n",
               {"who": ["str", "her"]}, {"who": "her"}, None),
    "term": ("m-term = { -brand } keeps your tabs in sync.\n",
             "m-term = { -brand } keeps your tabs in sync.\n", {}, {}, None),
    "attribute": ("m-attribute = Sign in\n    .title = Sign in to { -brand }\n",
                  "m-attribute = Sign in\n    .title = Sign in to { -brand }\n",
                  {}, {}, "title"),
}


def bench_format(rounds):
    ours_source = "-brand = Dravo\n" + "".join(k[0] for k in KINDS.values())
    peer_source = "-brand = Dravo\n" + "".join(k[1] for k in KINDS.values())
    compiled = i18n.CatalogCompiler().compile(request([catalog("app/en.ftl", ours_source)]))
    runtime, compiler = peers(peer_source)
    print("format (us a call; ratio = peer / ours)")
    print(f"  {'kind':<15}{'ours':>8}{'fluent.runtime':>16}{'ratio':>8}"
          f"{'fluent_compiler':>17}{'ratio':>8}")
    totals = [0.0, 0.0, 0.0]
    for kind, (_, _, ours_args, peer_args, attribute) in KINDS.items():
        message_id = "m-" + kind.split("+")[0]
        args_json = json.dumps(ours_args, separators=(",", ":"))
        if attribute:
            ours = lambda: compiled.format("en", message_id, args_json, attribute)
        else:
            ours = lambda: compiled.format("en", message_id, args_json)
        message = runtime.get_message(message_id)
        pattern = message.attributes[attribute] if attribute else message.value
        fr = lambda: runtime.format_pattern(pattern, peer_args)
        path = f"{message_id}.{attribute}" if attribute else message_id
        fc = lambda: compiler.format(path, peer_args)
        times = best_side_by_side([ours, fr, fc], rounds // 10, 15)
        totals = [t + s for t, s in zip(totals, times)]
        print(f"  {kind:<15}{times[0] * 1e6:8.2f}{times[1] * 1e6:16.2f}{times[1] / times[0]:8.1f}"
              f"{times[2] * 1e6:17.2f}{times[2] / times[0]:8.1f}")
    print(f"  {'all kinds':<15}{totals[0] * 1e6:8.2f}{totals[1] * 1e6:16.2f}"
          f"{totals[1] / totals[0]:8.1f}{totals[2] * 1e6:17.2f}{totals[2] / totals[0]:8.1f}")


def peers(source):
    from fluent.runtime import FluentBundle, FluentResource
    from fluent_compiler.bundle import FluentBundle as CompilerBundle

    runtime = FluentBundle(["en-US"], use_isolating=True)
    runtime.add_resource(FluentResource(source))
    return runtime, CompilerBundle.from_string("en-US", source, use_isolating=True)


def bench_rich(rounds):
    source = "# @param {Slot} $a\n# @param {Slot} $b\nm = Read { $a } and then { $b }.\n"
    compiled = i18n.CatalogCompiler().compile(request([catalog("app/en.ftl", source)]))
    took = best_per_call(lambda: compiled.resolve_rich_json("en", "m", "{}", '["a","b"]'), rounds)
    print(f"rich: resolve_rich_json with two Slots {took * 1e6:.2f} us a call")


# ---- compile --------------------------------------------------------------------------


def project_source(messages, greeting, declare):
    out = ["-brand = Dravo\n"]
    for i in range(messages):
        if declare:
            out.append("# @param {str} $name\n# @param {int} $n\n")
        out.append(f"m{i} = {greeting} {{ $name }}, {{ -brand }} {{ $n ->\n    [0] none\n"
                   f"    [one] one\n   *[other] {{ NUMBER($n, profile: \"plain\") }}\n}}\n"
                   f"    .title = Title {i}\n")
    return "".join(out)


def project(messages, suffix=""):
    catalogs = [catalog(f"app/{locale}.ftl", project_source(messages, greeting + suffix * (locale == "de"),
                                                            locale == "en"), locale=locale)
                for locale, greeting in (("en", "Hello"), ("de", "Hallo"), ("fr", "Salut"))]
    return request(catalogs, locales=("de", "en", "fr"))


def timed(call):
    start = time.perf_counter()
    result = call()
    return time.perf_counter() - start, result


def bench_compile(messages):
    first_text, changed_text = project(messages), project(messages, "!")
    compiler = i18n.CatalogCompiler()
    first, a = timed(lambda: compiler.compile(first_text))
    again, b = timed(lambda: compiler.compile(first_text))
    changed, c = timed(lambda: compiler.compile(changed_text))
    fresh = i18n.CatalogCompiler().compile(changed_text)
    same = (a.revision == b.revision and c.revision == fresh.revision
            and c.artifact_json() == fresh.artifact_json().replace(
                '"parsed_catalogs":3,"reused_catalogs":0', '"parsed_catalogs":1,"reused_catalogs":2'
            ).replace('"invalidated_catalogs":0', '"invalidated_catalogs":1'))
    print(f"compile {messages} messages x 3 locales: first {first:.3f} s, unchanged recompile "
          f"{again:.3f} s ({first / again:.1f}x), one translation changed {changed:.3f} s "
          f"({first / changed:.1f}x); results {'identical' if same else 'DIFFER'}")


def chain_request(n):
    locales = [f"en-x-l{i}" for i in range(n)]
    packages = [{"name": "app", "source_locale": "en"}]
    packages += [{"name": f"p{i}", "source_locale": loc} for i, loc in enumerate(locales)]
    fallbacks = {loc: [locales[i + 1]] for i, loc in enumerate(locales[:-1])}
    return request([catalog("app/en.ftl", "hello = Hi\n")], locales=locales, packages=packages,
                   fallbacks=fallbacks)


def bench_fallbacks(sizes):
    print("fallbacks: n active locales, each falling back to the next")
    last = None
    for n in sizes:
        text = chain_request(n)
        took, _ = timed(lambda: i18n.CatalogCompiler().compile(text))
        growth = "" if last is None else \
            f"  growth exponent {math.log(took / last[1]) / math.log(n / last[0]):.2f}"
        print(f"  {n:>6} locales: {took:.3f} s{growth}")
        last = (n, took)
    n = 100000
    locales = [f"en-x-l{i}" for i in range(n)]
    packages = [{"name": "app", "source_locale": "en"}]
    packages += [{"name": f"p{i}", "source_locale": loc} for i, loc in enumerate(locales)]
    fallbacks = {loc: [locales[i + 1]] for i, loc in enumerate(locales[:-1])}
    text = request([catalog("app/en.ftl", "hello = Hi\n")], locales=locales[:1],
                   packages=packages, fallbacks=fallbacks)
    took, _ = timed(lambda: i18n.CatalogCompiler().compile(text))
    print(f"  one active locale with a {n}-long chain: {took:.3f} s")


# ---- real-world corpus ----------------------------------------------------------------


def corpus_catalogs(directory):
    """One catalog per file, each compiled as a project of its own. Messages
    the compiler refuses (functions other than NUMBER with a profile, term
    attributes and arguments, DATETIME, ...) are left out one at a time; a
    term or message that a file uses but another file defines gets a stub
    definition. Both sides then format the same sources."""
    from fluent.syntax import FluentParser, FluentSerializer, ast

    parser, serializer = FluentParser(with_spans=False), FluentSerializer()
    kept, dropped = [], 0
    for path in sorted(pathlib.Path(directory).rglob("*.ftl")):
        resource = parser.parse(path.read_text(encoding="utf-8"))
        body = [e for e in resource.body if isinstance(e, (ast.Message, ast.Term))]
        rel = str(path.relative_to(directory))
        stubs = ""
        while True:
            source = serializer.serialize(ast.Resource(body)) + stubs
            try:
                i18n.CatalogCompiler().compile(request([catalog(rel, source)]))
                break
            except i18n.I18nCompileError as error:
                message_id = json.loads(error.diagnostic_json)["message_id"]
                private = re.search(r'message "([\w-]+)" has no defining package', str(error))
                if message_id is None and private:
                    message_id = private.group(1)
                term = re.search(r"is missing private term -([\w-]+)", str(error))
                message = re.search(r'locale "en" is missing "([\w-]+)', str(error))
                ids = {e.id.name for e in body if isinstance(e, ast.Message)}
                if message_id in ids:
                    body = [e for e in body
                            if not (isinstance(e, ast.Message) and e.id.name == message_id)]
                    dropped += 1
                elif term and f"-{term.group(1)} =" not in stubs:
                    stubs += f"-{term.group(1)} = {term.group(1)}\n"
                elif message and f"\n{message.group(1)} =" not in "\n" + stubs:
                    stubs += f"{message.group(1)} = {message.group(1)}\n"
                else:
                    print(f"  left out {rel}: {error.code} {error}")
                    source = None
                    break
        if source is not None:
            kept.append(catalog(rel, source))
    return kept, dropped


def count_outputs(compiled):
    return len(json.loads(compiled.artifact_json())["manifest"]["en"])


def bench_corpus(directory, rounds):
    start = time.perf_counter()
    catalogs, dropped = corpus_catalogs(directory)
    prepared = time.perf_counter() - start
    texts = [request([c]) for c in catalogs]
    took, compiled = timed(lambda: [i18n.CatalogCompiler().compile(t) for t in texts])
    outputs = sum(count_outputs(c) for c in compiled)
    print(f"corpus: {len(catalogs)} files, {outputs} outputs ({dropped} messages left out, "
          f"prepared in {prepared:.1f} s); compiled file by file in {took:.3f} s")
    from fluent.runtime import FluentBundle, FluentResource
    from fluent_compiler.bundle import FluentBundle as CompilerBundle

    ours_calls, runtime_calls, compiler_calls = [], [], []
    for c, catalog_object in zip(catalogs, compiled):
        runtime = FluentBundle(["en-US"], use_isolating=True)
        runtime.add_resource(FluentResource(c["source"]))
        compiler = CompilerBundle.from_string("en-US", c["source"], use_isolating=True)
        manifest = json.loads(catalog_object.artifact_json())["manifest"]["en"]
        for output, entry in manifest.items():
            message_id, _, attribute = output.partition(".")
            ours_calls.append((catalog_object, message_id, attribute or None,
                               json.dumps({name: ["str", "x"] for name in entry["contract"]})))
            peer_args = {name: "x" for name in entry["contract"]}
            message = runtime.get_message(message_id)
            runtime_calls.append((runtime, message.attributes[attribute] if attribute else message.value,
                                  peer_args))
            compiler_calls.append((compiler, output, peer_args))

    def ours():
        for catalog_object, message_id, attribute, args_json in ours_calls:
            catalog_object.format("en", message_id, args_json, attribute)

    def fluent_runtime():
        for bundle, pattern, peer_args in runtime_calls:
            bundle.format_pattern(pattern, peer_args)

    def fluent_compiler():
        for bundle, output, peer_args in compiler_calls:
            bundle.format(output, peer_args)

    n = len(ours_calls)
    times = [t / n for t in best_side_by_side([ours, fluent_runtime, fluent_compiler], 1, rounds)]
    print(f"  format all {n} outputs: ours {times[0] * 1e6:.2f} us a message, "
          f"fluent.runtime {times[1] * 1e6:.2f} ({times[1] / times[0]:.1f}x), "
          f"fluent_compiler {times[2] * 1e6:.2f} ({times[2] / times[0]:.1f}x)")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quick", action="store_true", help="smaller sizes, fewer calls")
    parser.add_argument("--corpus", type=pathlib.Path, default=CORPUS)
    parser.add_argument("--only", choices=["format", "rich", "compile", "fallbacks", "corpus"])
    args = parser.parse_args()
    rounds = 2000 if args.quick else 20000
    jobs = {
        "format": lambda: bench_format(rounds),
        "rich": lambda: bench_rich(rounds),
        "compile": lambda: bench_compile(2000 if args.quick else 20000),
        "fallbacks": lambda: bench_fallbacks([250, 500, 1000] if args.quick else [500, 1000, 2000]),
        "corpus": lambda: bench_corpus(args.corpus, 3 if args.quick else 7),
    }
    for name, job in jobs.items():
        if args.only in (None, name):
            job()
            sys.stdout.flush()


if __name__ == "__main__":
    main()
