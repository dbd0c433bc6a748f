"""The growth section: every public function at size N and at 2N on realistic
input, and the ratio of the two times (about 2 means linear, about 4
quadratic).

Inputs: a page of template sections, a long inline paragraph, a paragraph
of inline links with several attributes each (one line of source), a
paragraph of template expressions too long for the line (one line of
source), a long expression, a long minified script body, a component
initialiser with many writes, an HTML page, a large catalog, many locales
with fallbacks (each falling back to English, or chained, each falling back
to the next), a message of many placeables, messages each referencing two
earlier ones, messages each referencing the fifty of the block before
theirs (also with a Slot deep among them), chained fallback locales over a thousand messages,
an untranslated locale over blocks of references (with English named as its
fallback and without), messages of one term with chains of attributes,
chains of eight and nine references in three locales,
a realistic catalog of terms and short chains, long messages, long numbers and lists, a long string of
`\\N{...}` escapes (beside CPython's own compile of it). The paragraph of
expressions is also run at 4N and 8N, the catalogs of referencing messages,
of chained locales and the realistic catalog up to 16,000 messages (or 128
locales) in the full run, a line for each doubling. Sizes are
modest so the section finishes; where the call at N already takes longer
than the per-call limit, 2N is not run and the row says so.
"""

import dataclasses
import json
import math
import random

import compare_fluent
import compare_locale
import compare_templates
from compare_support import Unavailable, per_item

# Real locales for the many-locales case, each falling back to English.
MANY_LOCALES = [
    "de", "fr", "es", "it", "pt", "nl", "sv", "da", "nb", "fi", "pl", "cs", "sk", "hu", "ro",
    "bg", "el", "ru", "uk", "tr", "he", "ar", "fa", "hi", "bn", "ta", "th", "vi", "id", "ms",
    "ja", "ko", "zh", "zh-Hant", "ca", "hr", "sr", "sl", "lt", "lv", "et", "is", "ga", "cy",
    "sw", "am", "ka", "hy", "az", "kk", "uz", "mn", "km", "lo", "my", "ne", "si", "gu", "mr",
    "te", "kn", "ml", "pa", "ur",
]


@dataclasses.dataclass
class Case:
    function: str
    input: str
    size: int  # N; the case is also run at 2N
    make: object  # make(n) -> a thunk that makes one call on input of size n
    doublings: int = 1  # more than 1: also 4N, 8N..., a line for each doubling


def call_ignoring(call, *errors):
    def run():
        try:
            call()
        except errors:
            pass
    return run


# ---- inputs --------------------------------------------------------------------------------------


def page(n):
    return compare_templates.document(compare_templates.OURS, n)


def inline_paragraph(n):
    words = " ".join(f'word{i} <b>bold {i}</b> <a href="/x/{i}">link {i}</a>' for i in range(n))
    return f"<div>\n  <p>{words}</p>\n</div>\n"


def links_paragraph(n):
    """One source line of n links, most of them past the line width: each
    broken link lays its attributes out from the indentation of its line."""
    links = " ".join(f'<a href="/docs/page-{i}.html" class="link link-{i}" title="Page number {i}">'
                     f"page {i}</a>" for i in range(n))
    return f"<div>\n  <p>See {links}</p>\n</div>\n"


def expressions_paragraph(n):
    """One source line of n template expressions, each too long for the line:
    each breaks with its "}}" back at the indentation of its line."""
    expressions = " and more ".join(
        f"{{{{ some.long.expression.call_{i}(argument_one, argument_two, argument_three, "
        f"argument_four, keyword=value_{i}) }}}}" for i in range(n))
    return f"<div>\n  <p>Some text {expressions}</p>\n</div>\n"


def script_page(n):
    return "<div>\n" + "".join(
        f"  <script>\n    const v{i} = compute({i});\n    render(v{i});\n  </script>\n"
        for i in range(n)) + "</div>\n"


def long_expression(n):
    return " and ".join(f"user.items[{i}].name == names.get('k{i}', '')" for i in range(n))


