"""CatalogCompiler keeps work between compiles: a compile on a compiler that
has compiled before gives exactly what a new compiler gives for the same
request, with only the cache counters telling them apart, and those counters
are the catalog cache's own."""
import json

import pytest

from dravo_core._native import i18n
from tooling import missing

EN = """-brand = Dravo
# @param {str} $name
hello = Hello, { $name }!
# @param {int} $n
files = { $n ->
    [0] No files
    [one] One file
   *[other] { NUMBER($n, profile: "plain") } files
}
# @param {Slot} $link
rich = Read { $link } on { -brand }.
about = About { hello }
    .title = { -brand } info
"""
DE = """-brand = Dravo
hello = Hallo, { $name }!
files = { $n ->
    [one] Eine Datei
   *[other] { NUMBER($n, profile: "plain") } Dateien
}
about = Über { hello }
"""
FR = "hello = Bonjour, { $name } !\nrich = Lire { $link }.\n"


def catalog(locale, source, path=None, layer="base", precedence=0):
    return dict(path=path or f"app/{locale}.ftl", package="app", layer=layer,
                precedence=precedence, locale=locale, source=source)


def request(catalogs, locales=("de", "en", "fr"), fallbacks=None, packages=None):
    body = {"schema_version": 1, "active_locales": list(locales),
            "packages": packages or [{"name": "app", "source_locale": "en"}],
            "catalogs": catalogs, "formats": {"number": {"plain": {}}}}
    if fallbacks:
        body["fallbacks"] = fallbacks
    return json.dumps(body)


BASE = [catalog("en", EN), catalog("de", DE), catalog("fr", FR)]

# Each step changes the project a little; every one is compiled on one
# long-lived compiler and on a new one.
STEPS = [
    ("first", request(BASE)),
    ("unchanged", request(BASE)),
    ("translation edited", request([catalog("en", EN), catalog("de", DE.replace("Hallo", "Servus")),
                                    catalog("fr", FR)])),
    ("edited again, same text", request([catalog("en", EN), catalog("de", DE.replace("Hallo", "Servus")),
                                         catalog("fr", FR)])),
    ("back to the first", request(BASE)),
    ("source edited", request([catalog("en", EN.replace("Hello", "Hi")), catalog("de", DE),
                               catalog("fr", FR)])),
    ("layer added", request(BASE + [catalog("de", "hello = Grüß dich, { $name }!\n",
                                            path="app/de-brand.ftl", layer="brand", precedence=5)])),
    ("fallbacks added", request(BASE, locales=("de", "de-AT", "en", "fr"),
                                fallbacks={"de-AT": ["de"]})),
    ("fallbacks changed", request(BASE, locales=("de", "de-AT", "en", "fr"),
                                  fallbacks={"de-AT": ["fr"]})),
    ("catalog dropped", request([catalog("en", EN), catalog("fr", FR)])),
    ("same catalogs, other order", request([catalog("fr", FR), catalog("en", EN), catalog("de", DE)])),
    ("first again", request(BASE)),
    ("one catalog named twice", request([catalog("en", EN), catalog("fr", FR),
                                         catalog("de", DE.replace("hello = Hallo, { $name }!\n", "")),
                                         catalog("de", "hello = Hallo, { $name }!\n")])),
    ("named twice again", request([catalog("en", EN), catalog("fr", FR),
                                   catalog("de", DE.replace("hello = Hallo, { $name }!\n", "")),
                                   catalog("de", "hello = Hallo, { $name }!\n")])),
    ("first at last", request(BASE)),
]


class CacheModel:
    """The catalog cache rules: key -> source, counted per compile."""

    def __init__(self):
        self.retained = {}

    def compile(self, text):
        catalogs = json.loads(text)["catalogs"]
        key_of = lambda c: (c["package"], c["layer"], c["precedence"], c["locale"], c["path"])
        keys = {key_of(c) for c in catalogs}
        evicted = [k for k in self.retained if k not in keys]
        for k in evicted:
            del self.retained[k]
        counts = dict(parsed_catalogs=0, reused_catalogs=0, invalidated_catalogs=0,
                      evicted_catalogs=len(evicted))
        ordered = sorted(catalogs, key=lambda c: (c["package"], c["locale"], c["precedence"],
                                                  c["layer"], c["path"]))
        for key, source in ((key_of(c), c["source"]) for c in ordered):
            if self.retained.get(key) == source:
                counts["reused_catalogs"] += 1
                continue
            if key in self.retained:
                counts["invalidated_catalogs"] += 1
            counts["parsed_catalogs"] += 1
            self.retained[key] = source
        return counts


def without_stats(artifact):
    body = json.loads(artifact)
    return json.dumps({k: v for k, v in body.items() if k != "stats"}), body["stats"]


def formatted(compiled):
    out = []
    for locale in ("de", "en", "fr"):
        out.append(compiled.format(locale, "hello", json.dumps({"name": ["str", "Ann"]})))
        out.append(compiled.format(locale, "about", json.dumps({"name": ["str", "Ann"]})))
        out.append(compiled.resolve_json(locale, "files", json.dumps({"n": ["int", "3"]})))
        out.append(compiled.resolve_rich_json(locale, "rich", "{}", '["link"]'))
    return out


