"""One nesting limit for placeables and calls, from authored text to every
reader of what the compiler writes.

The compiler writes every shown variable as a call (`{ $x }` becomes
`{ DRAVO_TEXT($x) }`) and every plural selector as one (`DRAVO_PLURAL($n)`):
its text nests exactly as deep as the authored text, so whatever the authored
checks accept loads as a linked artifact, as a link unit, and as a browser
partition, and formats; one level more is an authored syntax error at the
place where the author nested too deeply."""
import hashlib
import json
import re

import pytest

from dravo_core._native import i18n

LIMIT = 100  # placeables that may nest in a pattern


def request(source, link_units=None):
    catalogs = [] if source is None else [
        {"path": "app/en.ftl", "package": "app", "layer": "base", "precedence": 0,
         "locale": "en", "source": source}]
    body = {"schema_version": 1, "active_locales": ["en"],
            "packages": [] if source is None else [{"name": "app", "source_locale": "en"}],
            "catalogs": catalogs, "formats": {"number": {"plain": {}}}}
    if link_units:
        body["link_units"] = [{"artifact_json": unit, "layer": "v", "precedence": 0}
                              for unit in link_units]
    return json.dumps(body)


def args_for(source):
    """Arguments for exactly the variables the source uses."""
    values = {"x": {"type": "str", "value": "X"}, "n": {"type": "int", "value": "1"}}
    return json.dumps({name: value for name, value in values.items() if "$" + name in source})
TAIL = "other = O\n-brand = B\n"


def declared(text):
    """The @param lines for the variables the text uses."""
    return "".join(line for name, line in (("$x", "# @param {str} $x\n"),
                                           ("$n", "# @param {int} $n\n")) if name in text)


def placeables(depth, inner):
    return "{ " * depth + inner + " }" * depth


def selects(depth, selector, inner):
    """`depth` selects, each in the default variant of the one before."""
    text = inner
    for _ in range(depth):
        text = "{ " + selector + " ->\n   *[other] " + text + "\n}"
    return text


# What stands innermost, how it nests, and what the message then shows (a
# shown argument between isolation marks).
SHAPES = {
    "variable": (lambda d: placeables(d, "$x"), "\u2068X\u2069"),
    "NUMBER call": (lambda d: placeables(d, 'NUMBER($n, profile: "plain")'), "\u20681\u2069"),
    "message reference": (lambda d: placeables(d, "other"), "O"),
    "term reference": (lambda d: placeables(d, "-brand"), "B"),
    "string literal": (lambda d: placeables(d, '"s"'), "s"),
    "plural selects": (lambda d: selects(d, "$n", "deep"), "deep"),
    "string selects": (lambda d: selects(d, "$x", "deep"), "deep"),
    "ordinal selects": (lambda d: selects(d, 'NUMBER($n, type: "ordinal")', "deep"), "deep"),
    "selects around a variable": (lambda d: selects(d - 1, "$n", "{ $x }"), "\u2068X\u2069"),
}


def source_of(shape, depth):
    text = SHAPES[shape][0](depth)
    return declared(text) + "m = " + text + "\n" + TAIL


@pytest.mark.parametrize("shape", sorted(SHAPES))
@pytest.mark.parametrize("depth", [LIMIT - 1, LIMIT])
def test_what_the_authored_checks_accept_loads_everywhere(shape, depth):
    source = source_of(shape, depth)
    compiler = i18n.CatalogCompiler()
    compiled = compiler.compile(request(source))
    expected = SHAPES[shape][1]
    assert compiled.format("en", "m", args_for(source)) == expected
    # The browser's partition is cut from the same text, parsed again.
    browser = json.loads(compiled.browser_artifact_json("en", '{"messages": ["m"]}'))
    assert list(browser["bundles"]) == ["en"]
    # A link unit holds the authored trees; a compile that reads it links
    # them again.
    unit = compiler.compile_link_unit(request(source))
    linked = i18n.CatalogCompiler().compile(request(None, [unit]))
    assert linked.format("en", "m", args_for(source)) == expected