def named_escapes(n):
    """A string literal of n `\\N{...}` escapes, names of many lengths."""
    names = ["LATIN CAPITAL LETTER GHA", "BULLET", "CJK UNIFIED IDEOGRAPH-4E00", "LF",
             "HANGUL SYLLABLE GAGG", "ARABIC LIGATURE SALLALLAHOU ALAYHE WASALLAM",
             "latin small letter a", "NO-BREAK SPACE"]
    return "'" + "".join("\\N{%s}" % names[i % len(names)] for i in range(n)) + "'"


# The escapes case beside CPython's own compile of the same text: the row at
# 2N of each, and their ratio under the table.
ESCAPES = "string of N `\\N{...}` escapes"
ESCAPES_N = 5000


def minified_script(n):
    return "".join(f"function f{i}(a,b){{var c=a.x+b[{i}];return c>{i}?g(a,c):h(b,c)}}"
                   f"var v{i}=f{i}(p,q),w{i}=[v{i},{{k:v{i}}}];" for i in range(n))


def component_source(n):
    writes = "".join(f"  scope.field{i} = props.value{i} ?? {i};\n" for i in range(n))
    return f"$component(({{ props, scope }}) => {{\n{writes}}});\n"


def html_page(n):
    sections = "".join(
        f'<section class="card card-{i}" data-id="s{i}"><h2 title=\'Card {i}\'>Card &amp; item {i}'
        f'</h2><br><p>Some text for card {i}, with <a href="/item/{i}?x=1&amp;y=2">a link</a>.</p>'
        f'<img src="/img/{i}.png" alt=""><ul><li data-k="0">entry</li><li data-k="1">entry</li>'
        f'</ul><template d-render-id="c{i}"></template></section>\n' for i in range(n))
    return f"<!DOCTYPE html><html><head><title>T</title></head><body>{sections}</body></html>"


def project(n, locales=("en", "de", "fr")):
    greetings = ["Hello", "Hallo", "Salut"]
    sources = [compare_fluent.project_source(n, greetings[i % 3], i == 0)
               for i in range(len(locales))]
    return compare_fluent.request(sources, list(locales))


def many_locales(n, messages=50):
    locales = ["en"] + MANY_LOCALES[:n]
    body = json.loads(project(messages, locales))
    body["fallbacks"] = {tag: ["en"] for tag in locales[1:]}
    return json.dumps(body)


def fallback_chain(n, active):
    """n private-use locales, each a package's source locale and each falling
    back to the next; the first `active` of them are active."""
    locales = [f"en-x-l{i}" for i in range(n)]
    body = json.loads(compare_fluent.request(["hello = Hi\n"], ["en"]))
    body["active_locales"] = locales[:active]
    body["packages"] += [{"name": f"p{i}", "source_locale": tag} for i, tag in enumerate(locales)]
    body["fallbacks"] = {tag: [locales[i + 1]] for i, tag in enumerate(locales[:-1])}
    return json.dumps(body)


def placeables_message(n):
    """One message of n placeables, each a reference to the same message."""
    return compare_fluent.request(["a = A\nm = " + " ".join(["{ a }"] * n) + "\n"], ["en"])


def referencing_messages(n, seed=48):
    """n messages, each referencing two earlier ones picked at random: the
    messages an output reaches grow faster than the catalog, the artifact
    does not."""
    rng = random.Random(seed)
    lines = ["m0 = start\n", "m1 = one\n"]
    for i in range(2, n):
        lines.append(f"m{i} = x {{ m{rng.randrange(i)} }} {{ m{rng.randrange(i)} }}\n")
    return compare_fluent.request(["".join(lines)], ["en"])


def block_refs(i, window):
    """References to the `window` messages of the block before message i's."""
    block = i // window
    return " ".join(f"{{ m{j} }}" for j in range(max(0, (block - 1) * window), block * window))