def test_every_recompile_gives_what_a_new_compiler_gives():
    kept, model = i18n.CatalogCompiler(), CacheModel()
    for label, text in STEPS:
        again = kept.compile(text)
        fresh = i18n.CatalogCompiler().compile(text)
        again_body, again_stats = without_stats(again.artifact_json())
        fresh_body, fresh_stats = without_stats(fresh.artifact_json())
        assert again_body == fresh_body, label
        assert again.revision == fresh.revision and again.formats_revision == fresh.formats_revision
        expected = model.compile(text)
        expected["linked_outputs"] = fresh_stats["linked_outputs"]
        assert again_stats == expected, label
        # The text is the compile result of these records, byte for byte.
        assert again.artifact_json() == fresh.artifact_json().replace(
            json.dumps(fresh_stats, separators=(",", ":")),
            json.dumps(again_stats, separators=(",", ":")))
        assert formatted(again) == formatted(fresh), label


def test_unchanged_recompile_keeps_results_of_earlier_catalogs():
    compiler = i18n.CatalogCompiler()
    first = compiler.compile(request(BASE))
    second = compiler.compile(request(BASE))
    assert json.loads(second.artifact_json())["stats"] == {
        "parsed_catalogs": 0, "reused_catalogs": 3, "invalidated_catalogs": 0,
        "evicted_catalogs": 0, "linked_outputs": 15}
    assert formatted(first) == formatted(second)
    # The earlier catalog object is unaffected by the later compile.
    assert first.format("en", "hello", json.dumps({"name": ["str", "Bo"]})) == \
        "Hello, \u2068Bo\u2069!"


def test_clear_and_failures_between_compiles():
    compiler, model = i18n.CatalogCompiler(), CacheModel()
    text = request(BASE)
    broken = request([catalog("en", EN), catalog("de", DE + "oops = {\n"), catalog("fr", FR)])
    bad_translation = request([catalog("en", EN), catalog("de", DE.replace("{ hello }", "{ $x }")),
                               catalog("fr", FR)])
    fresh_body = without_stats(i18n.CatalogCompiler().compile(text).artifact_json())[0]

    def compile_and_check():
        compiled = compiler.compile(text)
        body, stats = without_stats(compiled.artifact_json())
        assert body == fresh_body
        expected = model.compile(text)
        expected["linked_outputs"] = 15
        assert stats == expected

    compile_and_check()
    # A syntax error stops the cache phase at that catalog: nothing changes.
    with pytest.raises(i18n.I18nCompileError) as error:
        compiler.compile(broken)
    assert error.value.code == "I18N_FTL_SYNTAX"
    compile_and_check()
    # A linking error comes after the cache phase, whose changes stand.
    with pytest.raises(i18n.I18nCompileError) as error:
        compiler.compile(bad_translation)
    assert error.value.code == "I18N_TRANSLATION_VARIABLE_ADDED"
    model.compile(bad_translation)
    compile_and_check()
    assert compiler.clear() is None
    model.retained.clear()
    compile_and_check()


def test_compile_link_unit_between_compiles():
    compiler, model = i18n.CatalogCompiler(), CacheModel()
    text = request(BASE)
    first = compiler.compile(text)
    model.compile(text)
    unit = compiler.compile_link_unit(request([catalog("en", EN)]))
    model.compile(request([catalog("en", EN)]))
    assert json.loads(unit)["schema_version"] == 1
    again = compiler.compile(text)
    assert without_stats(again.artifact_json())[0] == without_stats(first.artifact_json())[0]
    expected = model.compile(text)
    expected["linked_outputs"] = 15
    assert without_stats(again.artifact_json())[1] == expected


# A project whose translations reach other locales through fallback chains:
# de-CH falls back to de-AT, de-AT to de, and every locale to the source
# locale en for what it lacks.
CHAINED = ("de", "de-AT", "de-CH", "en", "fr")
CHAINS = {"de-CH": ["de-AT"], "de-AT": ["de"]}
DE_AT = "hello = Servus, { $name }!\n"


def chained(de=DE, de_at=DE_AT, fr=FR, formats=None):
    catalogs = [catalog("en", EN), catalog("de", de), catalog("fr", fr)]
    if de_at is not None:
        catalogs.append(catalog("de-AT", de_at))
    body = json.loads(request(catalogs, locales=CHAINED, fallbacks=CHAINS))
    if formats is not None:
        body["formats"] = formats
    return json.dumps(body)


