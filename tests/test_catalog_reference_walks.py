"""What the reference walks count and where their depth failure points.

A message that references the one below it k times multiplies that one's
Slot uses by k, so a chain of n such messages reaches k^n uses: 4^32 is
2^64, past any fixed-width count. The walks only ask whether a Slot is used
on every path (none or some), and that answer must not depend on how large
the count grew.

A reference chain longer than 256 definitions fails with
I18N_REFERENCE_DEPTH, located, like every other authored error, at the
reference that goes past the limit, with the id of the entry that holds it."""
import json
import math
import random

import pytest

from dravo_core._native import i18n


def catalog(source, locale="en", path=None):
    return dict(path=path or f"app/{locale}.ftl", package="app", layer="base", precedence=0,
                locale=locale, source=source)


def request(catalogs, locales=("en",), **extra):
    body = {"schema_version": 1, "active_locales": list(locales),
            "packages": [{"name": "app", "source_locale": "en"}],
            "catalogs": catalogs, "formats": {"number": {"plain": {}}}}
    body.update(extra)
    return json.dumps(body)


def compile_error(text):
    with pytest.raises(i18n.I18nCompileError) as info:
        i18n.CatalogCompiler().compile(text)
    return info.value


# ---- Slot uses -----------------------------------------------------------------------------


def fan_chain(fan, length):
    """m0 uses the Slot once; m1 ... m{length} each reference the message
    below `fan` times, so m{length} uses it fan^length times on every path."""
    lines = ["# @param {Slot} $s\n", "m0 = <{ $s }>\n"]
    for i in range(1, length + 1):
        lines.append(f"m{i} = " + f"{{ m{i - 1} }}" * fan + "\n")
    return "".join(lines)


def chain_cases():
    # For each fan, the shortest chain whose count reaches 2^64 (where a
    # 64-bit count wraps; for a power of two it wraps to exactly 0) and a
    # few longer ones, plus a seeded sample of other fans and lengths.
    cases = []
    for fan in (2, 3, 4, 5, 7, 16, 255, 256):
        shortest = math.ceil(64 / math.log2(fan))
        cases += [(fan, length) for length in (shortest - 1, shortest, shortest + 1, shortest + 7)]
    rng = random.Random(53)
    cases += [(rng.randint(2, 40), rng.randint(1, 80)) for _ in range(12)]
    return sorted(set(cases))


@pytest.mark.parametrize("fan, length", chain_cases())
def test_a_slot_used_on_every_path_is_used_however_often(fan, length):
    top = f"m{length}"
    source = fan_chain(fan, length)
    compiled = i18n.CatalogCompiler().compile(request([catalog(source)]))
    assert json.loads(compiled.artifact_json())["manifest"]["en"][top]["contract"] == {"s": "Slot"}

    # One path without the Slot stays a path without it, however many uses
    # the other path counts; and a Slot used inside a nested placeable stays
    # refused.
    missing = source + f"# @param {{str}} $sel\ntop = {{ $sel ->\n    [a] {{ {top} }}\n   *[b] none\n}}\n"
    error = compile_error(request([catalog(missing)]))
    assert error.code == "I18N_REQUIRED_SLOT_MISSING"
    assert str(error) == 'translation of "top" omits required Slot $s on a reachable path'
    assert json.loads(error.diagnostic_json)["message_id"] == "top"
    nested = source + f"top = {{ {{ {top} }} }}\n"
    assert compile_error(request([catalog(nested)])).code == "I18N_SLOT_NESTED"


def test_the_reported_four_reference_chain_compiles():
    # 32 messages of four references each: 4^32 = 2^64 uses of $s in m32.
    compiled = i18n.CatalogCompiler().compile(request([catalog(fan_chain(4, 32))]))
    assert "m32" in json.loads(compiled.artifact_json())["manifest"]["en"]


def test_a_translation_with_many_uses_of_the_slot_links():
    # The translation is walked on its own selected graph: the source
    # chain uses the Slot once per message, the German one doubles it at
    # each step, 2^64 times in m64.
    en = fan_chain(1, 66)
    de = fan_chain(2, 66).replace("# @param {Slot} $s\n", "")
    compiled = i18n.CatalogCompiler().compile(
        request([catalog(en), catalog(de, "de")], locales=("en", "de"), fallbacks={"de": ["en"]}))
    manifest = json.loads(compiled.artifact_json())["manifest"]
    assert {manifest["de"][f"m{i}"]["bundle_locale"] for i in range(67)} == {"de"}


