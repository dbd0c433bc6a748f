"""CatalogCompiler: compile requests, authored checks, linking, link units."""
import json
import sys

import pytest

from dravo_core._native import i18n


def catalog(path, source, locale="en", package="app", layer="base", precedence=0, **extra):
    return dict(path=path, package=package, layer=layer, precedence=precedence, locale=locale,
                source=source, **extra)


def request(catalogs, locales=("en",), packages=None, **extra):
    body = {
        "schema_version": 1,
        "active_locales": list(locales),
        "packages": packages if packages is not None else [{"name": "app", "source_locale": "en"}],
        "catalogs": catalogs,
        "formats": {"number": {"plain": {}}},
    }
    body.update(extra)
    return json.dumps(body)


def args(**values):
    return json.dumps({name: {"type": t, "value": v} for name, (t, v) in values.items()})


def compile_error(text, compiler=None):
    with pytest.raises(i18n.I18nCompileError) as info:
        (compiler or i18n.CatalogCompiler()).compile(text)
    return info.value


def diagnostic(error):
    return json.loads(error.diagnostic_json)


# ---- compile request reader -------------------------------------------------------------


@pytest.mark.parametrize(
    "body, fragment",
    [
        ({"schema_version": 1, "active_locales": ["en"], "packages": [], "catalogs": [], "debug": 1},
         "unknown field `debug`, expected one of `schema_version`, `active_locales`, `fallbacks`, "
         "`packages`, `catalogs`, `link_units`, `formats` at line 1 column"),
        ({"schema_version": 1, "active_locales": ["en"], "packages": []},
         "missing field `catalogs` at line 1 column"),
        ({"schema_version": 1, "active_locales": ["en"], "packages": [], "catalogs": [],
          "link_units": None}, "invalid type: null"),
        ({"schema_version": 1, "active_locales": ["en"], "packages": [],
          "catalogs": [catalog("a.ftl", "", precedence=2147483648)]}, "invalid value"),
        ({"schema_version": 1, "active_locales": ["en"], "packages": [],
          "catalogs": [catalog("a.ftl", "", missing_param_type="Warning")]},
         "unknown variant `Warning`, expected one of `ignore`, `warning`, `error`"),
        ({"schema_version": 1, "active_locales": ["en"], "packages": [], "catalogs": [],
          "link_units": [{"artifact_json": {}, "layer": "x", "precedence": 0}]},
         "invalid type: map, expected a string"),
        ([1, ["en"], {}, []], "invalid length 4, expected struct CompileRequest with 7 elements"),
    ],
)
def test_request_reader_refuses_shapes(body, fragment):
    error = compile_error(json.dumps(body))
    assert error.code == "I18N_REQUEST_JSON"
    assert str(error).startswith("invalid compile request: ")
    assert fragment in str(error)


def test_request_array_form_and_defaults_compile():
    compiled = i18n.CatalogCompiler().compile(json.dumps([1, ["en"], {}, [], []]))
    artifact = json.loads(compiled.artifact_json())
    assert artifact["manifest"] == {"en": {}}
    assert artifact["artifacts"] == {} and artifact["source_maps"] == []
    assert artifact["stats"]["linked_outputs"] == 0
    assert '" ' not in compiled.artifact_json() and "\n" not in compiled.artifact_json()


def test_extreme_precedence_is_read():
    text = request([catalog("a.ftl", "hello = Hi\n", precedence=-2147483648)])
    assert i18n.CatalogCompiler().compile(text).format("en", "hello") == "Hi"


# ---- driver checks -------------------------------------------------------------------------


