"""Compiles over seeded random reference graphs (tools/catalog_graphs.py):
locales with fallbacks, partial translations, attributes, private terms,
references to earlier, later, unknown and the same messages, added
variables and Slots. Whatever the graph, a compiler that compiled the
requests before gives exactly what a new compiler gives, artifact or error,
and the shared results of linking never depend on which output reached a
definition first."""
import json
import pathlib
import re
import sys

import pytest

from dravo_core._native import i18n

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tools"))
import catalog_graphs  # noqa: E402


# The artifact's cache counters differ between kept and new compilers; the
# rest must match byte for byte. Cutting them out of the text spares
# reading and writing every artifact again, a third of what these tests
# cost under the sanitizers.
STATS = re.compile(r'"stats":\{[^{}]*\},?')


def outcome(compiler, text):
    try:
        artifact = compiler.compile(text).artifact_json()
    except i18n.I18nCompileError as error:
        return ("error", error.code, error.diagnostic_json)
    cut, found = STATS.subn("", artifact, count=1)
    assert found == 1
    return ("artifact", cut)


@pytest.mark.parametrize("block", range(8))
def test_kept_compilers_give_what_new_ones_give_over_random_edit_sequences(block):
    kinds = set()
    for seed in range(block * 12, block * 12 + 12):
        kept = i18n.CatalogCompiler()
        for step, text in enumerate(catalog_graphs.edit_sequence(seed)):
            fresh = outcome(i18n.CatalogCompiler(), text)
            kinds.add(fresh[0])
            assert outcome(kept, text) == fresh, (seed, step)
    assert "artifact" in kinds


def reordered(text, rng):
    """The same project with its catalogs in another order. No two catalogs
    of a generated graph tie on locale, precedence, layer and path, so the
    order of the list selects nothing."""
    body = json.loads(text)
    rng.shuffle(body["catalogs"])
    return json.dumps(body)


@pytest.mark.parametrize("block", range(4))
def test_random_graphs_compile_alike_twice_and_in_any_catalog_order(block):
    import random
    compiled = 0
    for seed in range(block * 150, block * 150 + 150):
        text = catalog_graphs.random_graph(seed).request()
        first = outcome(i18n.CatalogCompiler(), text)
        assert outcome(i18n.CatalogCompiler(), text) == first, seed
        if first[0] == "artifact":
            compiled += 1
            # Without ties, catalogs are told apart by key, not by place:
            # another order gives the same artifact.
            again = outcome(i18n.CatalogCompiler(), reordered(text, random.Random(seed)))
            assert again == first, seed
    assert compiled > 50