CHAINED_STEPS = [
    ("first", chained()),
    # Reaches de-AT and de-CH through their chains, not fr or en.
    ("fallback translation edited", chained(de=DE.replace("Eine Datei", "1 Datei"))),
    ("message removed where others fall back to it",
     chained(de=DE.replace("about = Über { hello }\n", ""))),
    ("message back", chained()),
    ("locale's own catalog removed", chained(de_at=None)),
    ("own catalog back, translation edited at the end of the chain",
     chained(de_at=DE_AT.replace("Servus", "Grüezi"))),
    ("translation removed where nothing falls back to it", chained(fr="hello = Bonjour, { $name } !\n")),
    ("profile added", chained(formats={"number": {"plain": {}, "spare": {}}})),
    ("profile back", chained()),
    ("chains changed", request([catalog("en", EN), catalog("de", DE), catalog("fr", FR),
                                catalog("de-AT", DE_AT)], locales=CHAINED,
                               fallbacks={"de-CH": ["de"], "de-AT": ["fr"]})),
    ("first again", chained()),
]


def formatted_chained(compiled):
    name, n = json.dumps({"name": ["str", "Ann"]}), json.dumps({"n": ["int", "1"]})
    out = []
    for locale in CHAINED:
        out.append(compiled.format(locale, "hello", name))
        out.append(compiled.format(locale, "about", name))
        out.append(compiled.format(locale, "about", "{}", "title"))
        out.append(compiled.resolve_json(locale, "files", n))
        out.append(compiled.resolve_rich_json(locale, "rich", "{}", '["link"]'))
        out.append(compiled.browser_artifact_json(locale, json.dumps({"outputs": ["hello", "about"]})))
    return out


def test_recompiles_through_fallback_chains_give_what_a_new_compiler_gives():
    kept, model = i18n.CatalogCompiler(), CacheModel()
    earlier = []  # every catalog compiled so far, with what it gave then
    for label, text in CHAINED_STEPS:
        again = kept.compile(text)
        fresh = i18n.CatalogCompiler().compile(text)
        fresh_body, fresh_stats = without_stats(fresh.artifact_json())
        expected = model.compile(text)
        expected["linked_outputs"] = fresh_stats["linked_outputs"]
        assert json.loads(again.artifact_json())["stats"] == expected, label
        assert again.artifact_json() == fresh.artifact_json().replace(
            json.dumps(fresh_stats, separators=(",", ":")),
            json.dumps(expected, separators=(",", ":"))), label
        assert again.revision == fresh.revision, label
        assert formatted_chained(again) == formatted_chained(fresh), label
        earlier.append((again, formatted_chained(fresh)))
    # Catalogs of earlier compiles share parts with later ones and keep
    # working after the compiler has moved on and been cleared.
    kept.clear()
    for compiled, then in earlier:
        assert formatted_chained(compiled) == then


def test_one_change_reaches_the_locales_that_fall_back_to_it():
    compiler = i18n.CatalogCompiler()
    compiler.compile(chained())
    edited = compiler.compile(chained(de=DE.replace("Über", "Mehr über")))
    name = json.dumps({"name": ["str", "Ann"]})
    # A definition's references are resolved beside it, in de.
    mehr, about = "Mehr über Hallo, \u2068Ann\u2069!", "About Hello, \u2068Ann\u2069!"
    assert [edited.format(locale, "about", name) for locale in CHAINED] == [mehr] * 3 + [about] * 2
    removed = compiler.compile(chained(de=DE.replace("about = Über { hello }\n", "")))
    assert [removed.format(locale, "about", name) for locale in CHAINED] == [about] * 5


# A project of many messages, edited in small steps: each recompile must
# format every output of every locale as a new compiler's result does, and
# give the same result text.
def many(greeting, count=12, term="Dravo", extra="", declare=False):
    lines = [f"-brand = {term}\n"]
    for i in range(count):
        if declare:
            lines.append("# @param {str} $name\n# @param {int} $n\n")
        lines.append(f"m{i} = {greeting} {i} {{ $name }}, {{ -brand }} {{ $n ->\n"
                     f"    [one] one\n   *[other] {{ NUMBER($n, profile: \"plain\") }}\n}}\n"
                     f"    .title = Title {i} {{ -brand }}\n")
    lines.append(f"ref = {greeting}: {{ m0.title }}\n")
    lines.append(extra)
    return "".join(lines)


MANY_EN = many("Hello", declare=True)
MANY_DE = many("Hallo")


def many_request(de=MANY_DE, en=MANY_EN, fr=many("Salut")):
    return request([catalog("en", en), catalog("de", de), catalog("fr", fr)])


