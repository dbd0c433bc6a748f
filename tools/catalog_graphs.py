"""Seeded random reference graphs of catalogs, and a differential of two
builds of the module over them.

Each graph is a project of one source locale and a few translations, with
fallbacks between them, partial translations, attributes, private terms,
references to earlier messages (and, now and then, to later ones, to unknown
ones or to themselves), declared and added variables, and Slots. An edit
sequence compiles a graph and then a run of small edits of it (a translation
edited, removed or added, a reference added, the fallbacks or a layer
changed) on one long-lived compiler and on a new compiler each time; the
random edit sequences of the recompile test run the same way.

A share of the graph seeds make dense graphs instead (`dense_graph`): 40 to
3000 messages, each referencing a window of the ones before it, so that
what an output reaches, summed over a locale, grows with the square of the
outputs; chains whose depth is just below, at or just above the limit;
terms, inherited variables and Slots reached through the windows; faults
planted deep. Dense edit sequences cut a catalog's windows and restore
them, so that a kept compiler goes between dense and sparse locales.

    python tools/catalog_graphs.py --a <PYTHONPATH of one build> \\
        --b <PYTHONPATH of the other> [--graphs 3000] [--dense-share 0.2] \\
        [--sequences 200] [--dense-sequences 100] [--recompile-sequences 100] \\
        [--dense] [--seed 0] [--jobs 3] [--depth-codes]

runs every graph and sequence through both builds (each in a process of its
own, as both are the same package; --jobs such pairs at once) and compares
the artifacts, the errors (code and whole diagnostic, with its location) and
what each compiler kept, step by step. With --dense it runs dense graphs and
dense sequences only. With --depth-codes two I18N_REFERENCE_DEPTH errors
count as the same whatever chain they name, against a build from before
depth errors named their chain by the graph alone. It prints how many new compiles of each family gave an
artifact and how many each error, then the first differences with the job
that makes them again, and exits non-zero when there is any. The tests
import `random_graph`, `edit_sequence`, `dense_graph` and
`dense_edit_sequence` to check one build's own invariants over the same
families.
"""

import argparse
import hashlib
import json
import os
import queue
import random
import subprocess
import sys
import threading

TRANSLATIONS = ["de", "fr", "de-AT", "de-CH", "it", "es-MX"]
TYPES = ["str", "int", "Slot"]


class Graph:
    """A project being generated: entries of every catalog by (locale, layer),
    kept as (id, text) so that edits can change one definition."""

    def __init__(self, rng):
        self.rng = rng
        self.catalogs = {}
        self.layers = {}  # (locale, layer) -> precedence
        self.fallbacks = {}
        self.active = []
        self.profiles = {"plain": {}}

    def request(self):
        catalogs = []
        for (locale, layer), entries in self.catalogs.items():
            catalogs.append({
                "path": f"app/{locale}{'' if layer == 'base' else '-' + layer}.ftl",
                "package": "app", "layer": layer, "precedence": self.layers[(locale, layer)],
                "locale": locale, "source": "".join(text for _, text in entries)})
        body = {"schema_version": 1, "active_locales": list(self.active),
                "packages": [{"name": "app", "source_locale": "en"}],
                "catalogs": catalogs, "formats": {"number": dict(self.profiles)}}
        if self.fallbacks:
            body["fallbacks"] = {k: list(v) for k, v in self.fallbacks.items()}
        return json.dumps(body)


class Shape:
    """What one graph is made of: its size, how densely messages reference
    one another, and which faults it may hold."""

    def __init__(self, rng, size=None):
        self.messages = size or rng.choice([3, 5, 8, 12, 20, 30])
        self.density = rng.choice([0, 1, 1, 2, 2, 3, 5])
        self.window = rng.choice([1, 2, 5, 50])  # references reach this far back
        faults = ["none"] * 8 + ["cycle", "unknown", "added", "slot", "term", "type", "self",
                                 "narrow", "fallbacks"]
        self.fault = rng.choice(faults)
        self.attributes = rng.random() < 0.6
        self.terms = rng.random() < 0.6
        self.slots = rng.random() < 0.4
        self.selects = rng.random() < 0.5


def declared_params(rng, shape, common):
    """The declared parameters of one source message: name -> type. Every
    message declares the graph's common set, so that references between
    them agree; faulty graphs narrow or retype one now and then."""
    params = dict(common)
    if shape.fault == "narrow" and params and rng.random() < 0.2:
        params.pop(rng.choice(sorted(params)))
    if shape.fault == "type" and "name" in params and rng.random() < 0.2:
        params["name"] = rng.choice(["int", "Slot"])
    return params


def reference(rng, shape, i, count, attributes):
    """The text of one message reference from message i, or "" when there
    is nothing earlier to reference."""
    if shape.fault == "cycle" and rng.random() < 0.05:
        target = rng.randrange(count)
    elif shape.fault == "self" and rng.random() < 0.03:
        target = i
    elif shape.fault == "unknown" and rng.random() < 0.05:
        return f"{{ nowhere{rng.randrange(3)} }}"
    elif i == 0:
        return ""
    else:
        target = rng.randrange(max(0, i - shape.window), i)
    attribute = ".title" if attributes[target] and rng.random() < 0.3 else ""
    return f"{{ m{target}{attribute} }}"


def variable(rng, shape, name, kind):
    if kind == "int":
        return f'{{ NUMBER(${name}, profile: "plain") }}'
    return f"{{ ${name} }}"


