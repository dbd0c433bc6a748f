"""TextCatalog against the reference JavaScript runtime, @fluent/bundle 0.19.1
(installed from npm into tests/node): every message value and attribute of
hand-written and generated text-only sources formats to the same text."""

import json
import pathlib
import random
import subprocess

import pytest

from dravo_core._native import i18n
from tooling import require_node

NODE_DIR = pathlib.Path(__file__).resolve().parent / "node"


@pytest.fixture(scope="module")
def reference():
    require_node("@fluent/syntax", "@fluent/bundle")

    def format_all(sources):
        out = subprocess.run(["node", str(NODE_DIR / "fluent_bundle_format.mjs")],
                             input=json.dumps(sources).encode(),
                             capture_output=True, check=True).stdout
        return json.loads(out)

    return format_all


def ours(source):
    """id or id.attribute -> text, or None when TextCatalog refuses the source."""
    try:
        c = i18n.TextCatalog("en", source, "diff.ftl")
    except ValueError:
        return None
    out = {}
    for message_id, has_value, attributes in c.entries():
        if has_value:
            out[message_id] = c.format(message_id)
        for name in attributes:
            out[f"{message_id}.{name}"] = c.format(message_id, name)
    return out


HAND_WRITTEN = [
    "a = Hello\n",
    "a = Hello   \n",
    "a =\n    Hello\n",
    "a =\n    one\n    two\n",
    "a =\n    one\n      two\n   three\n",
    "a = one\n  two\n\n\n  three\n",
    "a = one\n\n",
    "a = one\r\n  two\r\n",
    "a = café ☕ \u2028 tab\there\n",
    "a = A\n    .title = T\n    .alt =\n        multi\n        line\n",
    "a =\n    .only = attribute\n",
    "a = x\n# comment\nb = y\n## group\n### resource\nc = z",
    "a = trailing spaces on last   \n  line   \n",
    "a = [brackets] and * star and . dot\n",
    "a = }\n",
]

PIECES = ["word", " ", "  ", "é", "[x]", "*", ".", "\t", "ü", "x y"]


def generated(count=120, seed=7):
    rng = random.Random(seed)
    sources = []
    for _ in range(count):
        lines = []
        for n in range(rng.randint(1, 3)):
            head = f"m{n} ="
            body = "".join(rng.choice(PIECES) for _ in range(rng.randint(0, 4)))
            lines.append(head + (" " + body if body.strip() else ""))
            for _ in range(rng.randint(0, 3)):
                indent = " " * rng.randint(1, 6)
                text = "".join(rng.choice(PIECES) for _ in range(rng.randint(1, 3)))
                if rng.random() < 0.2:
                    lines.append("")
                lines.append(indent + text.strip() if text.strip() else indent + "w")
            if rng.random() < 0.4:
                lines.append(f"    .attr{n} = " + "".join(rng.choice(PIECES[:3]) for _ in range(2)) + "z")
        ending = "\r\n" if rng.random() < 0.2 else "\n"
        sources.append(ending.join(lines) + ending)
    return sources


def test_formatting_agrees_with_reference(reference):
    sources = HAND_WRITTEN + generated()
    expected = reference(sources)
    compared = 0
    for source, theirs in zip(sources, expected):
        mine = ours(source)
        if mine is None:
            continue
        for key, text in mine.items():
            if key in theirs:
                assert text == theirs[key]["text"], (source, key)
                compared += 1
    assert compared > 100


# ---- the compiled catalog formats multi-line patterns the same way ---------------------


def compiled_outputs(source):
    """id or id.attribute -> CompiledCatalog.format text, or None when the
    compiler refuses the source."""
    body = {
        "schema_version": 1,
        "active_locales": ["en"],
        "packages": [{"name": "app", "source_locale": "en"}],
        "catalogs": [dict(path="app/en.ftl", package="app", layer="base", precedence=0,
                          locale="en", source=source, missing_param_type="ignore")],
    }
    try:
        compiled = i18n.CatalogCompiler().compile(json.dumps(body))
    except i18n.I18nCompileError:
        return None
    manifest = json.loads(compiled.artifact_json())["manifest"]["en"]
    out = {}
    for output, entry in manifest.items():
        message_id, _, attribute = output.partition(".")
        args = json.dumps({name: {"type": "str", "value": "X"} for name in entry["contract"]})
        out[output] = compiled.format("en", message_id, args, attribute or None)
    return out


def test_compiled_catalog_keeps_relative_indent_like_text_catalog():
    source = "m =\n        deep\n    shallow\n"
    assert ours(source)["m"] == "    deep\nshallow"
    assert compiled_outputs(source)["m"] == "    deep\nshallow"
    compared = 0
    for source in HAND_WRITTEN + generated() + generated(seed=11):
        text_catalog, compiled = ours(source), compiled_outputs(source)
        if text_catalog is None or compiled is None:
            continue
        assert compiled == text_catalog, source
        compared += len(compiled)
    assert compared > 100


SELECT_BODIES = [
    "\n            deep\n        shallow",
    "\n        flat\n        lines",
    "\n          a\n        b\n            c",
    " inline\n            deeper\n        back",
    "\n            x\n\n        y",
]


DECLARE_X = "# @param {str} $x\n"


def select_sources():
    sources = []
    for first in SELECT_BODIES:
        for other in SELECT_BODIES[:2]:
            sources.append(f"{DECLARE_X}m = {{ $x ->\n    [X]{first}\n   *[other]{other}\n}}\n")
            sources.append(f"{DECLARE_X}m = start {{ $x ->\n    [y] no\n   *[X]{first}\n}} end\n")
    sources.append(DECLARE_X + "m =\n        deep { $x ->\n            [X]\n                    inner\n"
                   "                  less\n           *[other] o\n        }\n    shallow\n")
    return sources


def test_compiled_select_variants_keep_relative_indent(reference):
    sources = select_sources()
    expected = reference(sources)
    for source, theirs in zip(sources, expected):
        compiled = compiled_outputs(source)
        assert compiled is not None, source
        assert compiled["m"] == theirs["m"]["text"], source
