"""The two-phase embedded-format protocol: plans, requests, notices, replies."""

import hashlib

import pytest

from dravo_core._native import template_formatter

prepare = template_formatter.prepare_embedded_format
finish = template_formatter.finish_embedded_format
TemplateFormatError = template_formatter.TemplateFormatError


def plan_id(text):
    marker = b"dravo-embedded-format-plan-v1\x00"
    return "sha256:" + hashlib.sha256(marker + text.encode()).hexdigest()


def formatted(plan, rid, text, provider="prov@1"):
    return ("formatted", plan.id, rid, text, provider, None)


def unchanged(plan, rid):
    return ("unchanged", plan.id, rid, None, None, None)


SCRIPT_DOC = "<div>\n  <script>\n    var x = 1;\n  </script>\n</div>\n"


def test_plan_without_bodies():
    source = "<div><p>a</p></div>"
    plan = prepare(source)
    assert plan.formatted_source == template_formatter.format_template(source)
    assert plan.requests == [] and plan.notices == []
    assert plan.id == plan_id(plan.formatted_source)
    assert len(plan.id) == 71
    assert finish(plan, []) == (plan.formatted_source, [], [])


def test_plan_id_depends_only_on_formatted_source():
    assert prepare("<div><p>a</p></div>").id == prepare("<div>\n<p>a</p></div>").id


def test_request_shape():
    plan = prepare(SCRIPT_DOC)
    body = "\n    var x = 1;\n  "
    start = SCRIPT_DOC.index(body)
    assert plan.requests == [
        ("script-body-0", "javascript", "script-body", body, "var x = 1;",
         (start, start + len(body)), 4, "\n"),
    ]
    assert plan.notices == []
    # Every access gives new lists.
    plan.requests.clear()
    assert len(plan.requests) == 1


@pytest.mark.parametrize("body", [
    "y = a / b, \"u\";",
    "y = a * b, \"u\";",
    "n = f(x) / 2 + 'px';",
    "n = xs[i] / 2 + `px`;",
    "return /'/.test(s);",
])
def test_division_before_a_string_is_offered(body):
    plan = prepare("<script>\n  " + body + "\n</script>\n")
    assert plan.notices == []
    assert [request[4] for request in plan.requests] == [body]


def test_minified_script_with_many_divisions_is_offered():
    body = "x=a" + "/a" * 200000 + ";s='q';"
    plan = prepare("<script>" + body + "</script>")
    assert plan.notices == []
    assert [request[4] for request in plan.requests] == [body]
    # The provider's reply passes the same scan.
    rid = plan.requests[0][0]
    text, _, _ = finish(plan, [formatted(plan, rid, body + "\n")])
    assert text == "<script>\n  " + body + "\n</script>"


def test_region_ids_count_every_body():
    source = "<script>  </script><script>a()</script><style>p{}</style>"
    plan = prepare(source)
    assert [r[0] for r in plan.requests] == ["script-body-1", "style-body-2"]
    assert plan.requests[1][1:3] == ("css", "style-body")


NOTICE_CASES = [
    ("<script>var a = {{ x }};</script>", "dravo.format.embedded-interpolation-unsupported",
     "embedded body contains Dravo interpolation or comment syntax without a context-safe "
     "placeholder adapter", "javascript"),
    ("<style>p {# c #} {}</style>", "dravo.format.embedded-interpolation-unsupported",
     "embedded body contains Dravo interpolation or comment syntax without a context-safe "
     "placeholder adapter", "css"),
    ('<script type="text/x-template">a</script>', "dravo.format.embedded-language-unsupported",
     "embedded body has an alternate or dynamic language", None),
    ("<script>var s = `a\nb`;</script>", "dravo.format.embedded-language-unsupported",
     "embedded body contains a multiline whitespace-sensitive token that cannot be reindented "
     "safely", "javascript"),
    ('<style>\n  @CHARSET "utf-8";\n</style>', "dravo.format.embedded-language-unsupported",
     "embedded body starts with a position-sensitive language sentinel that cannot be reframed "
     "safely", "css"),
    ("<script>#!/usr/bin/env node\n</script>", "dravo.format.embedded-language-unsupported",
     "embedded body starts with a position-sensitive language sentinel that cannot be reframed "
     "safely", "javascript"),
    ("<script>\ufeffa()</script>", "dravo.format.embedded-language-unsupported",
     "embedded body starts with a position-sensitive language sentinel that cannot be reframed "
     "safely", "javascript"),
    ("{# fmt: off #}<script>   </script>", "dravo.format.embedded-suppressed",
     "embedded body is protected by a formatter directive", "javascript"),
]