def pattern(rng, shape, i, count, params, word, terms, attributes, source):
    """One pattern of message i: words, its variables, references and terms.
    The source uses every variable it declares; a translation may leave out
    all but its Slots."""
    parts = [f"{word} {i}"]
    for name, kind in sorted(params.items()):
        if kind == "Slot" and shape.fault == "slot" and not source and rng.random() < 0.3:
            continue  # the Slot left out
        if kind != "Slot" and not source and rng.random() < 0.3:
            continue
        if kind == "int" and shape.selects and rng.random() < 0.5:
            inner = reference(rng, shape, i, count, attributes) if rng.random() < 0.3 else ""
            parts.append(f"{{ ${name} ->\n    [one] one {variable(rng, shape, name, kind)}\n"
                         f"   *[other] many {variable(rng, shape, name, kind)} {inner}\n}}")
        else:
            parts.append(variable(rng, shape, name, kind))
    if shape.fault == "added" and rng.random() < 0.1:
        parts.append("{ $extra }")
    for _ in range(shape.density):
        if rng.random() < 0.85:
            parts.append(reference(rng, shape, i, count, attributes))
    if terms and rng.random() < 0.4:
        parts.append(f"{{ -{rng.choice(terms)} }}")
    return " ".join(part for part in parts if part)


def message(rng, shape, i, count, params, word, terms, attributes, source):
    lines = []
    if source:
        lines += [f"# @param {{{kind}}} ${name}\n" for name, kind in sorted(params.items())]
    lines.append(f"m{i} = {pattern(rng, shape, i, count, params, word, terms, attributes, source)}\n")
    if attributes[i] and (source or rng.random() < 0.7):
        title = pattern(rng, shape, i, count, params, word + " title", terms, attributes, source)
        lines.append(f"    .title = {title.replace(chr(10), chr(10) + '    ')}\n")
    return f"m{i}", "".join(lines)


def term_entries(rng, shape, word):
    """Private terms of one catalog; a faulty graph's term may use a variable."""
    if not shape.terms:
        return []
    entries = [("-t0", f"-t0 = {word} brand\n")]
    if rng.random() < 0.5:
        entries.append(("-t1", f"-t1 = {word} {{ -t0 }}\n"))
    if shape.fault == "term" and rng.random() < 0.5:
        entries.append(("-t2", "-t2 = uses { $name }\n"))
    return entries


def random_graph(seed, size=None):
    """The request of the graph of `seed`, and the Graph to edit it."""
    rng = random.Random(seed)
    shape = Shape(rng, size)
    graph = Graph(rng)
    count = shape.messages
    common = {}
    for name, kind in [("name", "str"), ("n", "int"), ("link", "Slot")]:
        if rng.random() < (0.3 if kind == "Slot" and shape.slots else 0.5 if kind != "Slot" else 0):
            common[name] = kind
    params = [declared_params(rng, shape, common) for _ in range(count)]
    attributes = [shape.attributes and rng.random() < 0.5 for _ in range(count)]
    graph.attributes = attributes
    source_terms = term_entries(rng, shape, "Src")
    term_ids = [ident[1:] for ident, _ in source_terms]
    graph.catalogs[("en", "base")] = source_terms + [
        message(rng, shape, i, count, params[i], "Source", term_ids, attributes, True)
        for i in range(count)]
    graph.layers[("en", "base")] = 0
    locales = rng.sample(TRANSLATIONS, rng.randrange(1, 4))
    for locale in locales:
        terms = term_entries(rng, shape, locale) if rng.random() < 0.8 else []
        ids = [ident[1:] for ident, _ in terms]
        share = rng.choice([0.3, 0.7, 1.0])
        entries = list(terms)
        for i in range(count):
            if rng.random() < share:
                entries.append(message(rng, shape, i, count, params[i], locale, ids, attributes,
                                       False))
        graph.catalogs[(locale, "base")] = entries
        graph.layers[(locale, "base")] = 0
        if rng.random() < 0.2:
            graph.catalogs[(locale, "brand")] = [
                message(rng, shape, i, count, params[i], locale + "!", ids, attributes, False)
                for i in rng.sample(range(count), min(count, 2))]
            graph.layers[(locale, "brand")] = rng.choice([-1, 5])
    # Each locale falls back to later ones of the list (and English), so that
    # only a faulty graph has a cycle.
    for at, locale in enumerate(locales):
        if rng.random() < 0.6:
            later = locales[at + 1:] + ["en"]
            if shape.fault == "fallbacks":
                later = [other for other in locales + ["en"] if other != locale]
            graph.fallbacks[locale] = rng.sample(later, rng.randrange(1, min(3, len(later)) + 1))
    graph.active = sorted(set(locales[:rng.randrange(1, len(locales) + 1)] + ["en"]))
    if rng.random() < 0.2:
        graph.active.append("en-GB")  # a locale of no catalog
    graph.shape = shape
    graph.params = params
    return graph