@pytest.mark.parametrize(
    "changes, code, message",
    [
        ({"schema_version": 2, "active_locales": []}, "I18N_SCHEMA_VERSION",
         "expected schema_version 1, got 2"),
        ({"active_locales": []}, "I18N_NO_ACTIVE_LOCALES", "active_locales must not be empty"),
        ({"active_locales": ["en", "en"]}, "I18N_ACTIVE_LOCALE_DUPLICATE",
         'active locale "en" is declared more than once'),
        ({"active_locales": ["en_US"]}, "I18N_LOCALE_INVALID", "active_locales contains invalid locale"),
        ({"active_locales": ["en", "de-AT"], "fallbacks": {"de-AT": ["en", "en"]}},
         "I18N_FALLBACK_DUPLICATE", 'fallback "en" is repeated for "de-AT"'),
        ({"fallbacks": {"en": ["fr"]}}, "I18N_FALLBACK_UNKNOWN_LOCALE",
         'fallback graph names undeclared locale "fr"'),
        ({"active_locales": ["en", "de"], "fallbacks": {"de": ["en"], "en": ["de"]}},
         "I18N_FALLBACK_CYCLE", 'fallback graph contains a cycle through "de"'),
        ({"packages": [{"name": "app", "source_locale": "en"}] * 2}, "I18N_DUPLICATE_PACKAGE",
         'package "app" is declared more than once'),
        ({"packages": [{"name": "app", "source_locale": "en", "exports": ["hello", "hello"]}]},
         "I18N_DUPLICATE_OWNER", 'message "hello" is exported by both "app" and "app"'),
        ({"packages": [{"name": "app", "source_locale": "en", "exports": ["bye"]}]},
         "I18N_OWNER_SOURCE_MISSING",
         'owner "app" does not define exported message "bye" in source locale "en"'),
        ({"packages": [{"name": "other", "source_locale": "en"}]}, "I18N_UNKNOWN_PACKAGE",
         'catalog "app/en.ftl" names unknown package "app"'),
    ],
)
def test_driver_and_graph_errors(changes, code, message):
    body = json.loads(request([catalog("app/en.ftl", "hello = Hi\n")]))
    body.update(changes)
    error = compile_error(json.dumps(body))
    assert error.code == code
    assert message in str(error)


def test_duplicate_layer_output_is_located_with_previous_definition():
    text = request([catalog("app/b.ftl", "\nhello = B\n"), catalog("app/a.ftl", "hello = A\n")])
    record = diagnostic(compile_error(text))
    assert record["code"] == "I18N_DUPLICATE_LAYER_OUTPUT"
    assert record["message"] == ('message "hello" is defined more than once in locale "en", '
                                 'layer "base", precedence 0')
    assert (record["path"], record["start"], record["line"]) == ("app/b.ftl", 1, 2)
    assert record["related"] == [{"message": "previous definition is here", "path": "app/a.ftl",
                                  "start": 0, "end": 5, "line": 1, "column": 1}]


# ---- authored catalog checks ---------------------------------------------------------------


@pytest.mark.parametrize(
    "line, code, message",
    [
        ("@param {string} $x", "I18N_PARAM_TYPE_UNSUPPORTED", "unsupported @param type string"),
        ("@param { int } $x", "I18N_PARAM_TYPE_UNSUPPORTED", "unsupported @param type  int "),
        ("@param int $x", "I18N_PARAM_SYNTAX", "invalid @param declaration @param int $x"),
        ("@param {int} x", "I18N_PARAM_SYNTAX", "invalid @param declaration @param {int} x"),
        ("@params", "I18N_PARAM_SYNTAX", "invalid @param declaration @params"),
        ("@param {int} $x-y", "I18N_PARAM_SYNTAX", "invalid @param variable $x-y"),
        ("@param {int} $x the count", "I18N_PARAM_SYNTAX",
         "invalid @param description in @param {int} $x the count; expected '-' before the description"),
    ],
)
def test_param_comment_errors_are_located_at_the_line(line, code, message):
    source = f"# {line}\nhello = {{ $x }}\n"
    with pytest.raises(i18n.I18nCompileError) as info:
        i18n.CatalogCompiler().analyze_source("a.ftl", source)
    record = diagnostic(info.value)
    assert (record["code"], record["message"]) == (code, message)
    assert (record["start"], record["end"], record["message_id"]) == (2, 2 + len(line), "hello")