@pytest.mark.parametrize("source, code, message, language", NOTICE_CASES)
def test_notices(source, code, message, language):
    plan = prepare(source)
    region = "style-body-0" if "<style" in source else "script-body-0"
    assert plan.requests == []
    assert plan.notices == [(code, message, region, language)]


def test_crlf_document():
    plan = prepare("<div>\r\n  <script>\r\n    a();\r\n    b();\r\n  </script>\r\n</div>")
    (request,) = plan.requests
    assert request[7] == "\r\n"
    assert request[4] == "a();\nb();"


def test_finish_reindents_at_the_element_column():
    plan = prepare(SCRIPT_DOC)
    text, notices, providers = finish(plan, [formatted(plan, "script-body-0", "var x = 1;\nrun();\n")])
    assert text == "<div>\n  <script>\n    var x = 1;\n    run();\n  </script>\n</div>\n"
    assert notices == [] and providers == ["prov@1"]


def test_finish_reindents_a_body_inside_a_line_at_the_line():
    # A script that does not start its line indents from the line, not from
    # its column in the middle of it.
    source = "<div>\n  <p>Text <script>\nvar a = 1;\n</script></p>\n</div>\n"
    plan = prepare(source)
    assert [request[6] for request in plan.requests] == [4]
    text, _, _ = finish(plan, [formatted(plan, "script-body-0", "var a = 1;\nvar b = 2;\n")])
    assert text == ("<div>\n  <p>Text <script>\n    var a = 1;\n    var b = 2;\n  </script></p>\n"
                    "</div>\n")


def test_finish_crlf_breaks():
    plan = prepare("<div>\r\n  <script>\r\n    a();\r\n  </script>\r\n</div>")
    text, _, _ = finish(plan, [formatted(plan, "script-body-0", "a();\nb();")])
    assert text == "<div>\r\n  <script>\r\n    a();\r\n    b();\r\n  </script>\r\n</div>"


def test_finish_blank_reply_empties_the_body():
    plan = prepare(SCRIPT_DOC)
    text, _, _ = finish(plan, [formatted(plan, "script-body-0", "\n  \n")])
    assert text == "<div>\n  <script></script>\n</div>\n"


def test_finish_unchanged_and_unavailable():
    source = "<script>a()</script><style>p{}</style>"
    plan = prepare(source)
    text, notices, providers = finish(plan, [
        unchanged(plan, "script-body-0"),
        ("unavailable", plan.id, "style-body-1", None, None, "no css formatter"),
    ])
    assert text == plan.formatted_source
    assert notices == [("dravo.format.provider-unavailable", "no css formatter", "style-body-1",
                        "css")]
    assert providers == []


def test_finish_providers_sorted_and_distinct():
    plan = prepare("<script>a()</script><script>b()</script><style>p{}</style>")
    _, _, providers = finish(plan, [
        formatted(plan, "script-body-0", "a();", "zeta@2"),
        formatted(plan, "script-body-1", "b();", "alpha@1"),
        formatted(plan, "style-body-2", "p {\n}", "zeta@2"),
    ])
    assert providers == ["alpha@1", "zeta@2"]