def edit(graph):
    """One small edit of the graph, and its name."""
    rng = graph.rng
    shape, count = graph.shape, graph.shape.messages
    keys = [key for key in graph.catalogs if key[0] != "en"] or list(graph.catalogs)
    key = rng.choice(keys)
    entries = graph.catalogs[key]
    kind = rng.choice(["text", "text", "remove", "add", "reference", "move", "fallbacks",
                       "source", "layer", "term"])
    if kind == "text" and entries:
        i = rng.randrange(len(entries))
        ident, text = entries[i]
        entries[i] = (ident, text.replace(" = ", " = " + "x" * rng.randrange(1, 4), 1))
    elif kind == "remove" and entries:
        entries.pop(rng.randrange(len(entries)))
    elif kind == "add":
        i = rng.randrange(count)
        if f"m{i}" not in {ident for ident, _ in entries}:
            entries.insert(rng.randrange(len(entries) + 1),
                           message(rng, shape, i, count, graph.params[i], "Neu", [], graph.attributes,
                                   False))
    elif kind == "reference" and entries:
        i = rng.randrange(len(entries))
        ident, text = entries[i]
        if ident.startswith("m") and "\n    ." not in text and "->" not in text:
            target = reference(rng, shape, int(ident[1:]), count, graph.attributes)
            entries[i] = (ident, text.rstrip("\n") + " " + target + "\n")
    elif kind == "move" and len(entries) > 1:
        entries.append(entries.pop(rng.randrange(len(entries))))
    elif kind == "fallbacks":
        locales = sorted({locale for locale, layer in graph.catalogs if locale != "en"})
        if locales:
            at = rng.randrange(len(locales))
            if locales[at] in graph.fallbacks:
                del graph.fallbacks[locales[at]]
            else:
                graph.fallbacks[locales[at]] = [rng.choice(locales[at + 1:] + ["en"])]
    elif kind == "source":
        source = graph.catalogs[("en", "base")]
        i = rng.randrange(len(source))
        ident, text = source[i]
        source[i] = (ident, text.replace("Source", rng.choice(["Source", "Src", "Quelle"]), 1))
    elif kind == "layer":
        locale = key[0]
        if (locale, "brand") in graph.catalogs:
            del graph.catalogs[(locale, "brand")]
        else:
            i = rng.randrange(count)
            graph.catalogs[(locale, "brand")] = [
                message(rng, shape, i, count, graph.params[i], "Oben", [], graph.attributes,
                        False)]
            graph.layers[(locale, "brand")] = 3
    elif kind == "term":
        for i, (ident, text) in enumerate(entries):
            if ident == "-t0":
                entries[i] = (ident, f"-t0 = brand {rng.randrange(3)}\n")
    return kind


def edit_sequence(seed, steps=12):
    """The requests of one edit sequence: a graph and `steps` edits of it."""
    graph = random_graph(seed)
    requests = [graph.request()]
    for _ in range(steps):
        edit(graph)
        requests.append(graph.request())
    return requests


# ---- dense graphs ----------------------------------------------------------------------------
#
# A dense graph is one whose outputs reach many messages each: N messages in
# a few lanes, message i referencing the `window` messages of its lane before
# it, so that the messages an output reaches, summed over a locale's outputs,
# grow as N * N rather than as N. Linking such a locale takes another path
# than a sparse one, and a walk that shares what it found below a definition
# must still fail on depth exactly where a walk of every path would.

DEPTH_LIMIT = 256  # definitions a reference chain may hold
DENSE_KINDS = ["window"] * 5 + ["depth"] * 2 + ["budget"] * 2 + ["terms", "variables", "slots"]
DENSE_FAULTS = ["none"] * 21 + ["unknown", "cycle", "added", "argument", "term", "type", "slot"]


