"""Reference chains near the depth limit, compiled again and again.

Building a parameter interface walks the source definitions an output
reaches and fails with I18N_REFERENCE_DEPTH when its longest chain passes
256 definitions; a walk that reaches an interface built earlier in the same
compile, or kept from an earlier compile, uses it as it is, its height
standing for the chains below it. A compiler that keeps interfaces from
compile to compile must give, on every request, exactly what a new compiler
gives.

`python tests/test_catalog_depth.py FIRST LAST [STEPS]` runs more seeds."""
import json
import random
import sys

import pytest

from dravo_core._native import i18n

LIMIT = 256


def catalog(locale, source, path=None):
    return dict(path=path or f"app/{locale}.ftl", package="app", layer="base", precedence=0,
                locale=locale, source=source)


def request(catalogs, locales):
    return json.dumps({"schema_version": 1, "active_locales": list(locales),
                       "packages": [{"name": "app", "source_locale": "en"}],
                       "catalogs": catalogs, "formats": {"number": {"plain": {}}}})


def compile_or_error(compiler, text):
    try:
        result = compiler.compile(text)
    except i18n.I18nCompileError as error:
        return None, (error.code, str(error))
    body = json.loads(result.artifact_json())
    del body["stats"]
    return (json.dumps(body), result.revision), None


# ---- the reproducer ---------------------------------------------------------------------------

# a < b < c000 < ...: b reaches c000 ... c{n-1} in the source. The German
# translation of a names c100, so linking a builds c100's interface first,
# and b's walk then stops there, well within the limit; without that, b's
# walk goes 256 definitions deep. Either way b's chain is too long: once a
# compile that built c100 first let it through.
def chain_source(n):
    lines = ["a = A\n", "b = { c000 }\n"]
    for i in range(n):
        lines.append(f"c{i:03} = {{ c{i + 1:03} }}\n" if i + 1 < n else f"c{i:03} = end\n")
    return "".join(lines)


PLAIN = "b = B\n" + "".join(f"c{i:03} = C\n" for i in range(300))
WARM = "a = A { c100 }\n" + PLAIN
COLD = "a = A\n" + PLAIN
TOO_DEEP = ("I18N_REFERENCE_DEPTH", 'reference chain to "c255" is deeper than 256 definitions')


@pytest.mark.parametrize("label, steps, errors", [
    # The translation edit leaves the interfaces as they were; b is taken
    # over unchanged, but a new compiler walks b through the whole chain.
    ("the warming reference removed",
     [(WARM, None, ["de"]), (COLD, None, ["de"])], [TOO_DEEP, TOO_DEEP]),
    ("the warming locale no longer requested",
     [(WARM, COLD, ["de", "fr"]), (WARM, COLD, ["fr"])], [TOO_DEEP, TOO_DEEP]),
    ("the warming reference added",
     [(COLD, None, ["de"]), (WARM, None, ["de"]), (COLD, None, ["de"])],
     [TOO_DEEP, TOO_DEEP, TOO_DEEP]),
    # A catalog of a locale no one requests changes the catalog keys: the
    # interfaces are built anew while de is replayed.
    ("another locale's catalog added",
     [(WARM, COLD, ["de", "fr"]), (WARM, COLD, ["de", "fr"], True),
      (COLD, COLD, ["de", "fr"], True)],
     [TOO_DEEP, TOO_DEEP, TOO_DEEP]),
])
def test_a_kept_compiler_fails_on_depth_as_a_new_one(label, steps, errors):
    kept = i18n.CatalogCompiler()
    seen = []
    for de, fr, locales, *extra in steps:
        catalogs = [catalog("en", chain_source(300)), catalog("de", de)]
        if fr is not None:
            catalogs.append(catalog("fr", fr))
        if extra:
            catalogs.append(catalog("zz", "a = Z\n"))
        text = request(catalogs, locales)
        fresh, fresh_error = compile_or_error(i18n.CatalogCompiler(), text)
        again, again_error = compile_or_error(kept, text)
        assert (again, again_error) == (fresh, fresh_error), label
        seen.append(fresh_error)
    assert seen == errors