def window_messages(n, window=50):
    """n messages in blocks of `window`, each referencing every message of
    the block before its own: every output reaches every earlier block, so
    a compile whose cost follows what each output reaches grows with the
    square of n, while the longest chain holds one message per block (160
    at 8,000 messages, within the depth limit)."""
    lines = ["m0 = start\n"]
    for i in range(1, n):
        lines.append(f"m{i} = x {block_refs(i, window)}\n")
    return compare_fluent.request(["".join(lines)], ["en"])


def window_messages_with_slot(n, window=50):
    """As window_messages, with a Slot placed by the sixth message: every
    output that reaches it must place it too, and checking that follows
    everything the output reaches."""
    lines = ["m0 = start\n"]
    for i in range(1, n):
        slot = "{ $link } " if i == 5 else ""
        lines.append(("# @param {Slot} $link\n" if i == 5 else "") +
                     f"m{i} = x {slot}{block_refs(i, window)}\n")
    return compare_fluent.request(["".join(lines)], ["en"])


def untranslated_blocks(n, explicit, window=16):
    """n English messages in blocks of `window`, each referencing the block
    before its own, and an empty German catalog, German requested: every
    output comes from English. With `explicit`, the request names English
    as German's fallback, which the owner's source locale already is: the
    same candidates, which must cost the same. The longest chain holds a
    message per block: up to 4,000 messages, within the depth limit."""
    lines = ["m0 = start\n"] + [f"m{i} = x {block_refs(i, window)}\n" for i in range(1, n)]
    body = json.loads(compare_fluent.request(["".join(lines), ""], ["en", "de"]))
    body["active_locales"] = ["de"]
    if explicit:
        body["fallbacks"] = {"de": ["en"]}
    return json.dumps(body)


def term_attribute_chains(n, chain=200):
    """n messages that each use one term, their attributes referencing the
    attribute of the message before, a new chain every `chain` messages."""
    lines = ["-brand = Brand\n"]
    for i in range(n):
        below = f" {{ m{i - 1}.a }}" if i % chain else ""
        lines.append(f"m{i} = M{i} {{ -brand }}\n    .a = A{i}{below}\n")
    return compare_fluent.request(["".join(lines)], ["en"])


def chains_of_eight_and_nine(n, locales=("en", "de", "fr")):
    """n messages in chains of 8 references, every tenth chain 9 long, in
    three locales: each output's walk enters 8.1 definitions and references
    on average. A compile that picked its way of linking by size alone would
    change cost at one size; this shape keeps one way at every size."""
    lines, i, chain = [], 0, 0
    while i < n:
        length = 9 if chain % 10 == 9 else 8
        for j in range(min(length, n - i)):
            lines.append(f"m{i} = M{i}" + (f" {{ m{i - 1} }}" if j else "") + "\n")
            i += 1
        chain += 1
    source = "".join(lines)
    sources = [source] + [source.replace("= M", f"= {tag.upper()}") for tag in locales[1:]]
    return compare_fluent.request(sources, list(locales))


def chained_locales(n, messages=1000):
    """n locales, each falling back to the next and all active, over a
    source catalog of `messages` messages (in short chains of references)
    and a translation of every other message in every tenth locale: each
    locale's outputs come from several places along its chain."""
    locales = [f"en-x-l{i}" for i in range(n)] + ["en"]
    source = "".join(f"m{i} = Text {i}" + (f" {{ m{i - 1} }}" if i % 8 else "") + "\n"
                     for i in range(messages))
    sources = [source] + ["".join(f"m{i} = L{k} {i}\n" for i in range(0, messages, 2))
                          for k in range(0, n, 10)]
    body = json.loads(compare_fluent.request(
        sources, ["en"] + [locales[k] for k in range(0, n, 10)]))
    body["active_locales"] = locales[:n]
    body["fallbacks"] = {tag: [locales[i + 1]] for i, tag in enumerate(locales[:n])}
    return json.dumps(body)


