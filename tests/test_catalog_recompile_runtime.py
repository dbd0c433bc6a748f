"""The runtime of a recompiled catalog answers every call as the runtime of a
new compiler's catalog does: a long-lived compiler takes over the work of the
locales and bundles a change does not reach, and catalogs handed out earlier
keep answering as they did when they were made."""
import json

from dravo_core._native import i18n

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
about = About { hello } and { -brand }
    .title = { -brand } info
plain = Just text
    .label = A label
"""
DE = """-brand = Dravo
hello = Hallo, { $name }!
files = { $n ->
    [one] Eine Datei
   *[other] { NUMBER($n, profile: "plain") } Dateien
}
rich = Lies { $link } auf { -brand }.
about = Über { hello } und { -brand }
    .title = { -brand } Info
plain = Nur Text
"""
FR = "hello = Bonjour, { $name } !\nrich = Lire { $link }.\nplain = Texte\n"


def catalog(locale, source):
    return dict(path=f"app/{locale}.ftl", package="app", layer="base", precedence=0,
                locale=locale, source=source)


def request(en=EN, de=DE, fr=FR, locales=("de", "en", "fr"), fallbacks=None):
    body = {"schema_version": 1, "active_locales": list(locales),
            "packages": [{"name": "app", "source_locale": "en"}],
            "catalogs": [catalog("en", en), catalog("de", de), catalog("fr", fr)],
            "formats": {"number": {"plain": {}}}}
    if fallbacks:
        body["fallbacks"] = fallbacks
    return json.dumps(body)


# Each step edits the last one's project a little.
STEPS = [
    ("first", request()),
    ("unchanged", request()),
    ("one translation", request(de=DE.replace("Hallo", "Servus"))),
    ("a term others reach", request(de=DE.replace("-brand = Dravo", "-brand = Drava"))),
    ("a marker prefix in a translation", request(de=DE.replace("Nur Text", "__DRAVO_SLOT_ Text"))),
    ("the same again", request(de=DE.replace("Nur Text", "__DRAVO_SLOT_ Text"))),
    ("the source", request(en=EN.replace("Just text", "Only text"))),
    ("a message added", request(en=EN + "extra = Extra { -brand }\n")),
    ("a translation of it", request(en=EN + "extra = Extra { -brand }\n",
                                    de=DE + "extra = Mehr { -brand }\n")),
    ("a fallback locale", request(locales=("de", "de-AT", "en", "fr"), fallbacks={"de-AT": ["de"]})),
    ("a translation the fallback reaches", request(de=DE.replace("Hallo", "Grüß dich"),
                                                   locales=("de", "de-AT", "en", "fr"),
                                                   fallbacks={"de-AT": ["de"]})),
    ("a message removed", request(en=EN.replace("plain = Just text\n    .label = A label\n", ""),
                                  de=DE.replace("plain = Nur Text\n", ""),
                                  fr=FR.replace("plain = Texte\n", ""))),
    ("most of a translation", request(de=DE.replace("Hallo", "Hi").replace("Datei", "Akte")
                                      .replace("Lies", "Siehe").replace("Über", "Zu")
                                      .replace("Nur Text", "Text"))),
    ("first again", request()),
]

VALUES = {"str": ["str", "Ann"], "int": ["int", "3"]}


def answers(compiled):
    """Every output of every locale, called with a value for each parameter."""
    manifest = json.loads(compiled.artifact_json())["manifest"]
    out = []
    for locale, outputs in sorted(manifest.items()):
        for output, entry in sorted(outputs.items()):
            message_id, _, attribute = output.partition(".")
            attribute = attribute or None
            contract = entry["contract"]
            slots = sorted(name for name, kind in contract.items() if kind == "Slot")
            args = json.dumps({name: VALUES[kind] for name, kind in contract.items() if kind != "Slot"})
            try:
                if slots:
                    out.append(compiled.resolve_rich_json(locale, message_id, args, json.dumps(slots),
                                                          attribute))
                else:
                    out.append(compiled.format(locale, message_id, args, attribute))
                    out.append(compiled.resolve_json(locale, message_id, args, attribute))
                    # Again, from the catalog's cache of outputs called before.
                    out.append(compiled.format(locale, message_id, args, attribute))
            except i18n.I18nCompileError as error:
                out.append(("error", error.code))
    return out


def test_recompiled_runtimes_answer_every_output_as_new_ones():
    kept = i18n.CatalogCompiler()
    handed_out = []
    for label, text in STEPS:
        again = kept.compile(text)
        fresh = i18n.CatalogCompiler().compile(text)
        expected = answers(fresh)
        assert len(expected) > 10, label
        assert answers(again) == expected, label
        handed_out.append((label, again, expected))
    # Catalogs handed out before keep answering as they did, though later
    # compiles took over, remade or let go of parts of their runtimes.
    for label, compiled, expected in handed_out:
        assert answers(compiled) == expected, label