def test_param_duplicate_and_unused():
    compiler = i18n.CatalogCompiler()
    with pytest.raises(i18n.I18nCompileError) as info:
        compiler.analyze_source("a.ftl", "# @param {int} $n\n# @param {str} $n\nm = { $n }\n")
    assert (info.value.code, str(info.value)) == ("I18N_PARAM_DUPLICATE", "duplicate @param for $n")
    with pytest.raises(i18n.I18nCompileError) as info:
        compiler.analyze_source("a.ftl", "# @param {int} $count\nm = none\n")
    record = diagnostic(info.value)
    assert record["message"] == "source message m declares unused $count"
    assert (record["start"], record["line"], record["message_id"]) == (22, 2, "m")
    used = "# @param {int} $count\nm = { $count ->\n   *[other] x\n }\n"
    assert json.loads(compiler.analyze_source("a.ftl", used))["definitions"][0]["token"] == "m"


@pytest.mark.parametrize(
    "source, code, message, start, end",
    [
        ("# a \u2067 b\nm = x\n", "I18N_BIDI_CONTROL_CATALOG",
         "authored catalog contains a prohibited bidi-control character", 4, 7),
        ('m = { "a\\u202Eb" }\n', "I18N_BIDI_CONTROL_CATALOG",
         "decoded Fluent string contains a prohibited bidi-control character", 6, 16),
        ('m = { "\\\\u202E" }\n', "I18N_BIDI_CONTROL_CATALOG",
         "decoded Fluent string contains a prohibited bidi-control character", 6, 15),
        ('m = { "\\U00202E" }\n', "I18N_BIDI_CONTROL_CATALOG",
         "decoded Fluent string contains a prohibited bidi-control character", 6, 16),
        ("hello = a\nhello = b\n", "I18N_DUPLICATE_MESSAGE", "message hello is defined twice", 10, 15),
        ("-brand = a\n-brand = b\n", "I18N_DUPLICATE_TERM", "term -brand is defined twice", 12, 17),
    ],
)
def test_authored_catalog_refusals(source, code, message, start, end):
    with pytest.raises(i18n.I18nCompileError) as info:
        i18n.CatalogCompiler().analyze_source("a.ftl", source)
    record = diagnostic(info.value)
    assert (record["code"], record["message"], record["start"], record["end"]) == (
        code, message, start, end)


def test_safe_escapes_and_twin_names_pass():
    source = 'm = { "\\u0041" }\nbrand = x\n-brand = y\n'
    result = json.loads(i18n.CatalogCompiler().analyze_source("a.ftl", source))
    assert [t["token"] for t in result["definitions"]] == ["m", "brand", "-brand"]


def test_syntax_error_is_located():
    with pytest.raises(i18n.I18nCompileError) as info:
        i18n.CatalogCompiler().analyze_source("a.ftl", "ok = 1\nbroken\n")
    record = diagnostic(info.value)
    assert record["code"] == "I18N_FTL_SYNTAX" and record["line"] == 2
    assert record["path"] == "a.ftl" and record["message_id"] is None


# ---- analyze_source ------------------------------------------------------------------------


def test_analyze_source_tokens():
    compiler = i18n.CatalogCompiler()
    assert compiler.analyze_source("a.ftl", "") == '{"schema_version":1,"definitions":[],"references":[]}'
    source = "hello = { world.title } { -brand }\n    .tip = { NOPE($x) } { missing }\n-brand = B\n    .a = z\n"
    result = json.loads(compiler.analyze_source("a.ftl", source))

    def at(kind, token, text, occurrence=0):
        start = -1
        for _ in range(occurrence + 1):
            start = source.index(text, start + 1)
        return {"kind": kind, "token": token, "start": start, "end": start + len(text)}

    assert result["definitions"] == [
        at("message", "hello", "hello"),
        at("attribute", "hello.tip", "tip"),
        at("term", "-brand", "brand", 1),
    ]
    assert result["references"] == [
        at("message", "world.title", "world.title"),
        at("term", "-brand", "brand"),
        at("message", "missing", "missing"),
    ]


def test_analyze_source_argument_types():
    compiler = i18n.CatalogCompiler()
    with pytest.raises(TypeError, match="source"):
        compiler.analyze_source("a.ftl", 3)
    with pytest.raises(TypeError):
        i18n.CatalogCompiler.analyze_source(object(), "a", "b")


# ---- compile and format --------------------------------------------------------------------