MANY_STEPS = [
    ("first", many_request()),
    ("first message edited", many_request(de=MANY_DE.replace("Hallo 0", "Hallo! 0"))),
    ("last message edited", many_request(de=MANY_DE.replace("Hallo 11", "Hallo 11!"))),
    ("middle attribute edited", many_request(de=MANY_DE.replace("Title 5", "Titel 5"))),
    ("referenced attribute edited", many_request(de=MANY_DE.replace("Title 0", "Titel 0"))),
    ("referencing message edited", many_request(de=MANY_DE.replace("Hallo: ", "Hallo, "))),
    ("message removed", many_request(de=MANY_DE.replace(
        MANY_DE[MANY_DE.index("m3 ="):MANY_DE.index("m4 =")], ""))),
    ("message back", many_request()),
    ("message added", many_request(
        en=many("Hello", declare=True, extra="# @param {str} $name\nadded = New { $name }\n"),
        de=many("Hallo", extra="added = Neu { $name }\n"))),
    ("term used everywhere edited", many_request(de=many("Hallo", term="Dravo!"))),
    ("comment added", many_request(de="# Deutsch\n\n" + MANY_DE)),
    ("broken translation", many_request(de=MANY_DE + "oops = {\n")),
    ("fixed", many_request(de=MANY_DE.replace("Hallo 7", "Hallo sieben"))),
    ("most messages edited", many_request(de=MANY_DE.replace("Hallo", "Moin"))),
    ("source edited", many_request(en=MANY_EN.replace("Hello 2", "Hi 2"))),
    ("first again", many_request()),
]


def formatted_many(compiled, outputs):
    out = []
    for locale in ("de", "en", "fr"):
        for output in outputs:
            for n in ("1", "7"):
                out.append(compiled.format(locale, output,
                                           json.dumps({"name": ["str", "Ann"], "n": ["int", n]})))
            out.append(compiled.format(locale, output, "{}", "title"))
        out.append(compiled.format(locale, "ref", "{}"))
    return out


def test_small_edits_of_a_large_catalog_give_what_a_new_compiler_gives():
    kept = i18n.CatalogCompiler()
    outputs = [f"m{i}" for i in range(12)]
    for label, text in MANY_STEPS:
        try:
            fresh = i18n.CatalogCompiler().compile(text)
        except i18n.I18nCompileError as error:
            with pytest.raises(i18n.I18nCompileError) as again_error:
                kept.compile(text)
            assert again_error.value.code == error.code, label
            continue
        again = kept.compile(text)
        fresh_body, fresh_stats = without_stats(fresh.artifact_json())
        again_body, _ = without_stats(again.artifact_json())
        assert again_body == fresh_body, label
        assert again.revision == fresh.revision, label
        assert formatted_many(again, outputs) == formatted_many(fresh, outputs), label


# Source maps of a bundle relinked after a small edit: entries of every
# other message move with their definitions and generated lines, in
# bundles edited one after the other, with the source catalog's parameter
# handling and the profiles changing between them.
SPREAD_EN = many("Hello", count=30, declare=True, extra="loose = Uses { $x }\n")
SPREAD_DE = many("Hallo", count=30)
SPREAD_FR = many("Salut", count=30)


def spread_request(de=SPREAD_DE, fr=SPREAD_FR, missing=None, profiles=("plain",)):
    en = catalog("en", SPREAD_EN)
    if missing:
        en["missing_param_type"] = missing
    body = json.loads(request([en, catalog("de", de), catalog("fr", fr)]))
    body["formats"] = {"number": {name: {} for name in profiles}}
    return json.dumps(body)


SPREAD_STEPS = [
    ("first", spread_request()),
    ("a translation spans more lines", spread_request(
        de=SPREAD_DE.replace("m5 = Hallo 5", "m5 =\n    Hallo\n    fünf"))),
    ("another bundle edited alone", spread_request(
        de=SPREAD_DE.replace("m5 = Hallo 5", "m5 =\n    Hallo\n    fünf"),
        fr=SPREAD_FR.replace("Salut 20", "Salut vingt"))),
    ("the first bundle again", spread_request(
        de=SPREAD_DE.replace("Hallo 29", "Hallo\n    29"),
        fr=SPREAD_FR.replace("Salut 20", "Salut vingt"))),
    ("both bundles", spread_request(de=SPREAD_DE.replace("Title 3", "Titel\n    drei"),
                                    fr="# Français\n\n" + SPREAD_FR)),
    ("a message removed", spread_request(de=SPREAD_DE.replace(
        SPREAD_DE[SPREAD_DE.index("m1 ="):SPREAD_DE.index("m2 =")], ""))),
    ("a translation that fails", spread_request(
        de=SPREAD_DE.replace("Hallo 4 { $name }", "Hallo 4 { $undeclared }"))),
    ("fixed elsewhere", spread_request(de=SPREAD_DE.replace("Hallo 8", "Hallo acht"))),
    ("source parameters warned", spread_request(missing="warning")),
    ("source parameters refused", spread_request(missing="error")),
    ("source parameters ignored", spread_request(
        de=SPREAD_DE.replace("Hallo 9", "Hallo neun"), missing="ignore")),
    ("a profile added", spread_request(de=SPREAD_DE.replace("Hallo 2", "Hallo zwei"),
                                       profiles=("plain", "spare"))),
    ("first again", spread_request()),
]


def test_source_maps_follow_their_definitions_across_recompiles():
    kept = i18n.CatalogCompiler()
    for label, text in SPREAD_STEPS:
        fresh, fresh_error = compile_or_error(i18n.CatalogCompiler(), text)
        again, again_error = compile_or_error(kept, text)
        assert again_error == fresh_error, label
        if fresh is None:
            continue
        fresh_body, _ = without_stats(fresh.artifact_json())
        again_body, _ = without_stats(again.artifact_json())
        assert again_body == fresh_body, label
        assert again.revision == fresh.revision, label