@pytest.mark.parametrize("shape", sorted(SHAPES))
def test_one_level_more_is_an_authored_error_at_its_place(shape):
    source = source_of(shape, LIMIT + 1)
    with pytest.raises(i18n.I18nCompileError) as info:
        i18n.CatalogCompiler().compile(request(source))
    record = json.loads(info.value.diagnostic_json)
    assert record["code"] == "I18N_FTL_SYNTAX", record
    assert record["path"] == "app/en.ftl"
    assert record["message"] == "placeables are nested too deeply"
    # At the brace that opens one placeable too many.
    brace = source.index("m = ")
    for _ in range(LIMIT + 1):
        brace = source.index("{", brace + 1)
    assert record["start"] == brace
    assert record["line"] == source.count("\n", 0, brace) + 1


# Calls nest too: each argument list counts one level, like a placeable.
@pytest.mark.parametrize("depth, fits", [(LIMIT - 1, True), (LIMIT, True), (LIMIT + 1, False)])
def test_calls_inside_placeables_count_one_level_each(depth, fits):
    # `depth` placeables around a NUMBER call whose argument list is itself
    # one level deeper: the call stands where a variable may.
    source = "# @param {int} $n\nm = " + placeables(depth, 'NUMBER($n, profile: "plain")') + "\n"
    if fits:
        compiled = i18n.CatalogCompiler().compile(request(source))
        assert compiled.format("en", "m", args_for(source)) == "\u20681\u2069"
        return
    with pytest.raises(i18n.I18nCompileError) as info:
        i18n.CatalogCompiler().compile(request(source))
    assert info.value.code == "I18N_FTL_SYNTAX"


def test_a_link_unit_nested_deeper_than_the_parser_allows_is_refused():
    # A unit edited by hand (its revision made to match) whose tree nests
    # one placeable deeper than any authored text can: refused as a unit,
    # before linking could write text that does not parse.
    source = "# @param {str} $x\nm = " + placeables(LIMIT, "$x") + "\n"
    compiler = i18n.CatalogCompiler()
    unit = json.loads(compiler.compile_link_unit(request(source)))
    assert revision_of(unit) == unit["revision"]
    pattern = unit["catalogs"][0]["parsed"]["messages"]["m"]["value"]
    pattern["elements"][0] = {"type": "Placeable", "expression": pattern["elements"][0]}
    unit["revision"] = revision_of(unit)
    with pytest.raises(i18n.I18nCompileError) as info:
        i18n.CatalogCompiler().compile(request(None, [json.dumps(unit)]))
    assert info.value.code == "I18N_LINK_UNIT_JSON"
    assert re.match(r"invalid compiled link unit: placeables or calls are nested too deeply at "
                    r"line \d+ column \d+$", str(info.value))


def revision_of(unit):
    """The revision of a unit's contents: the SHA-256 of the compact array of
    the compiler version, the packages and the catalogs."""
    text = json.dumps(["0.1.0", unit["packages"], unit["catalogs"]], separators=(",", ":"),
                      ensure_ascii=False)
    return hashlib.sha256(text.encode()).hexdigest()


# The runtime bounds a formatting call by its placeables (100 in all,
# referenced messages included), and by nothing narrower: a chain of
# messages, each nested to the limit around its reference to the next,
# formats as long as the placeable limit allows, as the browser's runtime
# formats it.
@pytest.mark.parametrize("references, formats", [(99, True), (100, True), (101, False)])
def test_a_chain_of_deeply_nested_messages_stops_only_at_the_placeable_limit(references, formats):
    lines = [f"c{i} = {placeables(LIMIT, f'c{i + 1}')}\n" for i in range(references)]
    lines.append(f"c{references} = end\n")
    compiled = i18n.CatalogCompiler().compile(request("".join(lines)))
    if formats:
        assert compiled.format("en", "c0") == "end"
        return
    with pytest.raises(i18n.I18nCompileError) as info:
        compiled.format("en", "c0")
    assert info.value.code == "I18N_FORMAT" and "TooManyPlaceables" in str(info.value)