def slot_graph(rng, size):
    """Messages in blocks, each referencing messages of the blocks below it
    (the walks reach the same definitions again and again, and take what
    they found below them), some through a selection on $sel whose other
    variant does not; a few place the Slot $s. Returns the source and, by
    a model of the check, whether every output that reaches a placed Slot
    places it on every path (the fewest uses of $s on any path, below each
    message, is the sum over its parts, a selection counting its poorest
    variant)."""
    lines, uses, reaches = [], [], []
    for i in range(size):
        block = i // 6
        below = [j for j in range(6 * (block - 1), 6 * block) if j >= 0]
        refs = rng.sample(below, min(len(below), rng.randint(0, 4)))
        placed = rng.random() < 0.15
        parts, count, reach = [], int(placed), placed
        if placed:
            parts.append("<{ $s }>")
        for j in refs:
            parts.append(f"{{ m{j} }}")
            count += uses[j]
            reach = reach or reaches[j]
        selected = None
        if below and rng.random() < 0.3:
            selected = rng.choice(below)
            other = rng.choice(["none", f"{{ m{rng.choice(below)} }}"])
            other_uses = uses[int(other[3:-2])] if other != "none" else 0
            parts.append(f"{{ $sel ->\n    [a] {{ m{selected} }}\n   *[b] {other}\n}}")
            count += min(uses[selected], other_uses)
            reach = reach or reaches[selected] or (other != "none" and reaches[int(other[3:-2])])
        header = ("# @param {Slot} $s\n" if placed else "") + ("# @param {str} $sel\n" if selected is not None else "")
        lines.append(header + f"m{i} = x " + " ".join(parts) + "\n")
        uses.append(count)
        reaches.append(reach)
    complete = all(uses[i] > 0 for i in range(size) if reaches[i])
    return "".join(lines), complete


@pytest.mark.parametrize("seed", range(12))
def test_slots_on_every_path_of_a_dense_graph_follow_the_model(seed):
    rng = random.Random(seed)
    source, complete = slot_graph(rng, rng.randint(20, 80))
    text = request([catalog(source)])
    if complete:
        i18n.CatalogCompiler().compile(text)
    else:
        assert compile_error(text).code == "I18N_REQUIRED_SLOT_MISSING"


# ---- the depth failure is located ------------------------------------------------------------


def located_reference(error, sources):
    """The text the error points at, the id of the entry whose definition
    holds it, and the error's message id."""
    record = json.loads(error.diagnostic_json)
    data = sources[record["path"]].encode()
    start, end = record["start"], record["end"]
    line_start = data.rfind(b"\n", 0, start) + 1
    assert record["line"] == data.count(b"\n", 0, start) + 1
    assert record["column"] == len(data[line_start:start].decode()) + 1
    # The entry begins at the last line at or above that starts in column 1.
    entry = [line for line in data[:start].decode().split("\n") if line and line[0] != " "][-1]
    return data[start:end].decode(), entry.split(" =")[0], record["message_id"]


def message_chain(n, name="m", attribute=False):
    # m0 is the deepest; m{i} references m{i-1} (through an attribute when asked).
    lines = [f"{name}0 = end\n" + ("    .a = end\n" if attribute else "")]
    for i in range(1, n):
        target = f"{name}{i - 1}.a" if attribute else f"{name}{i - 1}"
        lines.append(f"{name}{i} = {{ {target} }}\n")
        if attribute:
            lines.append(f"    .a = {{ {target} }}\n")
    return "".join(lines)


def term_chain(n):
    # top references -t{n-1}, each -t{i} references -t{i-1}.
    lines = ["-t0 = end\n"]
    lines += [f"-t{i} = {{ -t{i - 1} }}\n" for i in range(1, n)]
    lines.append(f"top = {{ -t{n - 1} }}\n")
    return "".join(lines)


def mixed_chain(n, rng):
    # A chain that alternates at random between messages and terms: a term
    # may reference a message and a message a term.
    kinds = [rng.choice("mt") for _ in range(n)]
    kinds[-1] = "m"
    names = [("-t" if kind == "t" else "m") + str(i) for i, kind in enumerate(kinds)]
    lines = [f"{names[0]} = end\n"]
    lines += [f"{names[i]} = {{ {names[i - 1]} }}\n" for i in range(1, n)]
    return "".join(lines)