EN = """\
# @param {str} $name - who is greeted
hello = Hello { $name }!
# @param {int} $n
count = { $n ->
    [0] none
    [one] one item
   *[other] { NUMBER($n, profile: "plain") } items
  }
  .title = Counter
multi =
    Line one
    Line two
quoted = { "say \\"hi\\"" }
-brand = Dravo
brand = { -brand }
"""


def test_compile_and_format_end_to_end():
    compiled = i18n.CatalogCompiler().compile(request([catalog("app/en.ftl", EN)]))
    assert compiled.schema_version == 1 and len(compiled.revision) == 64
    assert compiled.format("en", "hello", args(name=("str", "Ana"))) == "Hello \u2068Ana\u2069!"
    assert compiled.format("en", "count", args(n=("int", "0"))) == "none"
    assert compiled.format("en", "count", args(n=("int", "1"))) == "one item"
    assert compiled.format("en", "count", args(n=("int", "1234"))) == "\u20681,234\u2069 items"
    assert compiled.format("en", "count", attribute="title") == "Counter"
    assert compiled.format("en", "brand") == "Dravo"
    # Multi-line patterns keep their lines; escaped quotes keep their meaning.
    assert compiled.format("en", "multi") == "Line one\nLine two"
    assert compiled.format("en", "quoted") == 'say "hi"'


KINDS = "# @param {str} $v\npick = { $v ->\n    [a] plain\n    [b] caf\u00e9\n    [c] \u4e2d\n   *[other] \U0001f600\n}\n"


@pytest.mark.parametrize("value", ["", "Ana", "\x7f", "\xe9", "\xff", "\u0100", "\ud7ff", "\ue000",
                                   "\uffff", "\U00010000", "\U0010ffff", "a\xe9\u4e2d\U0001f600" * 20])
def test_formatted_text_is_the_str_of_its_characters(value):
    # Equal, and of the narrowest kind that holds its characters, as the
    # host's decoder makes it, whatever the widest character of the result.
    compiled = i18n.CatalogCompiler().compile(request([catalog("app/en.ftl", EN)]))
    text = compiled.format("en", "hello", args(name=("str", value)))
    expected = "Hello \u2068" + value + "\u2069!"
    assert text == expected and sys.getsizeof(text) == sys.getsizeof(expected.encode().decode())


@pytest.mark.parametrize("choice, expected", [("a", "plain"), ("b", "caf\u00e9"), ("c", "\u4e2d"),
                                              ("d", "\U0001f600")])
def test_formatted_text_of_each_str_kind(choice, expected):
    compiled = i18n.CatalogCompiler().compile(request([catalog("app/en.ftl", KINDS)]))
    text = compiled.format("en", "pick", args(v=("str", choice)))
    assert text == expected and sys.getsizeof(text) == sys.getsizeof(expected.encode().decode())


def test_generated_text_manifest_and_source_map():
    source = "hello = Hello { $name }!\n"
    compiled = i18n.CatalogCompiler().compile(request([catalog("app/en.ftl", source)]))
    artifact = json.loads(compiled.artifact_json())
    internal = "dravo-5ebf15709c93b9f6bc29"
    assert artifact["artifacts"] == {"en": internal + " = Hello { DRAVO_TEXT($name) }!\n"}
    entry = artifact["manifest"]["en"]["hello"]
    assert entry["internal_id"] == internal and entry["contract"] == {"name": "scalar"}
    assert entry["interface"]["name"] == {"type_name": "scalar", "direct": True, "declarations": [
        {"path": "app/en.ftl", "start": 17, "end": 21, "line": 1, "column": 18,
         "description": None, "annotated": False}]}
    assert (entry["definition_start"], entry["definition_end"]) == (0, 5)
    [mapping] = artifact["source_maps"]
    start = len(internal) + 3 + len("Hello { ")
    assert mapping["kind"] == "scalar" and mapping["detail"] == "name"
    assert (mapping["authored_start"], mapping["authored_end"]) == (16, 21)
    assert (mapping["generated_start"], mapping["generated_end"]) == (start, start + 17)
    [warning] = artifact["diagnostics"]
    assert warning == {"code": "dravo.i18n.missing-param-type", "severity": "warning",
                       "message": 'Message "hello" uses $name without an @param type declaration.',
                       "path": "app/en.ftl", "start": 17, "end": 21, "line": 1, "column": 18,
                       "message_id": "hello"}