# Two catalogs of one path at different precedences define the same term,
# so its entries in a bundle come from both; moving the text of one moves
# only its own entries.
def test_source_maps_of_a_term_defined_in_two_catalogs_of_one_path():
    en = "-brand = Dravo\n-shop = Shop { -brand }\na = A { -shop }\nb = B { -shop }\n"
    low = "-brand = Marke\n-shop = Laden { -brand }\na = DA { -shop }\n"
    high = "b = DB { -shop }\n-brand = Marke\n-shop = Laden { -brand }\n"

    def text(low, high):
        return request([catalog("en", en),
                        catalog("de", low, path="app/de.ftl", precedence=0),
                        catalog("de", high, path="app/de.ftl", precedence=1)],
                       locales=("de", "en"))

    kept = i18n.CatalogCompiler()
    for step, (a, b) in enumerate([(low, high), ("# moved\n\n" + low, high), (low, high),
                                   (low, "\n\n" + high), ("# \u2713\n" + low, high)]):
        fresh = i18n.CatalogCompiler().compile(text(a, b))
        again = kept.compile(text(a, b))
        assert without_stats(again.artifact_json())[0] == without_stats(fresh.artifact_json())[0], step
        assert again.revision == fresh.revision, step


# A locale replayed across a catalog added before the source catalog counts
# catalogs as its record did, while the bundle its fallbacks fill is mapped
# anew for another locale; then the added catalog, which no locale reads,
# changes under the index the source catalog had.
def test_source_maps_of_replayed_fallbacks_follow_catalogs_that_moved():
    # b begins where a line of the later dz text begins.
    en = "a = Aaa\n# @param {str} $x\nb = B { $x }\n"
    steps = [
        [catalog("en", en), catalog("de", "a = Ad\n"), catalog("fr", "a = Af\n")],
        [catalog("en", en), catalog("de", "a = Ad\n"), catalog("fr", "a = Afr\n"),
         catalog("dz", "# a\n")],
        [catalog("en", en), catalog("de", "a = Ad\n"), catalog("fr", "a = Af\n"),
         catalog("dz", "# a\n# b\n# c\nd = D\n")],
    ]
    kept = i18n.CatalogCompiler()
    for step, catalogs in enumerate(steps):
        text = request(catalogs)
        fresh_body, _ = without_stats(i18n.CatalogCompiler().compile(text).artifact_json())
        again_body, _ = without_stats(kept.compile(text).artifact_json())
        assert again_body == fresh_body, step


# Random edit sequences on one compiler. A project is a list of catalogs,
# each an ordered list of (id, entry text); every step edits it a little, as
# translators and developers do, and the compile of every step must come out
# as a new compiler's, byte for byte, or fail alike.
RANDOM_SOURCE = [
    ("-brand", "-brand = Dravo\n"),
    ("-shop", "-shop = Store of { -brand }\n"),
] + [
    (f"m{i}", f"# @param {{str}} $name\n# @param {{int}} $n\nm{i} = Message {i} {{ $name }} "
              f"{{ $n ->\n    [one] one\n   *[other] {{ NUMBER($n, profile: \"plain\") }}\n}}\n"
              f"    .title = Title {i} {{ -brand }}\n")
    for i in range(10)
] + [
    ("r0", "r0 = See { m1 } and { m2.title }\n"),
    ("r1", "r1 = Visit { -shop }: { r0 }\n"),
    ("s0", "# @param {Slot} $link\ns0 = Read { $link } at { -brand }\n"),
    ("x0", "x0 = Extra\n"),
    ("r2", "r2 = Plain\n"),
]


def random_translation(word):
    entries = [("-brand", "-brand = Dravo\n"), ("-shop", f"-shop = {word} {{ -brand }}\n")]
    for i in range(10):
        entries.append((f"m{i}", f"m{i} = {word} {i} {{ $name }} {{ $n ->\n    [one] eins\n"
                                 f"   *[other] {{ NUMBER($n, profile: \"plain\") }}\n}}\n"
                                 f"    .title = {word} {i}\n"))
    entries.append(("r0", f"r0 = {word} {{ m1 }} / {{ m2.title }}\n"))
    entries.append(("r1", f"r1 = {word} {{ -shop }}: {{ r0 }}\n"))
    entries.append(("s0", f"s0 = {word} {{ $link }}\n"))
    # Resolved in the translation only while it defines x0 as well.
    entries.append(("r2", f"r2 = {word} {{ x0 }}\n"))
    entries.append(("x0", f"x0 = {word} extra\n"))
    return entries


