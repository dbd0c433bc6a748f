"""Our Fluent message runtime against the reference JavaScript runtime,
@fluent/bundle 0.19.1 (installed from npm into tests/node).

Both format every message value and attribute of the same sources, without
isolation and with the arguments $x = "X" (text) and $n = 3 (number); the
texts and whether formatting reported errors must agree. Our side is driven
through `fluent_format`, the test-only tool of the C++ test build
(DRAVO_BUILD_TESTS=ON).

The sources stay inside what both runtimes define alike: no function calls
(the reference has built-in NUMBER and DATETIME, our bundles start without
functions) and small whole numbers (the reference writes numbers through
Intl.NumberFormat, with grouping).
"""

import json
import pathlib
import random
import subprocess

import pytest

from test_text_catalog_differential import reference  # noqa: F401  (the fixture)
from tooling import require_tool

ROOT = pathlib.Path(__file__).resolve().parent.parent


@pytest.fixture(scope="module")
def ours():
    tool = require_tool("fluent_format", "DRAVO_FLUENT_FORMAT")

    def format_all(sources):
        frames = b"".join(b"%d\n%s" % (len(s.encode()), s.encode()) for s in sources)
        out = subprocess.run([str(tool), "--batch"], input=frames,
                             capture_output=True, check=True).stdout
        return [json.loads(line) for line in out.decode().split("\n")[:-1]]

    return format_all


HAND_WRITTEN = [
    "a = { b } and { b.title }\nb = B\n    .title = Title\n",
    "a = { $x } { $n } { $missing }\n",
    "a = { nope } { b.nope } { -nope }\nb = B\n-t = T\n",
    "a = { -brand } { -brand.short ->\n    [D] short\n   *[other] long\n}\n-brand = Dravo\n    .short = D\n",
    "a = { -brand.nope ->\n    [D] short\n   *[other] long\n}\n-brand = Dravo\n",
    "a = { -greet(who: \"Ann\") } / { -greet }\n-greet = Hi { $who } { $x }\n",
    "a = { \"lit\" } { \"\\u0041\\\\\\\"\" } { 42 } { -7 } { 1.50 } { 0.0 }\n",
    "a = { $x ->\n    [X] matched\n   *[other] default\n}\n",
    "a = { $n ->\n    [3] three\n   *[other] other\n}\n",
    "a = { $n ->\n    [one] one\n   *[other] many\n}\n",
    "a = { 1 ->\n    [one] one\n   *[other] many\n}\n",
    "a = { $missing ->\n    [X] x\n   *[other] fallback\n}\n",
    "a = { { { $x } } }\n",
    "a = { b }\nb = { a }\n",
    "a = { a }\n",
    "a = x { b.t }\nb =\n    .t = { b.t }\n",
    "a =\n    { $x }\n    second { $n }\n",
    "a = { -t(n: 1) }\n-t = { $n ->\n    [one] one\n   *[other] other\n}\n",
    "a = { $x -> \n    [X] { $n ->\n        [3] nested { $x }\n       *[other] no\n    }\n   *[other] no\n}\n",
    # References, each nested as deep as the parser allows: the reference
    # has no limit but the placeables, and neither may ours.
    "".join(f"c{i} = {'{ ' * 99}c{i + 1}{' }' * 99}\n" for i in range(8)) + "c8 = end\n",
]

# Term attributes may be used only as selectors.
ATOMS = ["$x", "$n", "$missing", "m1", "m2", "m2.attr", "nope", "-t0",
         "-t0(a: \"v\")", "-t1(a: 5)", "\"lit\"", "\"q\\\"\"", "42", "-3", "2.50",
         "{ $x }", "{ m1 }"]


def expression(rng, depth=0):
    if depth < 2 and rng.random() < 0.25:
        selector = rng.choice(["$x", "$n", "-t1.attr", "1", "$missing", "\"X\""])
        keys = rng.sample(["X", "one", "other", "3", "1", "v"], 2)
        variants = "".join(f"\n    [{k}] {pattern(rng, depth + 1)}" for k in keys)
        return f"{selector} ->{variants}\n   *[zz] {pattern(rng, depth + 1)}\n"
    return rng.choice(ATOMS)


def pattern(rng, depth=0):
    parts = []
    for _ in range(rng.randint(1, 3)):
        parts.append(rng.choice(["text", "a b", "é"]) if rng.random() < 0.4
                     else "{ " + expression(rng, depth) + " }")
    return " ".join(parts)


def generated(count=200, seed=11):
    rng = random.Random(seed)
    sources = []
    for _ in range(count):
        lines = [f"m{i} = {pattern(rng)}" + ("\n    .attr = " + pattern(rng) if rng.random() < 0.5 else "")
                 for i in range(3)]
        lines += [f"-t{i} = {pattern(rng)} {{ $a }}\n    .attr = {pattern(rng)}" for i in range(2)]
        sources.append("\n".join(lines) + "\n")
    return sources


def test_runtime_agrees_with_reference(ours, reference):  # noqa: F811
    sources = HAND_WRITTEN + generated()
    mine_all = ours(sources)
    theirs_all = reference(sources)
    compared = 0
    for source, mine, theirs in zip(sources, mine_all, theirs_all):
        assert set(mine) == set(theirs), source
        for key, result in mine.items():
            expected = theirs[key]
            assert result["text"] == expected["text"], (source, key)
            assert (result["errors"] > 0) == (expected["errors"] > 0), (source, key)
            compared += 1
    assert compared > 500