def test_missing_param_type_settings():
    source = "hello = Hello { $name }!\n"
    ignore = i18n.CatalogCompiler().compile(
        request([catalog("app/en.ftl", source, missing_param_type="ignore")]))
    assert json.loads(ignore.artifact_json())["diagnostics"] == []
    record = diagnostic(compile_error(
        request([catalog("app/en.ftl", source, missing_param_type="error")])))
    assert record["code"] == "I18N_PARAM_MISSING"
    assert record["message"] == 'message "hello" uses $name without an @param declaration'


def test_fallback_selection_and_manifest():
    text = request(
        [catalog("app/en.ftl", "hello = Hi\nbye = Bye\n"),
         catalog("app/de.ftl", "hello = Hallo\n", locale="de")],
        locales=("de", "de-CH", "en"), fallbacks={"de-CH": ["de"]},
    )
    compiled = i18n.CatalogCompiler().compile(text)
    resolved = json.loads(compiled.resolve_json("de-CH", "hello"))
    assert resolved["text"] == "Hallo" and resolved["selected_locale"] == "de"
    assert resolved["used_fallback"] is True
    assert json.loads(compiled.resolve_json("de-CH", "bye"))["selected_locale"] == "en"
    artifact = json.loads(compiled.artifact_json())
    assert artifact["stats"]["linked_outputs"] == 6
    assert artifact["artifacts"]["de"].count("= Hallo") == 1


def test_layers_and_precedence_select_the_winner():
    text = request([catalog("app/en.ftl", "hello = Base\n"),
                    catalog("app/over.ftl", "hello = Override\n", layer="site", precedence=5)])
    assert i18n.CatalogCompiler().compile(text).format("en", "hello") == "Override"


@pytest.mark.parametrize(
    "source, code, message",
    [
        ("m = { FOO($x) }\n", "I18N_FUNCTION_UNSUPPORTED", "authored function FOO is not supported"),
        ("# @param {int} $n\nm = { $n }\n", "I18N_FORMAT_REQUIRED",
         "$n has type int and must use NUMBER or DATETIME"),
        ("# @param {int} $n\nm = { NUMBER($n) }\n", "I18N_FORMAT_PROFILE",
         "NUMBER requires one literal profile and no other options"),
        ("# @param {int} $n\nm = { NUMBER($n, style: \"x\") }\n", "I18N_FORMAT_PROFILE",
         "NUMBER requires a literal profile"),
        ("# @param {int} $n\nm = { NUMBER($n, profile: \"a b\") }\n", "I18N_FORMAT_PROFILE",
         "invalid formatter profile a b"),
        ("# @param {str} $n\nm = { NUMBER($n, profile: \"plain\") }\n", "I18N_FORMAT_TYPE",
         "NUMBER cannot format $n with type str"),
        ("# @param {int} $n\nm = { NUMBER($n, profile: \"money\") }\n", "I18N_FORMAT_PROFILE_UNKNOWN",
         'unknown number format profile "money"'),
        ("# @param {datetime} $d\nm = { DATETIME($d, profile: \"short\") }\n", "I18N_FORMAT_UNRATIFIED",
         "DATETIME in Fluent messages is not available until time-zone conversion and browser "
         "parity are checked"),
        ("# @param {int} $n\nm = { $n ->\n    [1] a\n    [1.0] b\n   *[other] c\n}\n",
         "I18N_EXACT_SELECTOR_DUPLICATE", "exact selector value 1 is declared more than once"),
        ("# @param {int} $n\nm = { $n ->\n    [01] a\n   *[other] c\n}\n",
         "I18N_EXACT_SELECTOR_VALUE", "exact selector value 01 is not canonical numeric input"),
        ("# @param {int} $n\nm = { $n ->\n    [several] a\n   *[other] c\n}\n",
         "I18N_SELECTOR_VARIANT", "unsupported plural category several"),
        ("# @param {str} $s\nm = { $s ->\n    [1] a\n   *[b] c\n}\n",
         "I18N_STRING_SELECTOR_NUMBER_VARIANT", "string selector $s cannot use numeric variants"),
        ("m = { $s ->\n   *[b] c\n}\n", "I18N_SELECTOR_TYPE", "selector $s must have type int or Decimal"),
        ("m = { -t(x: 1) }\n-t = x\n", "I18N_PHASE0_SUBSET_EXPRESSION",
         "term attributes and term arguments are outside this compiler slice"),
        ("m = { -t }\n-t = { $x }\n", "I18N_UNSUPPORTED_TERM_VARIABLE",
         "private term -t uses variables; parameterized private terms are not supported yet"),
        ("m = { -t }\n", "I18N_OWNER_SOURCE_OUTPUT_MISSING",
         "source message references missing private term -t"),
        ("a = { b }\nb = { a }\n", "I18N_REFERENCE_CYCLE", 'public reference cycle reaches "a"'),
        ("# @param {int} $n\na = { NUMBER($n, profile: \"plain\") } { b }\nb = { $n }\n",
         "I18N_TRANSITIVE_TYPE_CONFLICT", "$n is inherited as both int and scalar"),
    ],
)
def test_pattern_and_interface_errors(source, code, message):
    error = compile_error(request([catalog("app/en.ftl", source)]))
    assert (error.code, str(error)) == (code, message)


