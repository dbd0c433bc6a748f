"""CompiledCatalog.format answers its everyday call (positional ASCII str
arguments) on a shorter path than other calls. Both must give the same text,
and the text resolve_json gives, for every kind of message and value."""

import json

import pytest

from dravo_core._native import i18n

SOURCE = """\
-brand = Dravo
# @param {str} $name
hello = Hello, { $name }, welcome back!
# @param {str} $name
cafe = Café { $name } ☕ 😀
# @param {str} $first
# @param {str} $last
pair = { $last }, { $first } and { $first }
empty =
    .title = { -brand } ⌘
# @param {int} $n
files = { $n ->
    [one] one file
   *[other] { NUMBER($n, profile: "plain") } files
}
# @param {str} $gender
liked = { $gender ->
    [female] She liked it
   *[other] They liked it
}
"""

VALUES = ["Ann", "", "é", "ÿ", "Ω", "日本語", "😀", "a" * 40, "tab\tin", "x" * 7 + "é" + "y" * 9]


@pytest.fixture(scope="module")
def catalog():
    return i18n.CatalogCompiler().compile(json.dumps({
        "schema_version": 1, "active_locales": ["en"],
        "packages": [{"name": "app", "source_locale": "en"}],
        "catalogs": [{"path": "app/en.ftl", "package": "app", "layer": "base", "precedence": 0,
                      "locale": "en", "source": SOURCE}],
        "formats": {"number": {"plain": {}}},
    }))


def outcome(call):
    try:
        return ("text", call())
    except Exception as error:  # the same error, with the same text
        return (type(error).__name__, str(error))


def calls():
    for value in VALUES:
        tagged = json.dumps({"type": "str", "value": value}, ensure_ascii=False)
        yield "hello", '{"name": %s}' % tagged, None
        yield "cafe", '{"name": ["str", %s]}' % json.dumps(value, ensure_ascii=False), None
        yield "pair", json.dumps({"first": ["str", value], "last": ["str", "Zed"]}), None
        yield "liked", json.dumps({"gender": ["str", value]}), None
    for n in ["1", "0", "12345", "-5", "1.5", "x"]:
        yield "files", json.dumps({"n": {"type": "int", "value": n}}), None
    yield "empty", "{}", "title"
    yield "empty", "{}", None
    yield "hello", "{}", None
    yield "hello", '{"name": ["int", "5"]}', None
    yield "hello", '{"name": ["str", "a\\u0041"]}', None
    yield "hello", '{"name": ["str", "a"], "name": ["str", "b"]}', None
    yield "missing", "{}", None
    yield "hello", "not json", None


def test_every_path_gives_the_same_outcome(catalog):
    for message_id, args_json, attribute in calls():
        everyday = outcome(lambda: catalog.format("en", message_id, args_json, attribute))
        keywords = outcome(lambda: catalog.format(locale="en", message_id=message_id,
                                                  args_json=args_json, attribute=attribute))
        resolved = outcome(lambda: json.loads(
            catalog.resolve_json("en", message_id, args_json, attribute))["text"])
        assert everyday == keywords == resolved, (message_id, args_json, attribute)


def test_repeated_calls_with_new_str_objects(catalog):
    # Ids and locales made anew for each call name the same outputs.
    arguments = {"hello": json.dumps({"name": ["str", "Ann"]}),
                 "pair": json.dumps({"first": ["str", "A"], "last": ["str", "B"]})}
    for _ in range(3):
        for word, args in arguments.items():
            expected = json.loads(catalog.resolve_json("en", word, args))["text"]
            assert catalog.format("".join(["e", "n"]), "".join(list(word)), args) == expected


def test_many_outputs_called_in_turn():
    # More outputs than the format call keeps at hand, with parameters of
    # different names, called round after round with right and wrong types.
    source = "".join(f"# @param {{str}} $p{i % 7}\nm{i} = Message {i}: {{ $p{i % 7} }}\n"
                     for i in range(100))
    catalog = i18n.CatalogCompiler().compile(json.dumps({
        "schema_version": 1, "active_locales": ["en"],
        "packages": [{"name": "app", "source_locale": "en"}],
        "catalogs": [{"path": "app/en.ftl", "package": "app", "layer": "base", "precedence": 0,
                      "locale": "en", "source": source}],
    }))
    for round_ in range(3):
        for i in range(100):
            for kind in ("int", "str"):
                args = json.dumps({f"p{i % 7}": {"type": kind, "value": str(round_ + i)}})
                expected = outcome(lambda: json.loads(
                    catalog.resolve_json("en", f"m{i}", args))["text"])
                assert outcome(lambda: catalog.format("en", f"m{i}", args)) == expected