class RandomProject:
    KINDS = ["text", "text", "text", "term", "remove", "add", "move", "layer", "fallbacks",
             "missing", "profiles", "source", "order", "error", "comment", "same", "layered",
             "layered"]
    # Edits that move catalogs and make the source's parameter handling matter.
    WIDE_KINDS = KINDS + ["undeclared", "extra", "extra"]

    def __init__(self, rng, wide=False):
        self.rng = rng
        self.wide = wide
        self.kinds = self.WIDE_KINDS if wide else self.KINDS
        self.catalogs = {
            ("en", "base"): list(RANDOM_SOURCE),
            ("de", "base"): random_translation("Hallo")[:-1],
            ("fr", "base"): random_translation("Salut")[:9],
            ("de-AT", "base"): [("m3", "m3 = Servus { $name }\n")],
        }
        self.layer = None  # a higher layer of de, when present
        self.fallbacks = {"de-AT": ["de"], "de-CH": ["de-AT"]}
        self.missing = {}
        self.profiles = {"plain": {}}
        self.order = None
        self.broken = None
        self.extra = None  # a catalog of a locale no compile asks for

    def request(self):
        catalogs = []
        for (locale, layer), entries in self.catalogs.items():
            spec = catalog(locale, "".join(text for _, text in entries))
            if (locale, layer) in self.missing:
                spec["missing_param_type"] = self.missing[(locale, layer)]
            catalogs.append(spec)
        if self.layer is not None:
            catalogs.append(catalog("de", "".join(text for _, text in self.layer),
                                    path="app/de-brand.ftl", layer="brand", precedence=3))
        if self.extra is not None:
            catalogs.append(catalog("dz", self.extra))
        if self.order:
            picked = [i for i in self.order if i < len(catalogs)]
            catalogs = [catalogs[i] for i in picked] + [
                c for i, c in enumerate(catalogs) if i not in picked]
        body = json.loads(request(catalogs, locales=("de", "de-AT", "de-CH", "en", "fr"),
                                  fallbacks=self.fallbacks))
        body["formats"] = {"number": dict(self.profiles)}
        return json.dumps(body)

    def translation(self):
        return self.rng.choice([("de", "base"), ("fr", "base"), ("de-AT", "base")])

    def step(self):
        rng = self.rng
        if self.broken:  # an error is fixed in the step after it
            key, index, entry = self.broken
            self.catalogs[key][index] = entry
            self.broken = None
            return "error fixed"
        kind = rng.choice(self.kinds)
        key = self.translation()
        entries = self.catalogs[key]
        if kind == "text" and entries:
            i = rng.randrange(len(entries))
            ident, text = entries[i]
            if not ident.startswith("-"):
                entries[i] = (ident, text.replace(" = ", " = " + "x" * rng.randrange(0, 4), 1))
        elif kind == "term":
            for i, (ident, text) in enumerate(entries):
                if ident == "-brand":
                    entries[i] = (ident, f"-brand = Dravo{rng.randrange(3)}\n")
        elif kind == "remove" and entries:
            entries.pop(rng.randrange(len(entries)))
        elif kind == "add":
            have = {ident for ident, _ in entries}
            missing = [e for e in random_translation("Neu") if e[0] not in have]
            if missing:
                entries.insert(rng.randrange(len(entries) + 1), rng.choice(missing))
        elif kind == "move" and len(entries) > 1:
            entries.append(entries.pop(rng.randrange(len(entries))))
        elif kind == "layer":
            # The wide sequence's layer formats its number, so that layered
            # projects compile too.
            n = '{ NUMBER($n, profile: "plain") }' if self.wide else "{ $n }"
            self.layer = None if self.layer is not None else [
                ("m1", "m1 = Gruß { $name } " + n + "\n"), ("-brand", "-brand = Marke\n")]
        elif kind == "layered" and self.layer is not None:
            # The higher layer starts or stops winning for a message.
            have = [ident for ident, _ in self.layer]
            if "m2" in have:
                self.layer = [e for e in self.layer if e[0] != "m2"]
            else:
                n = '{ NUMBER($n, profile: "plain") }' if self.wide else "{ $n }"
                self.layer.insert(0, ("m2", "m2 = Oben { $name } " + n + "\n"))
        elif kind == "fallbacks":
            self.fallbacks = rng.choice([{"de-AT": ["de"], "de-CH": ["de-AT"]},
                                         {"de-AT": ["fr"], "de-CH": ["de"]},
                                         {"de-CH": ["de-AT", "fr"]}])
        elif kind == "missing":
            if self.wide:
                # Of the source catalog, the parameter interfaces read it.
                key = rng.choice([key, ("en", "base")])
            self.missing[key] = rng.choice(["warning", "error", "ignore"])
        elif kind == "extra":
            # Added, edited or dropped: the catalogs after it change places.
            self.extra = rng.choice([None, "m1 = Dz { $name }\n",
                                     "# dz\nm1 = Dz\n    { $name }\n"])
        elif kind == "undeclared":
            # A source message gains or loses a declaration, which makes
            # missing_param_type of the source catalog matter.
            source = self.catalogs[("en", "base")]
            i = rng.randrange(2, 12)
            ident, text = source[i]
            declaration = "# @param {int} $n\n"
            source[i] = (ident, text.replace(declaration, "", 1) if declaration in text
                         else declaration + text)
        elif kind == "profiles":
            self.profiles = rng.choice([{"plain": {}}, {"plain": {}, "spare": {}}])
        elif kind == "source":
            source = self.catalogs[("en", "base")]
            i = rng.randrange(2, 12)
            ident, text = source[i]
            source[i] = (ident, text.replace("Message", rng.choice(["Message", "Note", "Msg!"]), 1))
        elif kind == "order":
            self.order = rng.sample(range(6), 6)
        elif kind == "error" and entries:
            i = rng.randrange(len(entries))
            ident, text = entries[i]
            if not ident.startswith("-"):
                self.broken = (key, i, entries[i])
                entries[i] = (ident, f"{ident} = Broken {{ $undeclared }}\n")
        elif kind == "comment" and entries:
            i = rng.randrange(len(entries))
            ident, text = entries[i]
            entries[i] = (ident, text if text.startswith("#") else "# note\n" + text)
        return kind