def test_translation_checks():
    en = "# @param {str} $name\nwelcome = Hi { $name }\ncount_label = { $count }\n"
    added = diagnostic(compile_error(request(
        [catalog("app/en.ftl", en), catalog("app/fr.ftl", "welcome = Salut { $count }\n", locale="fr")],
        locales=("fr",))))
    assert added["code"] == "I18N_TRANSLATION_VARIABLE_ADDED"
    assert added["message"] == 'translation of "welcome" introduces undeclared variable $count'
    assert (added["path"], added["start"]) == ("app/fr.ftl", 19)
    through = compile_error(request(
        [catalog("app/en.ftl", en),
         catalog("app/fr.ftl", "welcome = Salut { $name } { count_label }\ncount_label = n\n", locale="fr")],
        locales=("fr",)))
    assert str(through) == ('translation graph for "welcome" introduces $count through public '
                            'reference "count_label"')
    declared = diagnostic(compile_error(request(
        [catalog("app/en.ftl", en),
         catalog("app/fr.ftl", "# @param {str} $name\nwelcome = Salut { $name }\n", locale="fr")],
        locales=("fr",))))
    assert declared["code"] == "I18N_TRANSLATION_PARAM_DECLARATION"


def test_incomplete_translation_falls_back_to_source():
    en = "hello = Hi { -brand }\n-brand = Dravo\n"
    fr = "hello = Salut { -brand }\n"
    compiled = i18n.CatalogCompiler().compile(request(
        [catalog("app/en.ftl", en), catalog("app/fr.ftl", fr, locale="fr")], locales=("fr",)))
    resolved = json.loads(compiled.resolve_json("fr", "hello"))
    assert (resolved["text"], resolved["selected_locale"]) == ("Hi Dravo", "en")


SLOTS = """\
# @param {Slot} $link
# @param {str} $sel
{body}
"""


@pytest.mark.parametrize(
    "body, code",
    [
        ("m = { $sel ->\n    [a] { $link }\n   *[b] none\n}", "I18N_REQUIRED_SLOT_MISSING"),
        ("m = { $link -> \n   *[b] { $sel }\n}", "I18N_SLOT_SELECTOR"),
        ("m = { { $link } } { $sel }", "I18N_SLOT_NESTED"),
        ("m = { $sel ->\n    [a] { $link }\n   *[b] { $link } { $link }\n}", None),
    ],
)
def test_slot_checks(body, code):
    text = request([catalog("app/en.ftl", SLOTS.replace("{body}", body))])
    if code is None:
        compiled = i18n.CatalogCompiler().compile(text)
        rich = json.loads(compiled.resolve_rich_json("en", "m", args(sel=("str", "a")), '["link"]'))
        assert rich["segments"] == [{"type": "slot", "name": "link"}]
    else:
        assert compile_error(text).code == code


# ---- cache, clear, link units --------------------------------------------------------------


def stats(compiled):
    return json.loads(compiled.artifact_json())["stats"]