def reply_errors():
    """(replies builder, message, range or None)."""
    body = (SCRIPT_DOC.index("<script>") + 8, SCRIPT_DOC.index("</script>"))
    rid = "script-body-0"
    return [
        (lambda p: [("formatted", p.id, rid, "x", None, "m")],
         "a formatted embedded result cannot carry an error message", None),
        (lambda p: [("formatted", p.id, rid, None, None, None)],
         "a formatted embedded result requires text", None),
        (lambda p: [("unchanged", p.id, rid, None, "prov", None)],
         "an unchanged embedded result cannot carry output fields", None),
        (lambda p: [("unavailable", p.id, rid, "x", None, "m")],
         "an unavailable embedded result cannot carry formatted output", None),
        (lambda p: [("unavailable", p.id, rid, None, None, None)],
         "an unavailable embedded result requires a message", None),
        (lambda p: [("error", p.id, rid, None, "prov", "m")],
         "an error embedded result cannot carry formatted output", None),
        (lambda p: [("error", p.id, rid, None, None, None)],
         "an error embedded result requires a message", None),
        # The status is checked before the count.
        (lambda p: [("Formatted", p.id, rid, "x", None, None), unchanged(p, rid)],
         "unknown embedded result status Formatted", None),
        (lambda p: [unchanged(p, rid), unchanged(p, rid)],
         "embedded result count 2 does not match request count 1", None),
        (lambda p: [], "embedded result count 0 does not match request count 1", None),
        (lambda p: [("unchanged", "sha256:x", rid, None, None, None)],
         "embedded result belongs to a different plan", None),
        (lambda p: [unchanged(p, "style-body-0")], "unknown embedded region ID style-body-0", None),
        (lambda p: [("error", p.id, rid, None, None, "boom")],
         "provider failed for script-body-0: boom", body),
        (lambda p: [formatted(p, rid, "a();</SCRIPT>")],
         "provider output for script-body-0 contains forbidden delimiter </script", body),
        (lambda p: [formatted(p, rid, "a({{ x }});")],
         "provider output for script-body-0 contains forbidden Dravo delimiter {{", body),
        (lambda p: [formatted(p, rid, "a(); /* {# */")],
         "provider output for script-body-0 contains forbidden Dravo delimiter {#", body),
        (lambda p: [formatted(p, rid, "a(`x\ny`);")],
         "provider output for script-body-0 contains language bytes that cannot be reframed "
         "safely", body),
        (lambda p: [formatted(p, rid, "#!node\na();")],
         "provider output for script-body-0 contains language bytes that cannot be reframed "
         "safely", body),
    ]


@pytest.mark.parametrize("build, message, byte_range", reply_errors())
def test_finish_refusals(build, message, byte_range):
    plan = prepare(SCRIPT_DOC)
    with pytest.raises(TemplateFormatError) as info:
        finish(plan, build(plan))
    error = info.value
    assert (error.code, error.message, error.range) == (
        "dravo.format.provider-invalid", message, byte_range)
    assert error.diagnostic is None


def test_finish_duplicate_reply():
    plan = prepare("<script>a()</script><script>b()</script>")
    with pytest.raises(TemplateFormatError, match="duplicate embedded result for script-body-0"):
        finish(plan, [unchanged(plan, "script-body-0"), unchanged(plan, "script-body-0")])


def test_a_plan_finishes_any_number_of_times():
    plan = prepare(SCRIPT_DOC)
    first = finish(plan, [formatted(plan, "script-body-0", "b();")])
    assert finish(plan, [unchanged(plan, "script-body-0")])[0] == plan.formatted_source
    assert finish(plan, [formatted(plan, "script-body-0", "b();")]) == first


def test_finish_argument_types():
    plan = prepare(SCRIPT_DOC)
    with pytest.raises(TypeError, match="argument 'plan'"):
        finish("plan", [])
    with pytest.raises(TypeError, match="argument 'results'"):
        finish(plan, "abc")
    with pytest.raises(TypeError, match="argument 'results'"):
        finish(plan, [["unchanged", plan.id, "script-body-0", None, None, None]])
    with pytest.raises(TypeError, match="argument 'results'"):
        finish(plan, [("unchanged", plan.id, 3, None, None, None)])
    with pytest.raises(ValueError, match="expected tuple of length 6, but got tuple of length 2"):
        finish(plan, [("unchanged", plan.id)])


def test_plan_class():
    plan_type = type(prepare(""))
    assert plan_type.__name__ == "_EmbeddedFormatPlan"
    with pytest.raises(TypeError):
        plan_type()
    with pytest.raises(TypeError):
        prepare(1)


def test_prepare_refuses_what_format_refuses():
    with pytest.raises(TemplateFormatError) as info:
        prepare("<div>")
    assert info.value.code == "dravo.format.syntax"
    assert info.value.diagnostic is not None