# ---- random chains and edits ------------------------------------------------------------------

class DepthProject:
    """Chains of public messages, attributes and private terms of about the
    depth limit, with branches between them, and translations that name
    chain messages so that linking them builds interfaces early."""

    def __init__(self, rng):
        self.rng = rng
        self.used = set()
        # Each element: [kind, name, branch or None, typed parameter]; kind is
        # "msg", "attr" (the attribute .tip carries the reference) or "term".
        self.chains = []
        self.long_chains = rng.randint(2, 3)
        for _ in range(self.long_chains):
            chain = [self.element() for _ in range(rng.randint(235, 265))]
            if rng.random() < 0.5:
                # Named in chain order: the first output linked walks it all.
                head = self.fresh_name()
                for i, element in enumerate(chain):
                    element[1] = f"{head}{i:03}"
            self.chains.append(chain)
        for _ in range(rng.randint(1, 3)):
            self.chains.append([self.element(typed=True) for _ in range(rng.randint(10, 80))])
        for c, chain in enumerate(self.chains):
            for element in chain:
                if rng.random() < 0.02:
                    element[2] = self.branch_target(c)
        self.warmers = {"de": {}, "fr": {}}  # translation -> {warmer name: target}
        for locale in self.warmers:
            for _ in range(rng.randint(0, 3)):
                self.warmers[locale][self.warmer_name()] = self.message_target()
        self.untranslated = set()
        self.locales = ["de", "fr"]
        self.other_catalog = False
        self.wording = 0
        self.source_wording = 0  # edits the source, so the interfaces are built anew

    def warmer_name(self):
        # Mostly linked before the chains, whose names begin with b to j.
        return self.fresh_name("a" if self.rng.random() < 0.8 else "z")

    def fresh_name(self, head=""):
        while True:
            name = head + "".join(self.rng.choice("bcdefghij") for _ in range(4))
            if name not in self.used:
                self.used.add(name)
                return name

    def element(self, typed=False):
        # Typed parameters only in the short chains, which no translation
        # names: a translation naming a message with parameters would have
        # to declare them.
        kind = self.rng.choices(["msg", "attr", "term"], [8, 1, 1])[0]
        return [kind, self.fresh_name(), None, typed and kind == "msg" and self.rng.random() < 0.1]

    def branch_target(self, c):
        # Only chains made earlier: the references stay acyclic.
        if c == 0:
            return None
        chain = self.chains[self.rng.randrange(c)]
        return self.rng.choice(chain)[1] if chain else None

    def message_target(self):
        chain = self.rng.choice(self.chains[:self.long_chains])
        messages = [e for e in chain if e[0] != "term"]
        return self.rng.choice(messages)[1] if messages else None

    def kind_of(self, name):
        for chain in self.chains:
            for element in chain:
                if element[1] == name:
                    return element[0]
        return None

    def reference(self, name):
        kind = self.kind_of(name)
        if kind is None:
            return ""
        if kind == "term":
            return f" {{ -{name} }}"
        if kind == "attr":
            return f" {{ {name}.tip }}"
        return f" {{ {name} }}"

    def source(self):
        lines = []
        for chain in self.chains:
            for i, (kind, name, branch, typed) in enumerate(chain):
                refs = (self.reference(chain[i + 1][1]) if i + 1 < len(chain) else "")
                if branch:
                    refs += self.reference(branch)
                if kind == "term":
                    lines.append(f"-{name} = T{refs}\n")
                elif kind == "attr":
                    lines.append(f"{name} = A\n    .tip = Tip{refs}\n")
                elif typed:
                    lines.append(f"# @param {{str}} $v\n{name} = M {{ $v }}{refs}\n")
                else:
                    lines.append(f"{name} = M{refs}\n")
        for warmers in self.warmers.values():
            for name in warmers:
                lines.append(f"{name} = W\n")
        lines.insert(self.source_wording % len(lines), f"# {self.source_wording}\n")
        return "".join(lines)

    def translation(self, locale):
        lines = []
        for chain in self.chains:
            for kind, name, _, typed in chain:
                if kind == "term" or name in self.untranslated:
                    continue
                text = f"{locale} {{ $v }}" if typed else f"{locale}{self.wording}"
                lines.append(f"{name} = {text}\n" if kind == "msg" else
                             f"{name} = {text}\n    .tip = {locale}\n")
        for name in (n for warmers in self.warmers.values() for n in warmers):
            target = self.warmers[locale].get(name)
            lines.append(f"{name} = W{self.reference(target) if target else ''}\n")
        return "".join(lines)

    def request(self):
        catalogs = [catalog("en", self.source()), catalog("de", self.translation("de")),
                    catalog("fr", self.translation("fr"))]
        if self.other_catalog:
            catalogs.append(catalog("zz", "zzz = Z\n"))
        return request(catalogs, self.locales)

    def edit(self):
        rng = self.rng
        chain = rng.choice(self.chains)
        what = rng.choice(["lengthen", "shorten", "branch", "warm", "warm", "warm", "locales",
                           "locales", "other catalog", "wording", "source wording", "untranslated",
                           "nothing"])
        if what == "lengthen":
            at = rng.randint(0, len(chain))
            typed = self.chains.index(chain) >= self.long_chains
            chain[at:at] = [self.element(typed) for _ in range(rng.randint(1, 15))]
        elif what == "shorten" and len(chain) > 1:
            at = rng.randrange(len(chain))
            removed = chain[at:at + rng.randint(1, 15)]
            del chain[at:at + len(removed)]
            gone = {e[1] for e in removed}
            for other in self.chains:
                for element in other:
                    if element[2] in gone:
                        element[2] = None
            for warmers in self.warmers.values():
                for name, target in warmers.items():
                    if target in gone:
                        warmers[name] = None
        elif what == "branch" and chain:
            c = self.chains.index(chain)
            rng.choice(chain)[2] = self.branch_target(c) if rng.random() < 0.8 else None
        elif what == "warm":
            warmers = self.warmers[rng.choice(["de", "fr"])]
            if warmers and rng.random() < 0.6:
                warmers[rng.choice(list(warmers))] = (self.message_target()
                                                      if rng.random() < 0.7 else None)
            else:
                warmers[self.warmer_name()] = self.message_target()
        elif what == "locales":
            self.locales = rng.choice([["de"], ["fr"], ["de", "fr"], ["de", "fr"]])
        elif what == "other catalog":
            self.other_catalog = not self.other_catalog
        elif what == "wording":
            self.wording += 1
        elif what == "source wording":
            self.source_wording += 1
        elif what == "untranslated" and chain:
            name = rng.choice(chain)[1]
            self.untranslated ^= {name}
        return what


def run_seed(seed, steps):
    rng = random.Random(seed)
    project = DepthProject(rng)
    kept = i18n.CatalogCompiler()
    outcomes = []
    for step in range(steps):
        what = project.edit() if step else "first"
        text = project.request()
        fresh = compile_or_error(i18n.CatalogCompiler(), text)
        again = compile_or_error(kept, text)
        assert again == fresh, (seed, step, what, again[1], fresh[1])
        outcomes.append(fresh[1] and fresh[1][0])
    return outcomes


@pytest.mark.parametrize("seed", range(20, 28))
def test_random_chains_near_the_limit_give_what_a_new_compiler_gives(seed):
    run_seed(seed, 12)


if __name__ == "__main__":
    first, last = int(sys.argv[1]), int(sys.argv[2])
    steps = int(sys.argv[3]) if len(sys.argv) > 3 else 20
    tally = {}
    for seed in range(first, last):
        for outcome in run_seed(seed, steps):
            tally[outcome] = tally.get(outcome, 0) + 1
    print(tally)