def test_values_of_every_length_on_the_repeated_path(catalog):
    # Repeated calls read their arguments through the output's template and
    # widen ASCII text in blocks: every length around the block sizes, and
    # the bytes at the edge of plain ASCII.
    values = ["b" * length for length in range(20)] + ["\x7f", "a\\u0041", "a\tb" * 5, "ab\x7f" * 4,
                                                      "abcdefg é", "é" + "a" * 9]
    for value in values:
        for args_json in (json.dumps({"name": {"type": "str", "value": value}}),
                          json.dumps({"first": {"type": "str", "value": value},
                                      "last": {"type": "str", "value": "Zed"}})):
            message_id = "hello" if "name" in args_json else "pair"
            expected = outcome(lambda: json.loads(
                catalog.resolve_json("en", message_id, args_json))["text"])
            for _ in range(3):
                assert outcome(lambda: catalog.format("en", message_id, args_json)) == expected, value


def test_scalar_parameters_on_the_repeated_path():
    # A parameter without a declared type takes str, int and decimal values:
    # repeated calls read the str form through the output's template, and
    # every other form, or a value that fails its checks, as before.
    source = ("greet = Hi { $who }!\n"
              "pair = { $a } and { $b }\n"
              "-brand = Dravo\n"
              "count = { $n } of { $who } in { -brand }\n")
    catalog = i18n.CatalogCompiler().compile(json.dumps({
        "schema_version": 1, "active_locales": ["en"],
        "packages": [{"name": "app", "source_locale": "en"}],
        "catalogs": [{"path": "app/en.ftl", "package": "app", "layer": "base", "precedence": 0,
                      "locale": "en", "source": source}],
    }))
    values = [("str", "Ann"), ("str", ""), ("str", "é"), ("str", "a\u2068b"), ("str", "a\u2029b"),
              ("int", "5"), ("int", "x"), ("decimal", "1.5"), ("datetime", "2020-01-01"),
              ("slot", "s"), ("str", "a\\u0041")]
    for kind, value in values:
        arg = {"type": kind, "value": value}
        for message_id, args in (("greet", {"who": arg}), ("pair", {"a": arg, "b": arg}),
                                 ("pair", {"a": {"type": "str", "value": "x"}, "b": arg}),
                                 ("count", {"n": arg, "who": {"type": "str", "value": "y"}}),
                                 ("greet", {"who": arg, "other": arg}), ("greet", {})):
            args_json = json.dumps(args, ensure_ascii=False)
            expected = outcome(lambda: json.loads(
                catalog.resolve_json("en", message_id, args_json))["text"])
            for _ in range(3):
                assert outcome(lambda: catalog.format("en", message_id, args_json)) == expected, \
                    (message_id, args_json)


def test_each_of_many_outputs_named_by_the_same_objects():
    # A catalog of more outputs than a small table holds, each named by the
    # same str objects round after round, as a page shows its messages.
    source = "".join(f"m{i} = Message {i}\n    .title = Title {i} {{ $p }}\n" for i in range(300))
    catalog = i18n.CatalogCompiler().compile(json.dumps({
        "schema_version": 1, "active_locales": ["en"],
        "packages": [{"name": "app", "source_locale": "en"}],
        "catalogs": [{"path": "app/en.ftl", "package": "app", "layer": "base", "precedence": 0,
                      "locale": "en", "source": source}],
    }))
    names = [(f"m{i}", "title" if i % 2 else None) for i in range(300)]
    args = json.dumps({"p": {"type": "str", "value": "v"}})
    for round_ in range(3):
        for message_id, attribute in names:
            args_json = args if attribute else "{}"
            expected = json.loads(catalog.resolve_json("en", message_id, args_json, attribute))["text"]
            assert catalog.format("en", message_id, args_json, attribute) == expected