def dense_chain(count, back):
    """`count` messages, each referencing the `back` before it, in the
    source and in a translation that falls back to it."""
    lines = ["m0 = start\n"]
    for i in range(1, count):
        refs = " ".join(f"{{ m{j} }}" for j in range(max(0, i - back), i))
        lines.append(f"m{i} = x {refs}\n")
    source = "".join(lines)
    return json.dumps({
        "schema_version": 1, "active_locales": ["de", "en"],
        "packages": [{"name": "app", "source_locale": "en"}],
        "catalogs": [
            {"path": "app/en.ftl", "package": "app", "layer": "base", "precedence": 0,
             "locale": "en", "source": source},
            {"path": "app/de.ftl", "package": "app", "layer": "base", "precedence": 0,
             "locale": "de", "source": source.replace("x ", "y ")[: len(source) // 2]}],
        "fallbacks": {"de": ["en"]},
        "formats": {"number": {}}})


ERRORS_IN_DENSE_GRAPHS = [
    # (edit of the translation, code, message, message_id)
    ("m7 = y", "I18N_TRANSLATION_VARIABLE_ADDED",
     'translation of "m7" introduces undeclared variable $late', "m7"),
    ("m3 = y", "I18N_REFERENCE_CYCLE", 'public reference cycle reaches "m3"', None),
]


@pytest.mark.parametrize("at, code, message, message_id", ERRORS_IN_DENSE_GRAPHS)
def test_an_error_deep_in_a_dense_graph_is_reported_as_the_first_output_meets_it(
        at, code, message, message_id):
    # Every output from m8 on reaches m7 and m3 in the translation; the
    # first output in key order that reaches the fault reports it, located
    # at the definition that holds it.
    addition = " { $late }" if code.endswith("VARIABLE_ADDED") else " { m9 }"
    text = dense_chain(40, 5).replace(at, at + addition, 1)
    with pytest.raises(i18n.I18nCompileError) as raised:
        i18n.CatalogCompiler().compile(text)
    diagnostic = json.loads(raised.value.diagnostic_json)
    assert (diagnostic["code"], diagnostic["message"], diagnostic["message_id"]) == (
        code, message, message_id)
    if message_id:
        assert diagnostic["path"] == "app/de.ftl"
        source = json.loads(text)["catalogs"][1]["source"]
        assert source[diagnostic["start"]:diagnostic["end"]] == "late"


# Dense graphs (catalog_graphs.dense_graph): messages referencing the window
# before them in their lane, so that what a locale's outputs reach, summed,
# grows with the square of their number; chains whose depth is near the
# limit; terms, inherited variables and Slots reached through them; faults
# planted deep. Sizes stay at a few hundred messages here, as the
# differential runs the big ones.

DENSE_SIZES = [40, 100, 200]


@pytest.mark.parametrize("block", range(6))
def test_kept_compilers_give_what_new_ones_give_over_dense_edit_sequences(block):
    # The edits cut a catalog's windows to blocks of three messages and
    # restore them, so a kept compiler goes from dense locales to sparse ones
    # and back.
    kinds = set()
    for seed in range(block * 4, block * 4 + 4):
        kept = i18n.CatalogCompiler()
        size = DENSE_SIZES[seed % len(DENSE_SIZES)]
        for step, text in enumerate(catalog_graphs.dense_edit_sequence(seed, size=size)):
            fresh = outcome(i18n.CatalogCompiler(), text)
            kinds.add(fresh[0])
            assert outcome(kept, text) == fresh, (seed, step)
    assert "artifact" in kinds


@pytest.mark.parametrize("block", range(5))
def test_dense_graphs_compile_alike_twice_and_after_another_graph(block):
    kept = i18n.CatalogCompiler()
    for seed in range(block * 9, block * 9 + 9):
        graph = catalog_graphs.dense_graph(seed, DENSE_SIZES[seed % len(DENSE_SIZES)])
        if graph.count > 300:
            continue  # a chain whose window is referenced farthest first
        text = graph.request()
        first = outcome(i18n.CatalogCompiler(), text)
        assert outcome(i18n.CatalogCompiler(), text) == first, seed
        assert outcome(kept, text) == first, seed
        # Faults are planted in a minority of the graphs; the others, chains
        # near the depth limit aside, compile.
        if graph.shape.fault == "none" and graph.shape.kind != "depth":
            assert first[0] == "artifact", (seed, first)


@pytest.mark.parametrize("block", range(5))
def test_reference_chains_fail_on_depth_exactly_above_the_limit(block):
    # Chains of 251 to 260 definitions: the nearest message referenced first,
    # a window referenced farthest first (a longest path far deeper than the
    # chain of first references), through terms, through attributes, or in
    # a translation alone. The chain of first references decides, and the
    # failure is located at a reference in a catalog.
    seen = set()
    for seed in range(block * 24, block * 24 + 24):
        graph = catalog_graphs.dense_graph(seed, kind="depth")
        if graph.count > 600:
            continue  # a window of more than two referenced farthest first
        text = graph.request()
        result = outcome(i18n.CatalogCompiler(), text)
        too_deep = graph.depth > catalog_graphs.DEPTH_LIMIT
        seen.add(too_deep)
        if not too_deep:
            assert result[0] == "artifact", (seed, graph.variant, graph.depth, result)
            continue
        assert result[:2] == ("error", "I18N_REFERENCE_DEPTH"), (seed, graph.variant, result)
        diagnostic = json.loads(result[2])
        assert diagnostic["path"] and diagnostic["message_id"], (seed, diagnostic)
        assert outcome(i18n.CatalogCompiler(), text) == result, seed
    assert seen == {True, False}
