"""The depth limit is decided by the reference graph alone.

An output whose longest reference chain holds more than 256 definitions (the
output, the messages, attributes and private terms it reaches one after
another) is refused with I18N_REFERENCE_DEPTH; any other compiles, however
its references are ordered inside a pattern and its messages inside a
catalog. The refused chain is the least of the output's chains of 257
definitions by the names of their definitions, and the error is located at
its last reference. So every ordering of one graph gives the same verdict and
the same error: the same code, message, catalog, message id and referenced
text (the byte range moves with the text).

The generated graphs are random DAGs of messages, attributes and terms with
longest chains near the limit, in a source locale and two translations with
fallbacks. Either the source holds the deep chains and the translations keep
some of its references, or the source is shallow and the translations hold
the deep chains (and may miss definitions, so that a candidate locale is
skipped). A plain model of the selection, written here, gives the verdict to
compare with: the first candidate locale whose graph is complete, and the
longest chain in it.

`python tests/test_catalog_depth_verdict.py FIRST LAST` runs more seeds."""
import json
import random
import sys

import pytest

from dravo_core._native import i18n

LIMIT = 256
TRANSLATIONS = ["de", "fr"]


def catalog(locale, source):
    return dict(path=f"app/{locale}.ftl", package="app", layer="base", precedence=0,
                locale=locale, source=source)


def request(sources, locales, fallbacks):
    catalogs = [catalog(locale, text) for locale, text in sources.items()]
    return json.dumps({"schema_version": 1, "active_locales": locales,
                       "packages": [{"name": "app", "source_locale": "en"}],
                       "catalogs": catalogs, "fallbacks": fallbacks,
                       "formats": {"number": {"plain": {}}}})


def outcome(compiler, text, sources):
    """("artifact", revision) or ("error", code, message, path, message_id,
    the referenced text); the error's location as text, since reordering
    moves its bytes."""
    try:
        return ("artifact", compiler.compile(text).revision)
    except i18n.I18nCompileError as error:
        record = json.loads(error.diagnostic_json)
        where = None
        if record["path"]:
            source = sources[record["path"][4:-4]].encode()
            where = source[record["start"]:record["end"]].decode()
        return ("error", record["code"], record["message"], record["path"],
                record["message_id"], where)


# ---- the graphs ---------------------------------------------------------------------------------

class DepthGraph:
    """Nodes are ("m", name) message values, ("a", name) attributes .a of a
    message whose value references nothing, and ("t", name) private terms.
    `refs[locale][node]` is the node's references there, absent when the
    locale does not define it; terms are defined in every catalog that
    defines anything, unless dropped from a translation."""

    def __init__(self, seed):
        rng = self.rng = random.Random(seed)
        self.seed = seed
        count = rng.randint(LIMIT - 4, LIMIT + 20)
        names = {}  # a dict keeps the order drawn
        while len(names) < count:
            names["".join(rng.choice("bcdfghk") for _ in range(rng.randint(1, 4)))] = None
        names = list(names)
        kinds = rng.choices("mat", [10, 2, 2], k=count)
        kinds[-1] = "m"  # the top is an output
        self.nodes = [(kind, name) for kind, name in zip(kinds, names)]
        self.deep_source = rng.random() < 0.5
        self.refs = {"en": {}}
        for i, node in enumerate(self.nodes):
            self.refs["en"][node] = (self.deep_refs(i) if self.deep_source
                                     else self.shallow_refs(i))
        for locale in TRANSLATIONS:
            refs = self.refs[locale] = {}
            untranslated = rng.choice([0, 0.002, 0.03])
            for i, node in enumerate(self.nodes):
                if node[0] != "t" and rng.random() < untranslated:
                    continue
                if node[0] == "t" and rng.random() < untranslated / 4:
                    continue  # the term is missing from this catalog
                if self.deep_source:
                    # Some of the source's references: never deeper.
                    source = self.refs["en"][node]
                    refs[node] = [r for r in source if rng.random() < 0.9]
                else:
                    refs[node] = self.deep_refs(i)
        self.fallbacks = rng.choice([{}, {"de": ["fr"]}, {"fr": ["de"]}, {"de": ["en"]}])
        self.locales = rng.choice([["de"], ["fr"], ["de", "fr"], ["en", "de"]])

    def deep_refs(self, i):
        # The one before (most of the time: the chains' spine), and a few
        # more earlier ones; all references go to earlier nodes.
        rng = self.rng
        refs = []
        if i and rng.random() < 0.993:
            refs.append(self.nodes[i - 1])
        for _ in range(rng.choice([0, 0, 1, 1, 2, 3])):
            if i > 1:
                refs.append(self.nodes[rng.randrange(max(0, i - 20), i)])
        return refs

    def shallow_refs(self, i):
        rng = self.rng
        return [self.nodes[rng.randrange(i)] for _ in range(rng.choice([0, 0, 1]))] if i else []

    # -- texts ------------------------------------------------------------------------------------

    @staticmethod
    def reference(node):
        kind, name = node
        return {"m": name, "a": f"{name}.a", "t": f"-{name}"}[kind]

    def text(self, locale, rng):
        """The catalog of `locale`, its entries and each pattern's references
        in an order drawn from `rng` (None: as generated)."""
        entries = []
        for node, refs in self.refs[locale].items():
            refs = list(refs)
            if rng:
                rng.shuffle(refs)
            body = "".join(f" {{ {self.reference(r)} }}" for r in refs)
            kind, name = node
            if kind == "m":
                entries.append(f"{name} = {locale}{body}\n")
            elif kind == "a":
                entries.append(f"{name} = {locale}\n    .a = A{body}\n")
            else:
                entries.append(f"-{name} = T{body}\n")
        if rng:
            rng.shuffle(entries)
        return "".join(entries)

    def sources(self, rng=None):
        return {locale: self.text(locale, rng) for locale in self.refs}

    # -- the verdict, from the graph ----------------------------------------------------------------

    def height(self, locale, node, memo):
        """Definitions on the longest chain from node in the locale's graph,
        or None when a node it reaches is not defined there."""
        if node in memo:
            return memo[node]
        refs = self.refs[locale].get(node)
        if refs is None:
            memo[node] = None
            return None
        tallest = 0
        for r in refs:
            below = self.height(locale, r, memo)
            if below is None:
                memo[node] = None
                return None
            tallest = max(tallest, below)
        memo[node] = tallest + 1
        return memo[node]

    def candidates(self, locale):
        order = [locale]
        def extend(of):
            for fallback in self.fallbacks.get(of, []):
                if fallback not in order:
                    order.append(fallback)
                    extend(fallback)
        extend(locale)
        if "en" not in order:
            order.append("en")
        return order

    def too_deep(self):
        """Whether some output's source chain, or its chain in the locale
        a request selects it from, passes the limit."""
        memos = {locale: {} for locale in self.refs}
        outputs = [node for node in self.nodes if node[0] != "t"]
        if any(self.height("en", node, memos["en"]) > LIMIT for node in outputs):
            return True
        for locale in self.locales:
            for node in outputs:
                for candidate in self.candidates(locale):
                    height = self.height(candidate, node, memos[candidate])
                    if height is not None:
                        if height > LIMIT:
                            return True
                        break
        return False

    def request(self, rng=None):
        sources = self.sources(rng)
        return request(sources, self.locales, self.fallbacks), sources