def compile_or_error(compiler, text):
    try:
        return compiler.compile(text), None
    except i18n.I18nCompileError as error:
        return None, (error.code, str(error))


def run_random_edit_sequence(seed, wide):
    import random
    rng = random.Random(seed)
    project = RandomProject(rng, wide)
    kept, model = i18n.CatalogCompiler(), CacheModel()
    for step in range(40):
        label = project.step() if step else "first"
        text = project.request()
        fresh, fresh_error = compile_or_error(i18n.CatalogCompiler(), text)
        again, again_error = compile_or_error(kept, text)
        expected = model.compile(text)
        assert again_error == fresh_error, (seed, step, label)
        if fresh is None:
            continue
        fresh_stats = json.loads(fresh.artifact_json())["stats"]
        expected["linked_outputs"] = fresh_stats["linked_outputs"]
        assert again.artifact_json() == fresh.artifact_json().replace(
            json.dumps(fresh_stats, separators=(",", ":")),
            json.dumps(expected, separators=(",", ":"))), (seed, step, label)
        assert again.revision == fresh.revision, (seed, step, label)


@pytest.mark.parametrize("seed", range(6))
def test_random_edit_sequences_give_what_a_new_compiler_gives(seed):
    run_random_edit_sequence(seed, wide=False)


@pytest.mark.parametrize("seed", range(6))
def test_random_edits_that_move_catalogs_give_what_a_new_compiler_gives(seed):
    run_random_edit_sequence(seed, wide=True)


def firefox_corpus():
    """The Firefox catalogs beside the checkout ($DRAVO_FIREFOX_FTL, or
    shared/reference/firefox-ftl above this file), or None."""
    import os
    import pathlib
    if os.environ.get("DRAVO_FIREFOX_FTL"):
        return pathlib.Path(os.environ["DRAVO_FIREFOX_FTL"])
    for base in pathlib.Path(__file__).resolve().parents:
        candidate = base / "shared" / "reference" / "firefox-ftl"
        if candidate.is_dir():
            return candidate
    return None


def test_edits_of_real_catalogs_give_what_a_new_compiler_gives():
    import re
    root = firefox_corpus()
    if root is None:
        missing("no firefox-ftl corpus beside the checkout")
    # Every third file that our compiler takes as it is, as a source catalog
    # and, each message's text marked, as a translation.
    sources, ids = [], set()
    for path in sorted(root.rglob("*.ftl"))[::3]:
        rel, text = str(path.relative_to(root)), path.read_text(encoding="utf-8")
        defined = set(re.findall(r"^-?[a-zA-Z][\w-]*(?= =)", text, flags=re.M))
        if defined & ids:
            continue  # one catalog a locale defines each message
        try:
            i18n.CatalogCompiler().compile(request([catalog("en", text, path=rel)], locales=("en",)))
        except i18n.I18nCompileError:
            continue
        sources.append((rel, text))
        ids |= defined
    assert len(sources) > 10
    mark = lambda text, word: re.sub(r"^([a-zA-Z][\w-]*) = (\S)", rf"\1 = {word} \2", text,
                                     flags=re.M)

    def project(edit=None):
        catalogs = []
        for i, (rel, text) in enumerate(sources):
            en, de = text, mark(text, "DE")
            if edit:
                en, de = edit(i, en, de)
            catalogs.append(catalog("en", en, path=rel))
            if de is not None:
                catalogs.append(catalog("de", de, path=rel))
        return request(catalogs, locales=("de", "en"))

    def first_message(text):
        found = re.search(r"^[a-zA-Z][\w-]* = .*\n", text, flags=re.M)
        return found.start(), found.end()

    # Edits go to the file with the most placeables: their source-map
    # entries move with every edit before them.
    busiest = max(range(len(sources)), key=lambda i: sources[i][1].count("{"))

    def lengthen(i, en, de):
        if i == busiest:
            start, end = first_message(de)
            de = de[:start] + de[start:end].replace(" = DE ", " = DE longer ", 1) + de[end:]
        return en, de

    def remove(i, en, de):
        if i in (1, busiest):
            start, end = first_message(de)
            if de[end:end + 1] != " ":  # a message of one line
                de = de[:start] + de[end:]
        return en, de

    def edit_source(i, en, de):
        if i == 2:
            start, end = first_message(en)
            en = en[:start] + en[start:end].replace(" = ", " = Edited ", 1) + en[end:]
        return en, de

    steps = [("first", project()), ("translation lengthened", project(lengthen)),
             ("translations removed", project(remove)), ("source edited", project(edit_source)),
             ("translation dropped", project(lambda i, en, de: (en, None if i == 5 else de))),
             ("first again", project())]
    kept = i18n.CatalogCompiler()
    for label, text in steps:
        fresh, fresh_error = compile_or_error(i18n.CatalogCompiler(), text)
        again, again_error = compile_or_error(kept, text)
        assert again_error == fresh_error is None, label
        assert without_stats(again.artifact_json())[0] == without_stats(fresh.artifact_json())[0], label
        assert again.revision == fresh.revision, label