def realistic_project(n, locales=("en", "de", "fr"), seed=55):
    """n messages in each of three locales, as a product's catalog has them:
    shared terms, most messages plain, some referencing one or two messages
    close before them, attributes, variables and plurals; the translations
    leave a few messages out."""
    rng = random.Random(seed)
    shapes = []
    for i in range(n):
        refs = [j for j in (i - 1 - rng.randrange(8), i - 1 - rng.randrange(30))
                if j >= 0 and rng.random() < 0.25]
        shapes.append((refs, rng.random() < 0.3, rng.random() < 0.2, rng.random() < 0.3))
    sources = []
    for k, (locale, word) in enumerate(zip(locales, ["Open", "Offnen", "Ouvrir"])):
        parts = [f"-brand = Dravo\n-product = {{ -brand }} {word}\n"]
        for i, (refs, named, counted, titled) in enumerate(shapes):
            if k and rng.random() < 0.05:
                continue
            if not k:
                parts.append("# @param {str} $name\n" if named else "")
                parts.append("# @param {int} $n\n" if counted else "")
            text = f"{word} item {i} of {{ -product }}"
            if named:
                text += " for { $name }"
            if counted:
                text += (' { $n ->\n    [one] one file\n   *[other] { NUMBER($n, profile: "plain") }'
                         ' files\n}')
            text += "".join(f" {{ m{j} }}" for j in refs if not (shapes[j][1] or shapes[j][2]))
            parts.append(f"m{i} = {text}\n" + (f"    .title = {word} {i}\n" if titled else ""))
        sources.append("".join(parts))
    return compare_fluent.request(sources, list(locales))


def long_message(n):
    """A message with n variables, its arguments, and a rich one with n Slots
    (n at most 50: the runtime refuses messages of more than 100 placeables)."""
    params = "".join(f"# @param {{str}} $v{i}\n" for i in range(n))
    text = " ".join(f"{{ $v{i} }}" for i in range(n))
    slot_params = "".join(f"# @param {{Slot}} $s{i}\n" for i in range(n))
    slots = " and ".join(f"{{ $s{i} }}" for i in range(n))
    source = f"{params}long = {text}\n{slot_params}rich = {slots}.\n"
    args = json.dumps({f"v{i}": {"type": "str", "value": f"value {i}"} for i in range(n)})
    slot_names = json.dumps([f"s{i}" for i in range(n)])
    return source, args, slot_names