def test_catalog_cache_counters():
    compiler = i18n.CatalogCompiler()
    a = catalog("app/a.ftl", "a = A\n")
    b = catalog("app/b.ftl", "b = B\n")
    first = stats(compiler.compile(request([a, b])))
    assert (first["parsed_catalogs"], first["reused_catalogs"]) == (2, 0)
    assert stats(compiler.compile(request([a, b])))["reused_catalogs"] == 2
    changed = stats(compiler.compile(request([a, dict(b, source="b = C\n")])))
    assert (changed["invalidated_catalogs"], changed["parsed_catalogs"]) == (1, 1)
    assert stats(compiler.compile(request([a])))["evicted_catalogs"] == 1
    # A later failure keeps the catalogs parsed before it.
    compile_error(request([a, catalog("app/z.ftl", "broken\n")]), compiler)
    assert stats(compiler.compile(request([a])))["reused_catalogs"] == 1
    assert compiler.clear() is None and compiler.clear() is None
    assert stats(compiler.compile(request([a])))["parsed_catalogs"] == 1


def test_link_unit_round_trip_and_checks():
    compiler = i18n.CatalogCompiler()
    source = "# @param {int} $n\ncount = { NUMBER($n, profile: \"plain\") } é\nhello = Hi { -brand }\n-brand = B\n"
    text = request([catalog("lib/en.ftl", source, package="lib")],
                   packages=[{"name": "lib", "source_locale": "en"}])
    unit = compiler.compile_link_unit(text)
    compiler.clear()
    assert compiler.compile_link_unit(text) == unit
    parsed = json.loads(unit)
    assert list(parsed) == ["schema_version", "compiler_version", "revision", "packages", "catalogs"]
    layout = parsed["catalogs"][0]["diagnostic_layout"]
    assert len(layout.encode()) == len(source.encode()) and set(layout) <= {" ", "\n", "é"}

    consumer = request([], packages=[],
                       link_units=[{"artifact_json": unit, "layer": "vendor", "precedence": 0}])
    compiled = i18n.CatalogCompiler().compile(consumer)
    assert compiled.format("en", "count", args(n=("int", "1000"))) == "\u20681,000\u2069 é"
    assert compiled.format("en", "hello") == "Hi B"
    assert stats(compiled)["parsed_catalogs"] == 0

    # Reformatted text still verifies; an edited value does not.
    pretty = json.dumps(parsed, indent=2)
    i18n.CatalogCompiler().compile(consumer.replace(json.dumps(unit)[1:-1], json.dumps(pretty)[1:-1]))
    edited = dict(parsed, revision="0" * 64)
    error = compile_error(request([], packages=[], link_units=[
        {"artifact_json": json.dumps(edited), "layer": "v", "precedence": 0}]))
    assert (error.code, str(error)) == ("I18N_LINK_UNIT_REVISION",
                                        "link-unit semantic revision does not match its contents")
    error = compile_error(request([], packages=[], link_units=[
        {"artifact_json": "nope", "layer": "v", "precedence": 0}]))
    assert error.code == "I18N_LINK_UNIT_JSON"
    assert str(error).startswith("invalid compiled link unit: ")


def test_link_unit_nested_and_duplicate_package():
    compiler = i18n.CatalogCompiler()
    text = request([catalog("app/en.ftl", "hello = Hi\n")])
    unit = compiler.compile_link_unit(text)
    nested = request([], link_units=[{"artifact_json": unit, "layer": "v", "precedence": 0}])
    with pytest.raises(i18n.I18nCompileError) as info:
        compiler.compile_link_unit(nested)
    assert info.value.code == "I18N_LINK_UNIT_NESTED"
    assert compile_error(nested).code == "I18N_DUPLICATE_PACKAGE"