def check_located(error, sources):
    assert error.code == "I18N_REFERENCE_DEPTH"
    target, holder, message_id = located_reference(error, sources)
    # The message names the definition the reference leads to; the location
    # is that reference, inside the entry named by message_id.
    assert str(error) == f'reference chain to "{target}" is deeper than 256 definitions'
    assert holder == message_id
    return target, message_id


@pytest.mark.parametrize("length", [257, 258, 300, 1000])
def test_a_message_chain_past_the_limit_is_located_at_its_reference(length):
    source = message_chain(length)
    error = compile_error(request([catalog(source)]))
    target, message_id = check_located(error, {"app/en.ftl": source})
    # The reference that goes past the limit is in the message that holds
    # it, and leads to the message just below.
    assert message_id == f"m{int(target[1:]) + 1}"


def test_the_reported_chain_of_300():
    source = "".join(f"m{i} = {{ m{i - 1} }}\n" if i else "m0 = end\n" for i in range(300))
    error = compile_error(request([catalog(source)]))
    record = json.loads(error.diagnostic_json)
    assert str(error) == 'reference chain to "m0" is deeper than 256 definitions'
    assert (record["path"], record["message_id"]) == ("app/en.ftl", "m1")
    assert source.encode()[record["start"]:record["end"]] == b"m0"
    assert (record["line"], record["column"]) == (2, 8)


@pytest.mark.parametrize("kind, length", [
    ("attribute", 257), ("attribute", 400), ("term", 258), ("term", 500)])
def test_attribute_and_term_chains_are_located(kind, length):
    source = message_chain(length, attribute=True) if kind == "attribute" else term_chain(length)
    error = compile_error(request([catalog(source)]))
    target, message_id = check_located(error, {"app/en.ftl": source})
    if kind == "term":
        assert target.startswith("-t") and message_id == f"-t{int(target[2:]) + 1}"


@pytest.mark.parametrize("seed", range(8))
def test_random_mixed_chains_are_located(seed):
    rng = random.Random(seed)
    source = mixed_chain(rng.randint(257, 420), rng)
    error = compile_error(request([catalog(source)]))
    check_located(error, {"app/en.ftl": source})


def test_a_translation_deeper_than_its_source_is_located_in_the_translation():
    # The source chain is short; the German translations form the long
    # chain, so the translation walk is the one that fails.
    n = 300
    en = "".join(f"m{i} = M\n" for i in range(n))
    de = message_chain(n)
    error = compile_error(request([catalog(en), catalog(de, "de")], locales=("de",),
                                  fallbacks={"de": ["en"]}))
    check_located(error, {"app/en.ftl": en, "app/de.ftl": de})
    assert json.loads(error.diagnostic_json)["path"] == "app/de.ftl"


def test_a_kept_compiler_locates_the_depth_failure_as_a_new_one():
    # b reaches c000 ... c299 in the source. The German translation of a
    # names c100, so linking a builds c100's interface first and b's walk
    # stops there; without it, b's walk goes past the limit. Either way b's
    # chain is too long, and a compiler that reuses the interfaces of an
    # earlier compile must report the failure, location included, as a new
    # compiler does.
    en = "a = A\nb = { c000 }\n" + "".join(
        f"c{i:03} = {{ c{i + 1:03} }}\n" if i < 299 else f"c{i:03} = end\n" for i in range(300))
    plain = "b = B\n" + "".join(f"c{i:03} = C\n" for i in range(300))
    warm, cold = "a = A { c100 }\n" + plain, "a = A\n" + plain
    kept = i18n.CatalogCompiler()
    seen = []
    for de in (warm, cold, warm, cold):
        text = request([catalog(en), catalog(de, "de")], locales=("de",), fallbacks={"de": ["en"]})
        outcomes = []
        for compiler in (kept, i18n.CatalogCompiler()):
            try:
                compiler.compile(text)
                outcomes.append(None)
            except i18n.I18nCompileError as error:
                outcomes.append(json.loads(error.diagnostic_json))
        assert outcomes[0] == outcomes[1]
        seen.append(outcomes[0] and (outcomes[0]["code"], outcomes[0]["message_id"]))
    assert seen == [("I18N_REFERENCE_DEPTH", "c254")] * 4