# The interface of a reference can change through source definitions that
# the translation never names: here the source's c, which b reaches in the
# source but not in the translation.
def interface_project(c_source, a_source="a = Plain\n", d="D", more=()):
    en = a_source + "b = Bee { c }\n" + c_source + "# @param {str} $y\nd = Dee { $y }\n"
    de = f"a = A {{ b }}\nb = B\nc = C\nd = {d} {{ $y }}\n"
    return request([catalog("en", en), catalog("de", de), *more], locales=("de", "en"))


INT_A = '# @param {int} $x\na = Plain { NUMBER($x, profile: "plain") }\n'
INT_C = '# @param {int} $x\nc = Cee { NUMBER($x, profile: "plain") }\n'
INTERFACE_STEPS = [
    ("first", interface_project("c = Cee\n")),
    ("a source parameter reaches the translation's reference",
     interface_project("# @param {str} $x\nc = Cee { $x }\n")),
    ("and is declared by the output too",
     interface_project("# @param {str} $x\nc = Cee { $x }\n",
                       "# @param {str} $x\na = Plain { $x }\n")),
    ("its type changed", interface_project(INT_C, INT_A)),
    ("its description changed", interface_project(INT_C.replace("$x", "$x - a count", 1), INT_A)),
    ("back", interface_project("c = Cee\n")),
    # A catalog that de does not read comes and goes, so that the interfaces
    # are built anew while de is replayed; then de is relinked, and then the
    # source changes what a reference of de brings in.
    ("another locale's catalog added", interface_project("c = Cee\n", more=[catalog("fr", FR)])),
    ("and removed", interface_project("c = Cee\n")),
    ("translation edited", interface_project("c = Cee\n", d="Dd")),
    ("source parameter reaches the reference again",
     interface_project("# @param {str} $x\nc = Cee { $x }\n", d="Dd")),
]


def test_source_interface_edits_give_what_a_new_compiler_gives():
    kept = i18n.CatalogCompiler()
    for label, text in INTERFACE_STEPS:
        fresh, fresh_error = compile_or_error(i18n.CatalogCompiler(), text)
        again, again_error = compile_or_error(kept, text)
        assert again_error == fresh_error, label
        if fresh is not None:
            assert without_stats(again.artifact_json())[0] == without_stats(fresh.artifact_json())[0], label


# Whether a reference chain is too deep depends on the interfaces already
# built when it is walked: a recompile that takes an output over must build
# them as linking the output would, neither more of them nor earlier. Here
# the output a reads only r, never r.t; b reaches r.t through a chain of c
# messages, and r.t leads on through a chain of d messages.
def deep_chain_project(c_count, de):
    lines = ["a = A { r }\n", "b = { c0 }\n"]
    for i in range(c_count):
        lines.append(f"c{i} = {{ c{i + 1} }}\n" if i + 1 < c_count else f"c{i} = {{ r.t }}\n")
    for i in range(100):
        lines.append(f"d{i} = {{ d{i + 1} }}\n" if i + 1 < 100 else f"d{i} = end\n")
    lines.append("r = R\n    .t = { d0 }\n")
    return request([catalog("en", "".join(lines)), catalog("de", de)], locales=("de",))


@pytest.mark.parametrize("de", [
    "b = B\n",
    "b = B\n" + "".join(f"c{i} = C\n" for i in range(200)),
])
def test_recompiles_fail_on_chains_too_deep_as_a_new_compiler_does(de):
    kept = i18n.CatalogCompiler()
    errors = []
    for c_count in (100, 200, 100, 200):
        text = deep_chain_project(c_count, de)
        fresh, fresh_error = compile_or_error(i18n.CatalogCompiler(), text)
        again, again_error = compile_or_error(kept, text)
        assert again_error == fresh_error, c_count
        errors.append(fresh_error and fresh_error[0])
        if fresh is not None:
            assert without_stats(again.artifact_json())[0] == without_stats(fresh.artifact_json())[0]
            assert again.revision == fresh.revision
    assert errors == [None, "I18N_REFERENCE_DEPTH"] * 2