def digits(n):
    return "1234567890" * (n // 10) + ".5"


# Lengths of the chain behind one active locale (quick mode, full mode).
CHAIN = {True: 10000, False: 50000}


# ---- cases ---------------------------------------------------------------------------------------


def cases(quick):
    from dravo_core._native import html_transform, i18n, safe_eval, template_formatter
    from dravo_core._native import template_parser as tp

    scale = 1 if quick else 2
    compiled_cache = {}

    def compiled(request_text):
        if request_text not in compiled_cache:
            compiled_cache[request_text] = i18n.CatalogCompiler().compile(request_text)
        return compiled_cache[request_text]

    def locale_catalog():
        if "locale" not in compiled_cache:
            compiled_cache["locale"] = compare_locale.catalog(["en", "de"])
        return compiled_cache["locale"]

    def message_catalog(n):
        source, args, slots = long_message(n)
        return compiled(compare_fluent.request([source], ["en"])), args, slots

    def profiles_catalog(n):
        formats = {"number": {f"p{i}": {} for i in range(n)}}
        body = json.loads(compare_fluent.request(["hello = Hi\n"], ["en"]))
        body["formats"] = formats
        return compiled(json.dumps(body))

    def embedded_finish(n):
        plan = template_formatter.prepare_embedded_format(script_page(n))
        replies = [("unchanged", plan.id, request[0], None, None, None) for request in plan.requests]
        return lambda: template_formatter.finish_embedded_format(plan, replies)

    def text_catalog(n):
        source = "".join(f"message-{i} = Text of message {i}\n    .title = Title {i}\n"
                         for i in range(n))
        return source

    cat = locale_catalog
    return [
        Case("parse_template", "page of template sections", 30 * scale,
             lambda n: (lambda s=page(n): lambda: tp.parse_template(s))()),
        Case("compile_template", "tree of that page", 30 * scale,
             lambda n: (lambda tree=tp.parse_template(page(n)): lambda: tp.compile_template(tree))()),
        Case("format_template", "page of template sections", 15 * scale,
             lambda n: (lambda s=page(n): lambda: template_formatter.format_template(s))()),
        Case("format_template", "long inline paragraph (words, links)", 10 if quick else 15,
             lambda n: (lambda s=inline_paragraph(n): lambda: template_formatter.format_template(s))()),
        Case("format_template", "paragraph of inline links (href, class, title)",
             150 * scale,
             lambda n: (lambda s=links_paragraph(n): lambda: template_formatter.format_template(s))()),
        Case("format_template", "paragraph of broken expressions (one line)", 1250,
             lambda n: (lambda s=expressions_paragraph(n): lambda: template_formatter.format_template(s))(),
             doublings=3),
        Case("prepare_embedded_format", "page of script bodies", 100 * scale,
             lambda n: (lambda s=script_page(n): lambda: template_formatter.prepare_embedded_format(s))()),
        Case("finish_embedded_format", "plan of that page, all unchanged", 100 * scale, embedded_finish),
        Case("safe_eval", "long `and` chain of comparisons", 100 * scale,
             lambda n: (lambda s=long_expression(n): lambda: safe_eval.safe_eval(s))()),
        Case("safe_eval", ESCAPES, ESCAPES_N,
             lambda n: (lambda s=named_escapes(n): lambda: safe_eval.safe_eval(s))()),
        Case("compile (CPython)", ESCAPES, ESCAPES_N,
             lambda n: (lambda s=named_escapes(n): lambda: compile(s, "<expression>", "eval"))()),
        Case("analyze_browser_source", "long minified script body", 300 * scale,
             lambda n: (lambda s=minified_script(n): lambda: tp.analyze_browser_source(s, "statement"))()),
        Case("analyze_component_source", "component initialiser, many writes", 300 * scale,
             lambda n: (lambda s=component_source(n): lambda: tp.analyze_component_source(s))()),
        Case("analyze_component_scope_writes", "component initialiser, many writes", 300 * scale,
             lambda n: (lambda s=component_source(n): lambda: tp.analyze_component_scope_writes(s))()),
        Case("transform_html", "page of rendered cards", 500 * scale,
             lambda n: (lambda s=html_page(n): lambda: html_transform.transform_html(
                 s, ["d-root"], ["d-scope-a1b2c3"]))()),
        Case("mark_html", "page of rendered cards", 500 * scale,
             lambda n: (lambda s=html_page(n): lambda: html_transform.mark_html(
                 s, ["d-root"], "d-render-id"))()),
        Case("canonicalize_locale", "tag with many private-use subtags", 400 * scale,
             lambda n: (lambda s="en-x-" + "-".join(f"p{i}" for i in range(n)):
                        lambda: i18n.canonicalize_locale(s))()),
        Case("locale_direction", "tag with many private-use subtags", 400 * scale,
             lambda n: (lambda s="ar-x-" + "-".join(f"p{i}" for i in range(n)):
                        lambda: i18n.locale_direction(s))()),
        Case("TextCatalog + format", "large text catalog", 1000 * scale,
             lambda n: (lambda s=text_catalog(n): lambda: i18n.TextCatalog("en", s, "bench.ftl").format(
                 f"message-{n - 1}"))()),
        Case("TextCatalog.entries", "large text catalog", 1000 * scale,
             lambda n: (lambda c=i18n.TextCatalog("en", text_catalog(n), "bench.ftl"): c.entries)()),
        Case("CatalogCompiler.compile", "large catalog, 3 locales", 300 * scale,
             lambda n: (lambda s=project(n): lambda: i18n.CatalogCompiler().compile(s))()),
        Case("CatalogCompiler.compile", "many locales with fallbacks", 8 * scale,
             lambda n: (lambda s=many_locales(n): lambda: i18n.CatalogCompiler().compile(s))()),
        Case("CatalogCompiler.compile", "locales chained as fallbacks, all active", 250 * scale,
             lambda n: (lambda s=fallback_chain(n, n): lambda: i18n.CatalogCompiler().compile(s))(),
             doublings=2),
        Case("CatalogCompiler.compile", "one active locale, long fallback chain", CHAIN[quick],
             lambda n: (lambda s=fallback_chain(n, 1): lambda: i18n.CatalogCompiler().compile(s))()),
        Case("CatalogCompiler.compile", "one message of N placeables", 4000 * scale,
             lambda n: (lambda s=placeables_message(n): lambda: i18n.CatalogCompiler().compile(s))()),
        Case("CatalogCompiler.compile", "N messages, each referencing two earlier", 400 * scale,
             lambda n: (lambda s=referencing_messages(n): lambda: i18n.CatalogCompiler().compile(s))(),
             doublings=2 if quick else 5),
        Case("CatalogCompiler.compile", "N messages, each referencing the 50 of the block before", 250 * scale,
             lambda n: (lambda s=window_messages(n): lambda: i18n.CatalogCompiler().compile(s))(),
             doublings=2 if quick else 4),
        Case("CatalogCompiler.compile", "N messages, each referencing the 50 of the block before, a Slot deep",
             250 * scale,
             lambda n: (lambda s=window_messages_with_slot(n):
                        lambda: i18n.CatalogCompiler().compile(s))(),
             doublings=2 if quick else 4),
        Case("CatalogCompiler.compile", "N messages in blocks of 16, German empty", 250 * scale,
             lambda n: (lambda s=untranslated_blocks(n, False):
                        lambda: i18n.CatalogCompiler().compile(s))(),
             doublings=2 if quick else 3),
        Case("CatalogCompiler.compile",
             "N messages in blocks of 16, German empty, English its fallback", 250 * scale,
             lambda n: (lambda s=untranslated_blocks(n, True):
                        lambda: i18n.CatalogCompiler().compile(s))(),
             doublings=2 if quick else 3),
        Case("CatalogCompiler.compile", "N messages of one term, attribute chains of 200",
             1000 * scale,
             lambda n: (lambda s=term_attribute_chains(n):
                        lambda: i18n.CatalogCompiler().compile(s))(),
             doublings=2 if quick else 4),
        Case("CatalogCompiler.compile", "N messages in chains of 8 and 9 references, 3 locales",
             1000 * scale,
             lambda n: (lambda s=chains_of_eight_and_nine(n):
                        lambda: i18n.CatalogCompiler().compile(s))(),
             doublings=2 if quick else 3),
        Case("CatalogCompiler.compile", "N chained locales, all active, 1,000 messages", 8 * scale,
             lambda n: (lambda s=chained_locales(n): lambda: i18n.CatalogCompiler().compile(s))(),
             doublings=2 if quick else 3),
        Case("CatalogCompiler.compile", "realistic catalog (terms, short chains), 3 locales",
             1000 * scale,
             lambda n: (lambda s=realistic_project(n): lambda: i18n.CatalogCompiler().compile(s))(),
             doublings=2 if quick else 3),
        Case("CatalogCompiler.compile_link_unit", "large catalog, 3 locales", 300 * scale,
             lambda n: (lambda s=project(n): lambda: i18n.CatalogCompiler().compile_link_unit(s))()),
        Case("CatalogCompiler.analyze_source", "large catalog", 1000 * scale,
             lambda n: (lambda s=compare_fluent.project_source(n, "Hello", True):
                        lambda: i18n.CatalogCompiler().analyze_source("app/en.ftl", s))()),
        Case("CompiledCatalog.artifact_json", "large catalog, 3 locales", 300 * scale,
             lambda n: (lambda c=compiled(project(n)): lambda: c.artifact_json())()),
        Case("CompiledCatalog.browser_artifact_json", "every message of a large catalog", 300 * scale,
             lambda n: (lambda c=compiled(project(n)), r=json.dumps({"messages": [f"m{i}" for i in range(n)]}):
                        lambda: c.browser_artifact_json("de", r))()),
        Case("CompiledCatalog.browser_parser_artifact_json", "many number profiles", 50 * scale,
             lambda n: (lambda c=profiles_catalog(n): lambda: c.browser_parser_artifact_json("en"))()),
        Case("CompiledCatalog.format", "message with many variables", 50,
             lambda n: (lambda c=message_catalog(n): lambda: c[0].format("en", "long", c[1]))()),
        Case("CompiledCatalog.resolve_json", "message with many variables", 50,
             lambda n: (lambda c=message_catalog(n): lambda: c[0].resolve_json("en", "long", c[1]))()),
        Case("CompiledCatalog.resolve_rich_json", "message with many Slots", 50,
             lambda n: (lambda c=message_catalog(n): lambda: c[0].resolve_rich_json(
                 "en", "rich", "{}", c[2]))()),
        Case("CompiledCatalog.resolve_rich_json", "two Slots, catalog of N messages", 1000 * scale,
             lambda n: (lambda c=compare_fluent.with_filler(n): lambda: c.resolve_rich_json(
                 "en", "rich", "{}", '["a","b"]'))()),
        Case("CompiledCatalog.format", "text message, catalog of N messages", 1000 * scale,
             lambda n: (lambda c=compare_fluent.with_filler(n): lambda: c.format(
                 "en", "hello", '{"name":{"type":"str","value":"Ann"}}'))()),
        Case("CompiledCatalog.format_number", "long decimal", 2000 * scale,
             lambda n: (lambda v=digits(n): lambda: cat().format_number("de", "plain", v))()),
        Case("CompiledCatalog.format_percent", "long decimal", 2000 * scale,
             lambda n: (lambda v=digits(n): lambda: cat().format_percent("de", "p", v))()),
        Case("CompiledCatalog.format_currency", "long decimal", 2000 * scale,
             lambda n: (lambda v=digits(n): lambda: cat().format_currency("de", "c", v, "EUR"))()),
        Case("CompiledCatalog.parse_number_json", "long formatted number", 2000 * scale,
             lambda n: (lambda t=cat().format_number("de", "plain", digits(n)):
                        lambda: cat().parse_number_json("de", "plain", t))()),
        Case("CompiledCatalog.parse_percent_json", "long formatted percent", 2000 * scale,
             lambda n: (lambda t=cat().format_percent("de", "p", digits(n)):
                        lambda: cat().parse_percent_json("de", "p", t))()),
        Case("CompiledCatalog.format_unit", "long decimal", 2000 * scale,
             lambda n: (lambda v=digits(n): lambda: cat().format_unit("de", "u", v, "kilometer"))()),
        Case("CompiledCatalog.format_relative_time", "long decimal", 2000 * scale,
             lambda n: (lambda v=digits(n): lambda: cat().format_relative_time("de", "r", v, "day"))()),
        Case("CompiledCatalog.format_list", "many items", 200 * scale,
             lambda n: (lambda v=[f"item {i}" for i in range(n)]: lambda: cat().format_list("de", "l", v))()),
        Case("CompiledCatalog.parse_date_json", "long text that is no date", 2000 * scale,
             lambda n: (lambda t="1" * n: call_ignoring(
                 lambda: cat().parse_date_json("de", "d", t), Exception))()),
        Case("CompiledCatalog.parse_time_json", "long text that is no time", 2000 * scale,
             lambda n: (lambda t="1" * n: call_ignoring(
                 lambda: cat().parse_time_json("de", "t", t), Exception))()),
        Case("CompiledCatalog.parse_datetime_json", "long text that is no date-time", 2000 * scale,
             lambda n: (lambda t="1" * n: call_ignoring(
                 lambda: cat().parse_datetime_json("de", "dt", t), Exception))()),
        Case("CompiledCatalog.parse_date_segments_json", "long digit segments", 2000 * scale,
             lambda n: (lambda d="0" * n + "1": call_ignoring(
                 lambda: cat().parse_date_segments_json("de", "ds", d, d, d), Exception))()),
        Case("CompiledCatalog.parse_time_segments_json", "long digit segments", 2000 * scale,
             lambda n: (lambda d="0" * n + "1": call_ignoring(
                 lambda: cat().parse_time_segments_json("de", "ts", d, d, d, None), Exception))()),
        Case("CompiledCatalog.parse_datetime_segments_json", "long digit segments", 2000 * scale,
             lambda n: (lambda d="0" * n + "1": call_ignoring(
                 lambda: cat().parse_datetime_segments_json("de", "dts", d, d, d, d, d, d, None),
                 Exception))()),
    ]


# ---- report --------------------------------------------------------------------------------------


def limits(settings):
    """Seconds one call at N may take before 2N is left out."""
    return 2.0 if settings.quick else 10.0


def timed(settings, case, n):
    return per_item(settings, case.make(n), 1)


# Functions whose inputs have no size to grow (numbers, or nothing), timed in the table instead.
FIXED_SIZE = ["CompiledCatalog.format_date", "CompiledCatalog.format_time",
              "CompiledCatalog.format_datetime", "python_expression_provider",
              "CatalogCompiler.clear"]


def report(settings, out):
    print("Growth: each function at size N and 2N (time ratio; about 2 means linear; exponent "
          "log2 of the ratio: 1 linear, 2 quadratic)", file=out)
    header = ("function", "input", "N", "time at N", "time at 2N", "ratio", "exponent")
    lines = [header]
    for case in cases(settings.quick):
        n = case.size
        try:
            small = timed(settings, case, n)
            for _ in range(case.doublings):
                if small / 1e6 > limits(settings):
                    lines.append((case.function, case.input, str(n), show(small), "skipped",
                                  f"(N took over {limits(settings):.0f} s)", ""))
                    break
                large = timed(settings, case, 2 * n)
                lines.append((case.function, case.input, str(n), show(small), show(large),
                              f"{large / small:.2f}", f"{math.log2(large / small):.2f}"))
                n, small = 2 * n, large
        except Unavailable as reason:
            lines.append((case.function, case.input, str(n), "n/a", "n/a", str(reason)[:60], ""))
        except Exception as error:  # a refusal of the input is reported, not fatal
            text = str(error).splitlines()[0][:60] if str(error) else type(error).__name__
            lines.append((case.function, case.input, str(n), "n/a", "n/a", text, ""))
    widths = [max(len(line[i]) for line in lines) for i in range(len(header))]
    for index, line in enumerate(lines):
        print("  ".join(cell.rjust(widths[i]) if i in (2, 3, 4, 6) else cell.ljust(widths[i])
                        for i, cell in enumerate(line)).rstrip(), file=out)
        if index == 0:
            print("  ".join("-" * w for w in widths), file=out)
    at_2n = {line[0]: line[4] for line in lines[1:]
             if line[1] == ESCAPES and line[2] == str(ESCAPES_N)}
    ours, theirs = (parse_time(at_2n.get(f)) for f in ("safe_eval", "compile (CPython)"))
    if ours and theirs:
        print(f"safe_eval of {2 * ESCAPES_N} `\\N{{...}}` escapes: {ours / theirs:.2f}x CPython's "
              "compile of the same text (goal: within 5x).", file=out)
    print(f"Inputs of fixed size, not grown: {', '.join(FIXED_SIZE)}.", file=out)


def parse_time(text):
    """Microseconds of a time cell written by show(), or None."""
    if not text or not text.endswith(("ms", "us")):
        return None
    value, unit = text.split()
    return float(value) * (1000 if unit == "ms" else 1)


def show(microseconds):
    if microseconds >= 1000:
        return f"{microseconds / 1000:.2f} ms"
    return f"{microseconds:.1f} us" if microseconds >= 10 else f"{microseconds:.2f} us"

