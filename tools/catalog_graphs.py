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

    python tools/catalog_graphs.py --a <PYTHONPATH of one build> \\
        --b <PYTHONPATH of the other> [--graphs 3000] [--sequences 200] \
        [--recompile-sequences 100] [--seed 0]

runs every graph and sequence through both builds (each in a process of its
own, as both are the same package) and compares the artifacts, the errors
(code and whole diagnostic) and what each compiler kept, step by step. It
prints the first differences with the seed that makes them again and exits
non-zero when there is any. The tests import `random_graph` and
`edit_sequence` to check one build's own invariants over the same family.
"""

import argparse
import hashlib
import json
import os
import random
import subprocess
import sys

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


def worker():
    """Reads one job a line ({"requests": [...], "kept": bool, "full": bool},
    or "recompile": [seed, wide] for a sequence of the recompile test) and
    writes the outcome of each request: on a new compiler, and, when kept,
    also on one compiler that compiled the requests before it."""
    from dravo_core._native import i18n
    for line in sys.stdin:
        job = json.loads(line)
        kept = i18n.CatalogCompiler()
        results = []
        requests = job["requests"]
        if "recompile" in job:
            requests = recompile_sequence(*job["recompile"])[:job.get("steps")]
        for text in requests:
            fresh = outcome(i18n.CatalogCompiler(), text, job.get("full", False))
            again = outcome(kept, text, job.get("full", False)) if job.get("kept") else None
            results.append([fresh, again])
        sys.stdout.write(json.dumps(results) + "\n")
        sys.stdout.flush()


# ---- two builds: the differential ----------------------------------------------------------


class Build:
    def __init__(self, pythonpath):
        env = dict(os.environ, PYTHONPATH=pythonpath)
        self.process = subprocess.Popen([sys.executable, __file__, "--worker"], env=env,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def run(self, requests, kept, full=False, recompile=None, steps=None):
        job = {"requests": requests, "kept": kept, "full": full}
        if recompile is not None:
            job.update(recompile=recompile, steps=steps)
        self.process.stdin.write(json.dumps(job) + "\n")
        self.process.stdin.flush()
        return json.loads(self.process.stdout.readline())

    def close(self):
        self.process.stdin.close()
        self.process.wait()


def first_difference(a, b):
    at = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
    return f"at {at}: {a[max(0, at - 60):at + 60]!r} / {b[max(0, at - 60):at + 60]!r}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--worker", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("--a", help="PYTHONPATH of the first build")
    parser.add_argument("--b", help="PYTHONPATH of the second build")
    parser.add_argument("--graphs", type=int, default=3000)
    parser.add_argument("--sequences", type=int, default=200)
    parser.add_argument("--recompile-sequences", type=int, default=100,
                        help="seeds of the recompile test's edit sequences, each narrow and wide")
    parser.add_argument("--seed", type=int, default=0)
    args = parser.parse_args()
    if args.worker:
        return worker()
    a, b = Build(args.a), Build(args.b)
    differences, outcomes = [], {"artifact": 0, "error": 0}
    jobs = [("graph", seed, [random_graph(seed).request()], False)
            for seed in range(args.seed, args.seed + args.graphs)]
    jobs += [("sequence", seed, edit_sequence(seed), True)
             for seed in range(args.seed, args.seed + args.sequences)]
    jobs += [(f"recompile {'wide' if wide else 'narrow'}", seed, None, True)
             for seed in range(args.seed, args.seed + args.recompile_sequences)
             for wide in (False, True)]
    for kind, seed, requests, kept in jobs:
        recompile = [seed, kind.endswith("wide")] if requests is None else None
        left = a.run(requests, kept, recompile=recompile)
        right = b.run(requests, kept, recompile=recompile)
        for step, (x, y) in enumerate(zip(left, right)):
            outcomes["artifact" if "artifact" in x[0] else "error"] += 1
            problems = []
            if x[0] != y[0]:
                problems.append("new compilers differ")
            if kept and x[1] != y[1]:
                problems.append("kept compilers differ")
            if kept and y[1] != y[0]:
                problems.append("the second build's kept compiler differs from a new one")
            if not problems:
                continue
            prefix = None if requests is None else requests[:step + 1]
            full_x = a.run(prefix, kept, True, recompile, step + 1)[step]
            full_y = b.run(prefix, kept, True, recompile, step + 1)[step]
            detail = first_difference(json.dumps(full_x), json.dumps(full_y))
            differences.append(f"{kind} {seed} step {step}: {', '.join(problems)}; {detail}")
            break
    a.close()
    b.close()
    print(f"{len(jobs)} jobs, {sum(outcomes.values())} compiles "
          f"({outcomes['artifact']} artifacts, {outcomes['error']} errors): "
          f"{len(differences)} differences")
    for line in differences[:20]:
        print(line)
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