def test_link_unit_bidi_recheck():
    compiler = i18n.CatalogCompiler()
    unit = json.loads(compiler.compile_link_unit(request([catalog("app/en.ftl", "hello = Hi\n")])))
    message = unit["catalogs"][0]["parsed"]["messages"]["hello"]
    message["value"]["elements"][0]["value"] = ["H\u2068", 8, 12]
    # Recompute the revision the way a careless tool would, so only the re-check refuses it.
    from hashlib import sha256
    body = json.dumps(["0.1.0", unit["packages"], unit["catalogs"]], separators=(",", ":"),
                      ensure_ascii=False)
    unit["revision"] = sha256(body.encode()).hexdigest()
    error = compile_error(request([], packages=[], link_units=[
        {"artifact_json": json.dumps(unit), "layer": "v", "precedence": 0}]))
    record = diagnostic(error)
    assert record["code"] == "I18N_BIDI_CONTROL_CATALOG"
    assert record["message"] == "compiled Fluent text contains a prohibited bidi-control character"
    assert (record["start"], record["message_id"]) == (8, "hello")


# ---- bad input stays bounded ----------------------------------------------------------------


def test_long_reference_chains_fail_cleanly():
    n = 5000
    source = "".join(f"m{i} = {{ m{i + 1} }}\n" for i in range(n)) + f"m{n} = end\n"
    error = compile_error(request([catalog("app/en.ftl", source)]))
    assert error.code == "I18N_REFERENCE_DEPTH"
    assert str(error) == 'reference chain to "m256" is deeper than 256 definitions'


def test_repeated_references_do_not_multiply_work():
    n = 60
    source = "".join(f"m{i} = {{ m{i + 1} }}{{ m{i + 1} }}{{ -t }}\n" for i in range(n))
    source += f"m{n} = end\n-t = T\n"
    compiled = i18n.CatalogCompiler().compile(request([catalog("app/en.ftl", source)]))
    assert compiled.format("en", f"m{n - 2}") == "endendTendendTT"


def test_long_fallback_chain_is_searched_without_recursion():
    n = 100000
    locales = [f"en-x-l{i}" for i in range(n)]
    body = json.loads(request([catalog("app/en.ftl", "hello = Hi\n")]))
    body["packages"] += [{"name": f"p{i}", "source_locale": loc} for i, loc in enumerate(locales)]
    body["fallbacks"] = {loc: [locales[(i + 1) % n]] for i, loc in enumerate(locales)}
    error = compile_error(json.dumps(body))
    assert (error.code, str(error)) == (
        "I18N_FALLBACK_CYCLE", 'fallback graph contains a cycle through "en-x-l0"')


def test_param_declarations_only_where_the_interface_is_decided():
    packages = [{"name": "app", "source_locale": "en", "exports": ["hello"]}]
    private = request([catalog("app/en.ftl", "hello = Hi\n# @param {str} $x\nsecret = { $x }\n")],
                      packages=packages)
    error = compile_error(private)
    assert (error.code, str(error)) == ("I18N_UNKNOWN_PUBLIC_MESSAGE",
                                        'message "secret" has no defining package')
    base = "# @param {str} $name\nhello = Hi { $name }\n"
    same = request([catalog("app/en.ftl", base),
                    catalog("app/site.ftl", "# @param {str} $name - shown\nhello = Yo { $name }\n",
                            layer="site", precedence=1)], packages=packages)
    compiled = i18n.CatalogCompiler().compile(same)
    assert compiled.format("en", "hello", args(name=("str", "A"))) == "Yo \u2068A\u2069"
    other = same.replace("{str} $name - shown", "{int} $name - shown")
    assert compile_error(other).code == "I18N_TRANSLATION_PARAM_DECLARATION"


def test_source_maps_point_into_their_own_entry():
    from hashlib import sha256

    def internal(name):
        digest = sha256(b"\0".join([b"v1", b"en", name.encode(), b"app", b"base", b"app/en.ftl"]))
        return "dravo-" + digest.hexdigest()[:20]

    target = internal("hello")
    trap = next(f"t{i}" for i in range(1000) if internal(f"t{i}") < target)
    source = f"hello = Hi {{ $name }}\n{trap} = {target} = x\n"
    compiled = i18n.CatalogCompiler().compile(
        request([catalog("app/en.ftl", source, missing_param_type="ignore")]))
    artifact = json.loads(compiled.artifact_json())
    text = artifact["artifacts"]["en"].encode()
    [mapping] = artifact["source_maps"]
    assert text[mapping["generated_start"]:mapping["generated_end"]] == b"DRAVO_TEXT($name)"
    assert text.index(f"{target} =".encode()) < text.index(f"\n{target} =".encode())