def check_graph(seed, orderings=4):
    graph = DepthGraph(seed)
    rng = random.Random(seed * 7919 + 1)
    kept = i18n.CatalogCompiler()
    seen = None
    for ordering in range(orderings):
        text, sources = graph.request(rng if ordering else None)
        fresh = outcome(i18n.CatalogCompiler(), text, sources)
        assert outcome(kept, text, sources) == fresh, (seed, ordering)
        verdict = fresh[:1] + fresh[1:2] if fresh[0] == "error" else fresh[:1]
        if fresh[0] == "error":
            assert fresh[1] == "I18N_REFERENCE_DEPTH", (seed, ordering, fresh)
            # Located at the last reference of the chain, which names the
            # definition the message text names.
            target = fresh[2].split('"')[1]
            assert fresh[5] == target and fresh[3] and fresh[4], (seed, fresh)
            comparable = fresh
        else:
            comparable = verdict
        if seen is None:
            seen = comparable
        assert comparable == seen, (seed, ordering, comparable, seen)
    assert (seen[0] == "error") == graph.too_deep(), (seed, seen)
    return seen[0]


@pytest.mark.parametrize("block", range(4))
def test_every_ordering_of_a_graph_gets_the_verdict_of_its_longest_chain(block):
    verdicts = [check_graph(seed) for seed in range(block * 10, block * 10 + 10)]
    assert set(verdicts) == {"artifact", "error"}, verdicts


# ---- the reported cases -----------------------------------------------------------------------

def window_source(count, window, nearest_first):
    lines = []
    for i in range(count):
        refs = [f"m{j}" for j in range(max(0, i - window), i)]
        if nearest_first:
            refs.reverse()
        lines.append(f"m{i} = M{i}" + "".join(f" {{ {r} }}" for r in refs) + "\n")
    return "".join(lines)


@pytest.mark.parametrize("count, window", [(300, 2), (257, 2), (300, 20), (257, 20), (256, 2),
                                           (256, 20)])
def test_a_window_refers_in_either_order_with_one_error(count, window):
    results = []
    for nearest_first in (True, False):
        source = window_source(count, window, nearest_first)
        text = request({"en": source}, ["en"], {})
        results.append(outcome(i18n.CatalogCompiler(), text, {"en": source}))
    if count <= LIMIT:
        assert [result[0] for result in results] == ["artifact", "artifact"]
    else:
        # The first output in key order past the limit is m256, and its
        # least chain runs m256, m255, ..., m0.
        assert results[0] == results[1]
        assert results[0][1:] == ("I18N_REFERENCE_DEPTH",
                                  'reference chain to "m0" is deeper than 256 definitions',
                                  "app/en.ftl", "m1", "m0")


if __name__ == "__main__":
    first, last = int(sys.argv[1]), int(sys.argv[2])
    tally = {}
    for seed in range(first, last):
        verdict = check_graph(seed)
        tally[verdict] = tally.get(verdict, 0) + 1
    print(tally)
