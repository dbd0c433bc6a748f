"""Kept compilers over dense catalogs, whose locales are linked without
records: a kept compiler takes source-map groups over by what they are made
of (their candidates, line and authored text), and must give exactly what a
new compiler gives after every edit, whether the edit moves definitions,
lines or columns, changes a group's candidates, its line or the registry,
or reorders the catalogs."""
import json
import random

import pytest

from dravo_core._native import i18n
# The artifact or error, with the cache counters (which differ between
# kept and new compilers) cut out.
from test_catalog_link_graphs import outcome


def random_references(rng, count):
    """Each message references two random earlier ones, now and then an
    attribute or the term."""
    bodies = []
    for i in range(count):
        parts = [f"Word{i}"]
        if i:
            for target in sorted({rng.randrange(i), rng.randrange(i)}):
                attribute = ".title" if target % 3 == 0 and rng.random() < 0.3 else ""
                parts.append(f"{{ m{target}{attribute} }}")
        if rng.random() < 0.2:
            parts.append("{ -brand }")
        bodies.append(" ".join(parts))
    return bodies


def block_window(rng, count, block=10):
    """Each message references the whole block before its own (`rng` is
    unused)."""
    bodies = []
    for i in range(count):
        start = (i // block - 1) * block
        refs = " ".join(f"{{ m{j} }}" for j in range(max(0, start), max(0, start + block)))
        bodies.append(f"Word{i} {refs}".rstrip())
    return bodies


class Project:
    """A source catalog in two layers (the upper one overrides a message), a
    translation of its first half that falls back to it (both dense),
    and a sparse locale of its own, whose outputs reach one definition each
    and keep their records."""

    def __init__(self, bodies):
        self.count = count = len(bodies)
        self.en = {"-brand": "-brand = Brand\n"}
        for i, body in enumerate(bodies):
            text = (f"# @param {{int}} $n\n# @param {{str}} $name\n"
                    f'm{i} = {body} {{ $name }} {{ NUMBER($n, profile: "plain") }}\n')
            if i % 3 == 0:
                text += f"    .title = Title {i} {{ $name }}\n"
            if i % 7 == 0:
                text = f"# Note on m{i}.\n\n" + text
            self.en[f"m{i}"] = text
        # A layer above the base that overrides one message.
        self.extra = {"m8": self.en["m8"].replace("m8 = ", "m8 = Over ")}
        self.de = {"-brand": "-brand = Marke\n"}
        for i in range(count // 2):
            text = f"m{i} = {bodies[i].replace('Word', 'Wort')} {{ $name }}\n"
            self.de[f"m{i}"] = text + (f"    .title = Titel {i}\n" if i % 3 == 0 else "")
        self.fr = {f"m{i}": f"m{i} = Mot{i} {{ $name }}\n" for i in range(count)}
        self.order = ["en", "extra", "de", "fr"]
        self.profiles = {"plain": {}}

    def request(self):
        catalogs = {
            "en": ("en", "base", 0, self.en), "extra": ("en", "extra", 1, self.extra),
            "de": ("de", "base", 0, self.de), "fr": ("fr", "base", 0, self.fr)}
        listed = []
        for name in self.order:
            locale, layer, precedence, entries = catalogs[name]
            listed.append({"path": f"app/{name}.ftl", "package": "app", "layer": layer,
                           "precedence": precedence, "locale": locale,
                           "source": "".join(entries.values())})
        return json.dumps({
            "schema_version": 1, "active_locales": ["de", "en", "fr"],
            "packages": [{"name": "app", "source_locale": "en"}],
            "catalogs": listed, "fallbacks": {"de": ["en"]},
            "formats": {"number": dict(self.profiles)}})


def edit(entries, key, old, new):
    assert old in entries[key], (key, old)
    entries[key] = entries[key].replace(old, new, 1)


# Edits applied one after the other: (what, how).
EDITS = [
    ("a message near the start grows", lambda p: edit(p.en, "m2", "= ", "= Longer ")),
    ("a pattern near the start breaks its line",
     lambda p: edit(p.en, "m1", "= ", "=\n    Broken\n    ")),
    ("a pattern is spaced farther from its id", lambda p: edit(p.en, "m4", "= ", "=  ")),
    # The same pattern, with its candidates as far from the definition's
    # start, begins on the next line: the authored lines move.
    ("the pattern moves to the next line", lambda p: edit(p.en, "m4", "=  ", "=\n ")),
    ("a comment is attached", lambda p: edit(p.en, "m5", "# @param", "# Attached.\n# @param")),
    ("a word with accents comes before the references",
     lambda p: edit(p.en, "m6", "= ", "= Grüße ")),
    ("the last message is removed",
     lambda p: [p.en.pop(f"m{p.count - 1}"), p.fr.pop(f"m{p.count - 1}")]),
    ("a message is added", lambda p: p.en.update(
        {"added": "# @param {int} $n\n# @param {str} $name\n"
                  "added = New { m0 } { m5 } { $name } { NUMBER($n, profile: \"plain\") }\n"})),
    ("a reference is added", lambda p: edit(p.en, "m10", "= ", "= { m3 } ")),
    ("a translation changes", lambda p: edit(p.de, "m4", "= ", "= Neu ")),
    ("a term changes", lambda p: p.en.update({"-brand": "-brand = Brand { -other }\n",
                                              "-other": "-other = Other\n"})),
    ("the override changes", lambda p: edit(p.extra, "m8", "Over", "Over again")),
    ("the catalogs are reordered", lambda p: p.order.reverse()),
    ("an unknown message is referenced", lambda p: edit(p.en, "m3", "= ", "= { nowhere } ")),
    ("the reference is taken back", lambda p: edit(p.en, "m3", "= { nowhere } ", "= ")),
    ("the sparse locale is edited", lambda p: edit(p.fr, "m1", "Mot1", "Mot un")),
    ("a format profile is added", lambda p: p.profiles.update({"wide": {}})),
    ("the message near the start shrinks back", lambda p: edit(p.en, "m2", "= Longer ", "= ")),
]

FAMILIES = [("random references", random_references, 100),
            ("block windows", block_window, 50)]


@pytest.mark.parametrize("family, make, count", FAMILIES, ids=[f[0] for f in FAMILIES])
def test_kept_compilers_give_what_new_ones_give_over_edits_of_dense_catalogs(
        family, make, count):
    project = Project(make(random.Random(family), count))
    kept = i18n.CatalogCompiler()
    first = outcome(kept, project.request())
    assert first[0] == "artifact", first
    kinds = set()
    for what, change in EDITS:
        change(project)
        text = project.request()
        fresh = outcome(i18n.CatalogCompiler(), text)
        kinds.add(fresh[0])
        assert outcome(kept, text) == fresh, what
    assert kinds == {"artifact", "error"}


def test_the_same_edit_twice_over_gives_what_new_compilers_give():
    # Each compile takes the groups of the one before over, moved again.
    project = Project(random_references(random.Random(7), 60))
    kept = i18n.CatalogCompiler()
    outcome(kept, project.request())
    for k in range(4):
        edit(project.en, "m3", "= ", f"= E{k} ")
        text = project.request()
        assert outcome(kept, text) == outcome(i18n.CatalogCompiler(), text), k