class DenseShape:
    """What one dense graph is made of. A lane of up to DEEP_LANE messages
    references a sliding window (its longest chain runs through every
    message of it); a longer one references the window of the block before,
    and its window is wide enough that the longest chain, a message per
    block, stays well below the depth limit: only the "depth" kind and
    planted faults fail."""

    DEEP_LANE = 200

    def __init__(self, rng, size=None, kind=None):
        self.kind = kind or rng.choice(DENSE_KINDS)
        if size:
            self.count = size
        elif rng.random() < 0.05:
            self.count = rng.choice([1000, 1500, 2000, 3000])
        else:
            self.count = rng.choice([40, 60, 100, 150, 200, 250, 300, 400, 500, 700])
        self.fault = "none" if self.kind == "depth" else rng.choice(DENSE_FAULTS)
        self.slots = self.kind == "slots" or self.fault == "slot"
        if self.slots:
            # A Slot's walk counts it on every path: a few hundred messages
            # already take a second.
            self.count = min(self.count, 300)
        self.lanes = rng.choice([1, 1, 1, 2, 3])
        if self.fault == "argument":
            self.lanes = max(self.lanes, 2)  # another lane's deep message reached
        lane = -(-self.count // self.lanes)
        self.window = rng.randint(max(2, -(-lane // (self.DEEP_LANE - 10))),
                                  30 if self.slots else 60)
        self.order = rng.choice(["increasing", "decreasing", "random", "subset"])
        self.blocks = lane > self.DEEP_LANE  # windows of the block before
        self.names = rng.choice(["ascending", "descending", "scattered"])
        self.terms = self.kind == "terms" or rng.random() < 0.2
        self.variables = self.kind == "variables" or self.fault in ("argument", "type")
        self.attributes = rng.random() < 0.3
        self.deep = rng.randrange(min(10, max(1, lane // 4)))  # lane 0's deep message, by rank
        self.translations_differ = rng.random() < 0.4


class Definition:
    """One message of one catalog: its references (a message index, an
    (index, "title") pair or raw text), the terms it uses and its variables;
    `title` holds the references of its .title attribute, when it has one."""

    def __init__(self, word, refs, terms=(), variables=(), title=None):
        self.word = word
        self.refs = list(refs)
        self.terms = list(terms)
        self.variables = list(variables)
        self.title = title

    def copy(self):
        return Definition(self.word, self.refs, self.terms, self.variables,
                          None if self.title is None else list(self.title))


class DenseGraph:
    """A dense project kept as definitions, so that edits can cut or restore
    its windows; `render` writes it out as a Graph."""

    def __init__(self, rng, shape):
        self.rng = rng
        self.shape = shape
        self.count = shape.count
        self.locales = []
        self.defs = {}       # locale -> {index: Definition}
        self.terms = {}      # locale -> [(term id, parts)], parts as a Definition's refs
        self.params = {}     # index -> {name: type}, declared on the source
        self.windows = {}    # locale -> {index: Definition} as first generated, to restore
        self.fallbacks = {}
        self.active = []
        self.depth = None    # a "depth" graph's longest chain, over its locales
        self.scatter = None

    def name(self, i):
        count, names = self.count, self.shape.names
        if names == "descending":
            return f"d{count - 1 - i:05d}"
        if names == "scattered":
            if self.scatter is None or len(self.scatter) != count:
                self.scatter = random.Random(count * 31 + 7).sample(range(count), count)
            return f"s{self.scatter[i]}"
        return f"m{i}"

    def lane_below(self, i, steps):
        """The message `steps` places before i in its lane, or None."""
        j = i - steps * self.shape.lanes
        return j if j >= 0 else None

    def reference_text(self, ref):
        if isinstance(ref, str):
            return f"{{ {ref} }}" if ref.startswith("-") else ref  # a term, or raw text
        if isinstance(ref, tuple):
            return f"{{ {self.name(ref[0])}.title }}"
        return f"{{ {self.name(ref)} }}"

    def message_text(self, locale, i):
        d = self.defs[locale][i]
        lines = []
        if locale == "en":
            lines += [f"# @param {{{kind}}} ${name}\n"
                      for name, kind in sorted(self.params.get(i, {}).items())]
        parts = [f"{d.word} {i}"]
        parts += [variable(None, None, name, kind) for name, kind in d.variables]
        parts += [self.reference_text(ref) for ref in d.refs]
        parts += [f"{{ -{term} }}" for term in d.terms]
        lines.append(f"{self.name(i)} = {' '.join(parts)}\n")
        if d.title is not None:
            title = " ".join([f"{d.word} title"] + [self.reference_text(ref) for ref in d.title])
            lines.append(f"    .title = {title}\n")
        return "".join(lines)

    def render(self):
        graph = Graph(self.rng)
        for locale in ["en"] + self.locales:
            entries = [(f"-{term}", " ".join([f"-{term} = {locale} {term}"] + [
                self.reference_text(part) for part in parts]) + "\n")
                for term, parts in self.terms.get(locale, [])]
            entries += [(self.name(i), self.message_text(locale, i))
                        for i in sorted(self.defs[locale])]
            graph.catalogs[(locale, "base")] = entries
            graph.layers[(locale, "base")] = 0
        graph.fallbacks = {k: list(v) for k, v in self.fallbacks.items()}
        graph.active = list(self.active)
        return graph

    def request(self):
        return self.render().request()

    # -- what the depth limit measures: the longest chain of references -----

    def resolved(self, locale, i):
        for candidate in [locale] + self.fallbacks.get(locale, []) + ["en"]:
            if i in self.defs.get(candidate, {}):
                return candidate, self.defs[candidate][i]
        return "en", self.defs["en"][i]

    def longest_chain(self, locale):
        """The most definitions on one chain of references from any output,
        definitions resolved through the locale's fallbacks (a depth graph
        translates whole, or keeps the source's references)."""
        terms = {loc: dict(entries) for loc, entries in self.terms.items()}

        def children(node):
            kind, loc, key = node
            if kind == "term":
                refs = terms.get(loc, {}).get(key, [])
            else:
                i, attribute = key
                loc, d = self.resolved(locale, i)
                refs = list(d.title or []) if attribute else d.refs + ["-" + t for t in d.terms]
            for ref in refs:
                if isinstance(ref, str):
                    if ref.startswith("-"):
                        yield ("term", loc, ref[1:])
                elif isinstance(ref, tuple):
                    yield ("message", None, (ref[0], True))
                else:
                    yield ("message", None, (ref, False))

        heights = {}
        for start in [(i, False) for i in range(self.count)] + [
                (i, True) for i in range(self.count) if self.defs["en"][i].title is not None]:
            root = ("message", None, start)
            if root in heights:
                continue
            stack = [(root, children(root))]
            while stack:
                node, refs = stack[-1]
                ref = next(refs, None)
                if ref is None:
                    stack.pop()
                    heights[node] = 1 + max((heights[r] for r in children(node)), default=0)
                elif ref not in heights:
                    stack.append((ref, children(ref)))
        return max(heights.values(), default=0)


def window_refs(rng, graph, i, order, window):
    """The references of message i to the `window` before it in its lane,
    or, in a lane longer than DEEP_LANE, to the `window` messages of the
    block of the lane before its own: an output still reaches every message
    below it in its lane, while its longest chain holds one message per
    block."""
    if graph.shape.blocks:
        place = i // graph.shape.lanes
        start = place - place // window * window  # steps back to its block's first message
        below = [j for j in (graph.lane_below(i, start + k) for k in range(window, 0, -1))
                 if j is not None]
    else:
        below = [j for j in (graph.lane_below(i, k) for k in range(window, 0, -1))
                 if j is not None]
    if not below:
        return []
    if order == "decreasing":
        refs = below[::-1]
    elif order == "random":
        refs = rng.sample(below, len(below))
    elif order == "subset":
        # Always the nearest, so that the lane stays one chain.
        keep = [j for j in below[:-1] if rng.random() < 0.4] + [below[-1]]
        refs = rng.sample(keep, len(keep))
    else:
        refs = list(below)
    return refs


def title_refs(rng, graph, i, titled):
    below = [j for j in (graph.lane_below(i, k) for k in range(1, 4)) if j is not None]
    return [(j, "title") if j in titled and rng.random() < 0.5 else j
            for j in below if rng.random() < 0.6]


def missing_translations(rng, count):
    """The messages a translation leaves out. An output is taken from a
    locale only when everything it reaches is translated there, else from
    the next of its fallbacks: a translation missing messages all over
    leaves most outputs of a dense graph to its fallbacks, one missing only
    high ones keeps the outputs below them."""
    coverage = rng.choice(["whole", "whole", "top", "top", "scattered"])
    if coverage == "whole":
        return set()
    if coverage == "top":
        cut = rng.randrange(count // 2, count)
        return {i for i in range(cut, count) if rng.random() < 0.5}
    share = rng.choice([0.3, 0.6, 0.9])
    return {i for i in range(count) if rng.random() >= share}


def dense_terms(rng, graph, count):
    """Terms of one catalog: -t0 to -tK, each maybe using the one before and
    a message deep in a lane; only messages above all of those use terms,
    so that terms make no cycle."""
    entries = []
    for k in range(count):
        parts = []
        if k and rng.random() < 0.7:
            parts.append(f"-t{k - 1}")
        if graph.term_targets and rng.random() < 0.5:
            parts.append(rng.choice(graph.term_targets))
        entries.append((f"t{k}", parts))
    return entries


def dense_graph(seed, size=None, kind=None):
    """The DenseGraph of `seed` (`request()` gives its request)."""
    rng = random.Random(seed)
    shape = DenseShape(rng, size, kind)
    graph = DenseGraph(rng, shape)
    graph.locales = rng.sample(TRANSLATIONS, rng.randrange(1, 3 if shape.count > 900 else 4))
    for at, locale in enumerate(graph.locales):
        if rng.random() < 0.6:
            later = graph.locales[at + 1:] + ["en"]
            graph.fallbacks[locale] = rng.sample(later, rng.randrange(1, min(3, len(later)) + 1))
    graph.active = sorted(set(graph.locales[:rng.randrange(1, len(graph.locales) + 1)] + ["en"]))
    if shape.kind == "depth":
        build_depth_chain(rng, graph)
    else:
        build_windows(rng, graph)
    graph.windows = {locale: {i: d.copy() for i, d in defs.items()}
                     for locale, defs in graph.defs.items()}
    return graph


def build_windows(rng, graph):
    """The windows of every catalog, with the shape's terms, titles,
    declarations and fault. A translation leaves messages out, may order
    its references otherwise and may lack the terms (its outputs that use
    one then come from a fallback)."""
    shape, count = graph.shape, graph.count
    lanes = shape.lanes
    graph.term_floor = min(20, max(1, count // 4))
    deep = shape.deep * lanes  # lane 0
    other = deep + 1 if lanes > 1 and deep + 1 < count else None  # a deep message of lane 1
    titled = {i for i in range(count) if shape.attributes and rng.random() < 0.3}
    # Messages deep in the lanes that terms reference. A Slot is required
    # where it is reached but counted only on message references, so terms
    # keep off the messages that reach one.
    graph.term_targets = [j for j in range(graph.term_floor)
                          if not (shape.slots and j % lanes == 0 and j >= deep)]
    # Declarations of the source: the deep message's variable (inherited by
    # every message above it in lane 0) and, now and then, the same on a
    # message above it; a faulty graph declares it with another type.
    if shape.variables:
        kind = rng.choice(["str", "int"])
        graph.params[deep] = {"v": kind}
        for i in range(deep + lanes, count, lanes):
            if rng.random() < 0.05:
                graph.params[i] = {"v": kind}
        if shape.fault == "type":
            above = list(range(deep + lanes, count, lanes))
            if above:
                graph.params[rng.choice(above[len(above) // 2:])] = {
                    "v": "str" if kind == "int" else "int"}
        if other is not None:
            graph.params.setdefault(other, {})["w"] = "str"
    if shape.slots:
        graph.params.setdefault(deep, {})["link"] = "Slot"
        for i in range(deep + lanes, count, lanes):
            if rng.random() < 0.1:
                graph.params.setdefault(i, {})["link"] = "Slot"
    for locale in ["en"] + graph.locales:
        source = locale == "en"
        # A translation's terms (when it has them) reference what the
        # source's do, and its messages use the terms the source's use.
        terms = []
        if shape.terms:
            terms = (dense_terms(rng, graph, rng.randint(1, 8)) if source
                     else list(graph.terms["en"]))
        if terms and (source or rng.random() < 0.85):
            graph.terms[locale] = terms
        missing = set() if source else missing_translations(rng, count)
        order = shape.order
        if not source and shape.translations_differ:
            order = rng.choice(["increasing", "decreasing", "random", "subset"])
        defs = {}
        for i in range(count):
            if i in missing:
                continue
            refs = window_refs(rng, graph, i, order, shape.window)
            used = []
            if not source:
                used = list(graph.defs["en"][i].terms)
            elif terms and i >= graph.term_floor and rng.random() < 0.6:
                used = [rng.choice(terms)[0]]
            variables = sorted(graph.params.get(i, {}).items())
            if not source:
                variables = [(n, k) for n, k in variables if k == "Slot" or rng.random() < 0.7]
            # A translated title references what the source's does: one
            # that reached more would bring in the source's variables.
            title = None
            if i in titled:
                title = title_refs(rng, graph, i, titled) if source else list(
                    graph.defs["en"][i].title)
            defs[i] = Definition("Source" if source else locale, refs, used, variables, title)
        graph.defs[locale] = defs
    if shape.kind == "budget":
        # Windows cut to blocks of a lane: the messages an output reaches
        # average about half a block, so that a locale's sum is near eight
        # times its outputs, one side or the other.
        size = rng.randint(12, 22)
        for locale in graph.defs:
            thin(graph, locale, size, everything=False)
    plant_dense_fault(rng, graph, deep, other)


def plant_dense_fault(rng, graph, deep, other):
    shape, count, lanes = graph.shape, graph.count, graph.shape.lanes
    fault = shape.fault
    # Faults go where an active locale's outputs meet them.
    translated = [loc for loc in graph.locales if graph.defs[loc] and loc in graph.active]
    locale = rng.choice(["en"] + translated)
    if fault in ("unknown", "cycle", "term"):
        defs = graph.defs[locale]
        low = [i for i in sorted(defs) if i < max(lanes, count // 5)]
        if not low:
            return
        at = rng.choice(low)
        if fault == "unknown":
            defs[at].refs.append("{ nowhere }")
        elif fault == "term":
            defs[at].terms.append("nope")
        else:
            above = [i for i in range(at + lanes, count, lanes)]
            if above:
                defs[at].refs.append(rng.choice(above))
    elif fault == "added" and translated:
        loc = rng.choice(translated)
        low = sorted(graph.defs[loc])[:10]
        graph.defs[loc][rng.choice(low)].variables.append(("extra", "str"))
    elif fault == "argument" and translated and other is not None:
        # A translation in lane 0 reaches lane 1's deep message, which brings
        # in a variable that the output's source interface does not have.
        loc = rng.choice(translated)
        above = [i for i in graph.defs[loc] if i % lanes == 0 and i > deep]
        if above:
            graph.defs[loc][rng.choice(above)].refs.append(other)
    elif fault == "slot" and translated:
        loc = rng.choice(translated)
        if deep in graph.defs[loc]:
            d = graph.defs[loc][deep]
            d.variables = [(n, k) for n, k in d.variables if k != "Slot"]


def build_depth_chain(rng, graph):
    """A longest chain near the limit: each message referencing the nearest
    first, or the window of the block before its own in any order (its
    longest chain holds a message per block), through terms or attributes,
    or in a translation alone."""
    shape = graph.shape
    shape.lanes = 1
    shape.blocks = False
    target = DEPTH_LIMIT + rng.choice([-5, -3, -2, -1, 0, 0, 1, 1, 2, 4])
    variant = rng.choice(["nearest", "nearest", "farthest", "farthest", "terms", "title",
                          "translation"])
    graph.variant = variant
    extra = rng.choice([1, 2, 4, 8])
    if variant == "farthest":
        window = rng.choice([2, 2, 3, 4, 6, 10])
        count = target * window - rng.randrange(window)
    else:
        window = None
        count = target if variant != "terms" else (target + 1) // 2
    graph.count = shape.count = count

    def nearest(i):
        refs = [j for j in range(i - 1, max(-1, i - 1 - extra), -1)]
        return refs[:1] + rng.sample(refs[1:], len(refs[1:]))

    source = {}
    terms = []
    for i in range(count):
        if variant == "farthest":
            refs = block_before(i, window)
            refs = rng.sample(refs, len(refs))
        elif variant == "translation":
            refs = block_before(i, 8)  # shallow: a message per block of eight
        elif variant == "terms":
            refs = []
            if i:
                terms.append((f"c{i}", [i - 1]))
        else:
            refs = nearest(i) if i else []
        used = [f"c{i}"] if variant == "terms" and i else []
        title = None
        if variant == "title":
            title = [(i - 1, "title")] if i else []
            refs = refs[1:]  # the messages themselves stay shallow
        source[i] = Definition("Source", refs, used, (), title)
    graph.defs = {"en": source}
    if terms:
        graph.terms["en"] = terms
    for locale in graph.locales:
        share = 1.0 if variant == "translation" else rng.choice([0.5, 0.9, 1.0])
        defs = {}
        for i in range(count):
            if rng.random() < share:
                d = source[i].copy()
                d.word = locale
                if variant == "translation":
                    d.refs = nearest(i) if i else []
                defs[i] = d
        graph.defs[locale] = defs
        if terms and rng.random() < 0.8:
            graph.terms[locale] = list(terms)
    graph.depth = max(graph.longest_chain(locale) for locale in ["en"] + graph.locales)


def block_before(i, window):
    """The messages of the block of `window` before the block of message i."""
    block = i // window
    return list(range(max(0, (block - 1) * window), block * window))


def thin(graph, locale, size=3, everything=True):
    """Cuts a catalog's references to blocks of `size` messages of a lane,
    and, with `everything`, drops its terms and its titles' references: its
    outputs then reach a few messages each."""
    lanes = graph.shape.lanes
    for i, d in graph.defs[locale].items():
        block = i // (size * lanes)
        d.refs = [ref for ref in d.refs if not isinstance(ref, int)
                  or ref // (size * lanes) == block] if not everything else [
            ref for ref in d.refs if isinstance(ref, int) and ref // (size * lanes) == block]
        if everything:
            d.terms = [term for term in d.terms if term == "nope"]
            if d.title is not None:
                d.title = []


def dense_edit(graph):
    """One edit of a dense graph, and its name: most cut a catalog's windows
    (the locale's outputs then reach a few messages each) or restore them,
    so that a compiler goes from dense locales to sparse ones and back."""
    rng = graph.rng
    locales = ["en"] + graph.locales
    kind = rng.choice(["thin", "thin", "thin all", "thin all", "restore", "restore all",
                       "restore all", "text", "remove", "add", "reference", "fallbacks",
                       "unknown"])
    locale = rng.choice(locales)
    defs = graph.defs[locale]
    if kind == "thin all":
        for each in locales:
            thin(graph, each)
    elif kind == "thin":
        thin(graph, locale)
    elif kind in ("restore", "restore all"):
        for each in (locales if kind == "restore all" else [locale]):
            for i, d in graph.defs[each].items():
                if i in graph.windows.get(each, {}):
                    first = graph.windows[each][i]
                    d.refs, d.terms = list(first.refs), list(first.terms)
                    d.title = None if first.title is None else list(first.title)
    elif kind == "text" and defs:
        d = defs[rng.choice(sorted(defs))]
        d.word += "x"
    elif kind == "remove" and locale != "en" and defs:
        del defs[rng.choice(sorted(defs))]
    elif kind == "add" and locale != "en":
        missing = [i for i in range(graph.count) if i not in defs]
        if missing:
            i = rng.choice(missing)
            d = graph.defs["en"][i].copy()
            d.word = "Neu"
            d.variables = [(n, k) for n, k in d.variables if k == "Slot"]
            defs[i] = d
    elif kind == "reference" and defs:
        # A message high in a lane references one deep in it.
        i = rng.choice(sorted(defs)[len(defs) // 2:])
        deep = [j for j in range(i % graph.shape.lanes, i, graph.shape.lanes)][:5]
        if deep:
            defs[i].refs.append(rng.choice(deep))
    elif kind == "fallbacks" and graph.locales:
        other = rng.choice(graph.locales)
        if other in graph.fallbacks:
            del graph.fallbacks[other]
        else:
            graph.fallbacks[other] = ["en"]
    elif kind == "unknown" and defs:
        # Planted now and then, and taken out again by the next such edit.
        planted = [d for d in defs.values() if "{ nowhere }" in d.refs]
        if planted:
            for d in planted:
                d.refs.remove("{ nowhere }")
        elif rng.random() < 0.5:
            defs[rng.choice(sorted(defs))].refs.append("{ nowhere }")
    return kind


def dense_edit_sequence(seed, steps=None, size=None):
    """The requests of one edit sequence over a dense graph: the graph and
    four to six edits of it (`steps` when given)."""
    rng = random.Random(seed * 7 + 3)
    graph = dense_graph(seed, size or rng.choice([40, 100, 200, 300, 500]))
    requests = [graph.request()]
    for _ in range(steps if steps is not None else rng.randint(4, 6)):
        dense_edit(graph)
        requests.append(graph.request())
    return requests


# ---- one build: the worker -------------------------------------------------------------------


def outcome(compiler, text, full):
    from dravo_core._native import i18n
    try:
        artifact = compiler.compile(text).artifact_json()
    except i18n.I18nCompileError as error:
        return {"error": [error.code, error.diagnostic_json]}
    body = json.loads(artifact)
    body.pop("stats", None)  # cache counters differ between kept and new compilers
    artifact = json.dumps(body, sort_keys=True)
    if full:
        return {"artifact": artifact}
    return {"artifact": hashlib.sha256(artifact.encode()).hexdigest()}


def recompile_sequence(seed, wide, steps=40):
    """The requests of one random edit sequence of the recompile test
    (tests/test_catalog_recompile.py), which imports the module: made in the
    worker."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
    import test_catalog_recompile as recompile
    project = recompile.RandomProject(random.Random(seed), wide)
    requests = []
    for step in range(steps):
        if step:
            project.step()
        requests.append(project.request())
    return requests


def made_requests(make):
    """The requests of one job, made where they are compiled: ["graph",
    seed], ["dense", seed], ["sequence", seed], ["dense sequence", seed] or
    ["recompile", seed, wide]; and the label its outcomes are counted under."""
    family, seed = make[0], make[1]
    if family == "graph":
        return [random_graph(seed).request()], "graph"
    if family == "dense":
        graph = dense_graph(seed)
        return [graph.request()], f"dense {graph.shape.kind}"
    if family == "sequence":
        return edit_sequence(seed), "sequence"
    if family == "dense sequence":
        return dense_edit_sequence(seed), "dense sequence"
    return recompile_sequence(seed, make[2]), f"recompile {'wide' if make[2] else 'narrow'}"


def worker():
    """Reads one job a line ({"make": [...] or "requests": [...], "kept":
    bool, "full": bool, "steps": the first requests only}) and writes the
    outcome of each request: on a new compiler, and, when kept, also on one
    compiler that compiled the requests before it; with the job's label."""
    from dravo_core._native import i18n
    for line in sys.stdin:
        job = json.loads(line)
        kept = i18n.CatalogCompiler()
        results = []
        if "make" in job:
            requests, label = made_requests(job["make"])
        else:
            requests, label = job["requests"], "requests"
        for text in requests[:job.get("steps")]:
            fresh = outcome(i18n.CatalogCompiler(), text, job.get("full", False))
            again = outcome(kept, text, job.get("full", False)) if job.get("kept") else None
            results.append([fresh, again])
        sys.stdout.write(json.dumps({"label": label, "results": results}) + "\n")
        sys.stdout.flush()


# ---- two builds: the differential ----------------------------------------------------------


class WorkerStopped(Exception):
    """A worker ended before it answered: its build crashed on the job."""


class Build:
    def __init__(self, pythonpath):
        self.pythonpath = pythonpath
        env = dict(os.environ, PYTHONPATH=pythonpath)
        self.process = subprocess.Popen([sys.executable, __file__, "--worker"], env=env,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def send(self, make, kept, full=False, steps=None):
        job = {"make": make, "kept": kept, "full": full, "steps": steps}
        self.process.stdin.write(json.dumps(job) + "\n")
        self.process.stdin.flush()

    def receive(self):
        line = self.process.stdout.readline()
        if not line:
            raise WorkerStopped(self.process.wait(), self.pythonpath)
        return json.loads(line)

    def close(self):
        self.process.stdin.close()
        self.process.wait()


def first_difference(a, b):
    at = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
    return f"at {at}: {a[max(0, at - 60):at + 60]!r} / {b[max(0, at - 60):at + 60]!r}"


def depth_verdict(result):
    """A result with an I18N_REFERENCE_DEPTH error reduced to that code, for
    comparing with a build whose depth errors name another chain."""
    if "error" in result and result["error"][0] == "I18N_REFERENCE_DEPTH":
        return {"error": ["I18N_REFERENCE_DEPTH"]}
    return result


def compare(a, b, make, kept, depth_codes=False):
    """Runs one job through both builds at once; its label, the outcome of
    each new compile, and the first difference, if any. With `depth_codes`,
    two I18N_REFERENCE_DEPTH errors count as the same whatever chain they
    name."""
    a.send(make, kept)
    b.send(make, kept)
    left, right = a.receive(), b.receive()
    label = left["label"]
    outcomes = [x[0]["error"][0] if "error" in x[0] else "artifact" for x in left["results"]]
    across = depth_verdict if depth_codes else (lambda result: result)
    for step, (x, y) in enumerate(zip(left["results"], right["results"])):
        problems = []
        if across(x[0]) != across(y[0]):
            problems.append("new compilers differ")
        if kept and across(x[1]) != across(y[1]):
            problems.append("kept compilers differ")
        if kept and y[1] != y[0]:
            problems.append("the second build's kept compiler differs from a new one")
        if not problems:
            continue
        a.send(make, kept, True, step + 1)
        b.send(make, kept, True, step + 1)
        full_x, full_y = a.receive()["results"][step], b.receive()["results"][step]
        detail = first_difference(json.dumps(full_x), json.dumps(full_y))
        job = " ".join(map(str, make))
        return label, outcomes, f"{job} step {step}: {', '.join(problems)}; {detail}"
    return label, outcomes, None


def is_dense(seed, share):
    """Whether the graph of `seed` is a dense one, for a share of seeds."""
    return random.Random(seed * 7919 + 17).random() < share


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--worker", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("--a", help="PYTHONPATH of the first build")
    parser.add_argument("--b", help="PYTHONPATH of the second build")
    parser.add_argument("--graphs", type=int, default=3000)
    parser.add_argument("--dense-share", type=float, default=0.2,
                        help="the share of graph seeds that make dense graphs")
    parser.add_argument("--sequences", type=int, default=200)
    parser.add_argument("--dense-sequences", type=int, default=100)
    parser.add_argument("--recompile-sequences", type=int, default=100,
                        help="seeds of the recompile test's edit sequences, each narrow and wide")
    parser.add_argument("--dense", action="store_true",
                        help="dense graphs and dense edit sequences only")
    parser.add_argument("--seed", type=int, default=0)
    parser.add_argument("--depth-codes", action="store_true",
                        help="count two I18N_REFERENCE_DEPTH errors as the same, whatever "
                             "chain they name (against a build that named chains by walk order)")
    parser.add_argument("--jobs", type=int, default=3,
                        help="pairs of worker processes, one of each build, run at once")
    args = parser.parse_args()
    if args.worker:
        return worker()
    seeds = range(args.seed, args.seed + args.graphs)
    share = 1.0 if args.dense else args.dense_share
    jobs = [(["dense" if is_dense(seed, share) else "graph", seed], False) for seed in seeds]
    jobs += [(["dense sequence", seed], True)
             for seed in range(args.seed, args.seed + args.dense_sequences)]
    if not args.dense:
        jobs += [(["sequence", seed], True)
                 for seed in range(args.seed, args.seed + args.sequences)]
        jobs += [(["recompile", seed, wide], True)
                 for seed in range(args.seed, args.seed + args.recompile_sequences)
                 for wide in (False, True)]
    # The big graphs first, so that no worker is left with one at the end.
    jobs.sort(key=lambda job: job[0][0] != "dense")
    pending = queue.Queue()
    for at, job in enumerate(jobs):
        pending.put((at, job))
    done = [None] * len(jobs)

    def run():
        a, b = Build(args.a), Build(args.b)
        try:
            while True:
                try:
                    at, (make, kept) = pending.get_nowait()
                except queue.Empty:
                    return
                try:
                    done[at] = compare(a, b, make, kept, args.depth_codes)
                except WorkerStopped as stopped:
                    status, build = stopped.args
                    done[at] = (None, [], f"{' '.join(map(str, make))}: the worker of {build} "
                                f"stopped with status {status}")
                    a.close()
                    b.close()
                    a, b = Build(args.a), Build(args.b)
        finally:
            a.close()
            b.close()

    threads = [threading.Thread(target=run) for _ in range(max(1, args.jobs))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    if any(result is None for result in done):
        print("a worker stopped before its jobs were done")
        return 2
    counts = {}
    differences = []
    for label, outcomes, difference in done:
        if difference:
            differences.append(difference)
        if label is None:
            continue  # a worker stopped
        row = counts.setdefault(label, {})
        for kind in outcomes:
            row[kind] = row.get(kind, 0) + 1
    total = sum(sum(row.values()) for row in counts.values())
    print(f"{len(jobs)} jobs, {total} compiles: {len(differences)} differences")
    print("outcomes of the new compiles, by family:")
    for label in sorted(counts):
        row = counts[label]
        rest = ", ".join(f"{row[kind]} {kind}" for kind in sorted(row) if kind != "artifact")
        print(f"  {label:20} {sum(row.values()):6} compiles: {row.get('artifact', 0):6} artifacts"
              + (f"; {rest}" if rest else ""))
    for line in differences[:20]:
        print(line)
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
