"""Module assembly: submodules, members, signatures, classes, exceptions, start-up."""
import importlib
import os
import sys
import tempfile
import types

import pytest

from dravo_core import _native

from tooling import beyond_setup

SUBMODULE_MEMBERS = {
    "html_transform": ["transform_html", "mark_html"],
    "i18n": [
        "canonicalize_locale",
        "locale_direction",
        "TextCatalog",
        "CatalogCompiler",
        "CompiledCatalog",
        "I18nCompileError",
    ],
    "safe_eval": ["safe_eval"],
    "template_formatter": [
        "format_template",
        "python_expression_provider",
        "prepare_embedded_format",
        "finish_embedded_format",
        "_EmbeddedFormatPlan",
        "TemplateFormatError",
    ],
    "template_parser": [
        "parse_template",
        "compile_template",
        "analyze_browser_source",
        "analyze_component_scope_writes",
        "analyze_component_source",
        "ParseDiagnostic",
        "Token",
        "Comment",
        "HtmlAttrKind",
        "FillDataField",
        "FillDataPattern",
        "HtmlAttr",
        "HtmlStartTag",
        "HtmlEndTag",
        "Expr",
        "Text",
        "Node",
        "TemplateElement",
        "StaticNamedSlot",
        "Template",
        "TagRules",
        "HTML_VOID_ELEMENTS",
        "RESERVED_TAG_NAMES",
        "DRAVO_DIRECTIVE_NAMES",
        "STRUCTURAL_TAG_ATTRIBUTE_NAMES",
    ],
}


def test_native_all_lists_the_submodules_in_order():
    assert _native.__all__ == list(SUBMODULE_MEMBERS)
    assert _native.__doc__


@pytest.mark.parametrize("name", list(SUBMODULE_MEMBERS))
def test_submodule_members_and_order(name):
    module = getattr(_native, name)
    assert isinstance(module, types.ModuleType)
    assert module.__name__ == name
    assert module.__doc__ is None
    assert module.__all__ == SUBMODULE_MEMBERS[name]
    for member in module.__all__:
        assert hasattr(module, member)
    # Submodules are reachable only as attributes of _native.
    assert name not in sys.modules
    assert f"dravo_core._native.{name}" not in sys.modules


def test_names_that_are_not_members():
    tp = _native.template_parser
    for name in ["TemplateElement_Expr", "TemplateElement_Text", "TemplateElement_Node",
                 "Node_WithBody", "Node_SelfClosing", "TemplateFormatError", "I18nCompileError"]:
        assert not hasattr(tp, name)


FUNCTIONS = [
    # (submodule, function, text signature, first line of the description)
    ("html_transform", "transform_html",
     "(html, root_attributes, all_attributes, *, check_end_names=False, "
     "track_added_attributes_for_tags_with_this_attribute=None)",
     "Transform given HTML string."),
    ("html_transform", "mark_html", "(html, root_attributes, placeholder_attr)",
     "Splice attributes onto root-level tags and split the HTML around child"),
    ("i18n", "canonicalize_locale", "(value)",
     "Parse a strict Unicode BCP 47 locale identifier and apply CLDR aliases."),
    ("i18n", "locale_direction", "(value)",
     "Return the writing direction derived from a canonical locale's likely script."),
    ("safe_eval", "safe_eval", "(source)",
     "Transform a Python expression string to make it safe for evaluation."),
    ("template_formatter", "format_template", "(source)",
     "Format authored Dravo template text without app discovery or global state."),
    ("template_formatter", "python_expression_provider", "()",
     "Return the pinned identity of the built-in Python expression formatter."),
    ("template_formatter", "prepare_embedded_format", "(source)",
     "Prepare structural Dravo output and discover safe embedded provider regions."),
    ("template_formatter", "finish_embedded_format", "(plan, results)",
     "Validate provider replies and atomically compose the prepared plan."),
    ("template_parser", "parse_template", "(input, lang=None, user_rules=None)",
     "Parse a Dravo template string into a Template AST."),
    ("template_parser", "compile_template", "(template, lang=None)",
     "Compile a parsed Template AST into host-language source code."),
    ("template_parser", "analyze_browser_source", "(input, mode)",
     "Parse one Alpine expression/statement and return exact free identifier ranges."),
    ("template_parser", "analyze_component_scope_writes", "(input)",
     "Return direct synchronous `$component` scope writes and their source ranges."),
    ("template_parser", "analyze_component_source", "(input)",
     "Return detached source facts for runtime `$component` initializers."),
]


@pytest.mark.parametrize("submodule,name,text_signature,first_line", FUNCTIONS)
def test_function_registration(submodule, name, text_signature, first_line):
    module = getattr(_native, submodule)
    function = getattr(module, name)
    assert isinstance(function, types.BuiltinFunctionType)
    assert function.__name__ == name
    assert function.__self__ is module
    assert function.__module__ == submodule
    assert function.__text_signature__ == text_signature
    assert function.__doc__.split("\n")[0] == first_line


def test_full_docstrings_that_are_fixed_texts():
    tf = _native.template_formatter
    assert tf.format_template.__doc__ == (
        "Format authored Dravo template text without app discovery or global state.\n\n"
        "Raises `TemplateFormatError` with a stable `code`, optional UTF-8 byte\n"
        "`range`, and optional parser `diagnostic` when the formatter refuses the\n"
        "input.")
    doc = _native.safe_eval.safe_eval.__doc__
    assert doc.endswith("   - To avoid issues with quote escaping")
    assert "    >>> safe_eval(\"my_var + 1\")\n    'variable(\"my_var\") + 1'\n" in doc
    assert "1. **Variable access** - `my_var` \u2192 `variable(\"my_var\")`" in doc
    assert _native.template_parser.parse_template.__doc__.endswith(
        "- ValueError: If an unknown language is specified or a semantic error occurs.")


def test_no_argument_function_refuses_arguments():
    with pytest.raises(TypeError):
        _native.template_formatter.python_expression_provider(1)


CLASSES = [
    # (submodule or None for variants, class, text signature, instantiable, subclassable, base)
    ("template_parser", "ParseDiagnostic", None, False, False, None),
    ("template_parser", "Token", "(content, start_index, end_index, line_col)", True, False, None),
    ("template_parser", "Comment", "(token, value)", True, False, None),
    ("template_parser", "HtmlAttrKind", None, False, False, None),
    ("template_parser", "FillDataField", "(source, target)", True, False, None),
    ("template_parser", "FillDataPattern", "(token, whole, fields, rest)", True, False, None),
    ("template_parser", "HtmlAttr",
     "(token, key, value, inner_value, quote_char, kind, comments, used_variables, "
     "fill_data_pattern=None)", True, False, None),
    ("template_parser", "HtmlStartTag", "(token, name, attrs, is_self_closing, comments)",
     True, False, None),
    ("template_parser", "HtmlEndTag", "(token, name, comments)", True, False, None),
    ("template_parser", "Expr", "(token, value, used_variables, comments)", True, False, None),
    ("template_parser", "Text", "(token)", True, False, None),
    ("template_parser", "Node", None, False, True, None),
    (None, "Node_WithBody",
     "(start_tag, end_tag, body, used_variables, introduced_variables, comments, "
     "contains_fills)", True, False, "Node"),
    (None, "Node_SelfClosing",
     "(start_tag, used_variables, introduced_variables, comments, contains_fills)",
     True, False, "Node"),
    ("template_parser", "TemplateElement", None, False, True, None),
    (None, "TemplateElement_Node", "(_0)", True, False, "TemplateElement"),
    (None, "TemplateElement_Expr", "(_0)", True, False, "TemplateElement"),
    (None, "TemplateElement_Text", "(_0)", True, False, "TemplateElement"),
    ("template_parser", "StaticNamedSlot", "(token, required)", True, False, None),
    ("template_parser", "Template", "(elements, comments, used_variables, slots)",
     True, False, None),
    ("template_parser", "TagRules",
     "(allowed_attrs=None, required_attrs=..., allowed_slots=None, required_slots=..., "
     "slot_data_fields=...)", True, False, None),
    ("i18n", "TextCatalog", "(locale, source, origin)", True, False, None),
    ("i18n", "CatalogCompiler", "()", True, False, None),
    ("i18n", "CompiledCatalog", None, False, False, None),
    ("template_formatter", "_EmbeddedFormatPlan", None, False, False, None),
]


def find_class(submodule, name):
    if submodule is not None:
        return getattr(getattr(_native, submodule), name)
    base, variant = name.split("_", 1)
    return getattr(getattr(_native.template_parser, base), variant)


@pytest.mark.parametrize("submodule,name,text_signature,instantiable,subclassable,base", CLASSES)
def test_class_objects(submodule, name, text_signature, instantiable, subclassable, base):
    cls = find_class(submodule, name)
    assert cls.__name__ == name
    assert cls.__qualname__ == name
    assert cls.__module__ == "builtins"
    assert cls.__text_signature__ == text_signature
    expected_base = object if base is None else getattr(_native.template_parser, base)
    assert cls.__bases__ == (expected_base,)
    if subclassable:
        type("Sub", (cls,), {})
    else:
        with pytest.raises(TypeError):
            type("Sub", (cls,), {})
    if not instantiable:
        with pytest.raises(TypeError):
            cls()


CLASS_DOCS = [
    ("template_parser", "Token",
     "Represents a section in the template string.\n\nThe section may represent anything from "
     "variable references, Python expressions,\nentire components or tags, plain text, or even "
     "comments."),
    ("template_parser", "Expr", "Represents a template expression `{{ ... }}`"),
    ("template_parser", "HtmlEndTag", "Represents an HTML end tag"),
    ("template_parser", "TemplateElement", "Represents a single element in a template"),
    (None, "TemplateElement_Expr", ""),
    (None, "Node_WithBody", ""),
    ("i18n", "CatalogCompiler", "Stateful parser cache for one complete project catalog graph."),
    ("i18n", "CompiledCatalog", "Immutable checked project catalog and runtime."),
    ("i18n", "TextCatalog", "A checked expression-free source unit kept for compatibility."),
    ("template_formatter", "_EmbeddedFormatPlan",
     "Opaque source-bound handle used to finish an embedded-formatting pass."),
]


@pytest.mark.parametrize("submodule,name,doc", CLASS_DOCS)
def test_class_docstrings(submodule, name, doc):
    assert find_class(submodule, name).__doc__ == doc


def test_parse_diagnostic_docstring_opens_with_the_fixed_paragraphs():
    doc = _native.template_parser.ParseDiagnostic.__doc__
    assert doc.startswith(
        "Machine-readable details for one template parse failure.\n\n"
        "Indices are half-open UTF-8 byte offsets in the complete template source.\n")
    assert _native.template_parser.TagRules.__doc__.startswith(
        "Attribute validation rules for special tags\n\n"
        "Used to define custom attribute validation rules for user-defined tags.\n\n# Examples\n")


def test_variant_classes_hang_off_their_bases():
    tp = _native.template_parser
    for base, variants in [(tp.TemplateElement, ["Node", "Expr", "Text"]),
                           (tp.Node, ["WithBody", "SelfClosing"])]:
        for variant in variants:
            cls = getattr(base, variant)
            assert cls.__name__ == f"{base.__name__}_{variant}"
            assert issubclass(cls, base)
    assert tp.TemplateElement.Expr.__match_args__ == ("_0",)
    assert tp.Node.WithBody.__match_args__ == (
        "start_tag", "end_tag", "body", "used_variables", "introduced_variables", "comments",
        "contains_fills")
    assert tp.Node.SelfClosing.__match_args__ == (
        "start_tag", "used_variables", "introduced_variables", "comments", "contains_fills")


def test_class_members_in_order():
    i18n = _native.i18n
    names = [n for n in vars(i18n.CompiledCatalog) if not n.startswith("__")]
    assert names == [
        "artifact_json", "browser_artifact_json", "browser_parser_artifact_json", "format",
        "resolve_json", "resolve_rich_json", "format_number", "parse_number_json",
        "format_percent", "parse_percent_json", "format_currency", "format_date",
        "parse_date_json", "parse_date_segments_json", "format_time", "parse_time_json",
        "parse_time_segments_json", "format_datetime", "parse_datetime_json",
        "parse_datetime_segments_json", "format_relative_time", "format_list", "format_unit",
        "schema_version", "revision", "formats_revision",
    ]
    assert i18n.CompiledCatalog.format.__text_signature__ == (
        '($self, locale, message_id, args_json="{}", attribute=None)')
    assert i18n.CompiledCatalog.format_datetime.__text_signature__ == (
        "($self, locale, profile, year, month, day, hour, minute, second, nanosecond, "
        "time_zone, offset_seconds, epoch_seconds)")
    compiler_methods = [n for n in vars(i18n.CatalogCompiler) if not n.startswith("__")]
    assert compiler_methods == ["compile", "compile_link_unit", "analyze_source", "clear"]
    assert i18n.CatalogCompiler.analyze_source.__text_signature__ == "($self, path, source)"
    catalog_members = [n for n in vars(i18n.TextCatalog) if not n.startswith("__")]
    assert catalog_members == ["entries", "format", "origin"]
    plan = _native.template_formatter._EmbeddedFormatPlan
    assert [n for n in vars(plan) if not n.startswith("__")] == [
        "id", "formatted_source", "requests", "notices"]


def test_catalog_compiler_instances():
    compiler = _native.i18n.CatalogCompiler()
    assert compiler.clear() is None
    assert hash(compiler) == hash(compiler)
    with pytest.raises(AttributeError):
        compiler.anything = 1


EXCEPTIONS = [
    ("i18n", "I18nCompileError", "dravo_core.i18n"),
    ("template_formatter", "TemplateFormatError", "dravo_core.template_formatter"),
]


@pytest.mark.parametrize("submodule,name,module_name", EXCEPTIONS)
def test_exception_classes(submodule, name, module_name):
    cls = getattr(getattr(_native, submodule), name)
    assert cls.__name__ == name
    assert cls.__qualname__ == name
    assert cls.__module__ == module_name
    assert cls.__bases__ == (ValueError,)
    assert cls.__doc__ is None
    error = cls("boom")
    assert error.args == ("boom",)
    assert str(error) == "boom"
    assert not hasattr(error, "code")
    error.code = "x"  # instances take attributes
    with pytest.raises(ValueError):
        raise error
    sub = type("Sub", (cls,), {})
    assert issubclass(sub, ValueError)


def test_constants():
    tp = _native.template_parser
    assert tp.HTML_VOID_ELEMENTS == frozenset(
        ["area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param",
         "source", "track", "wbr"])
    assert tp.RESERVED_TAG_NAMES == frozenset(
        ["d-if", "d-elif", "d-else", "d-for", "d-empty", "d-raw", "d-fill", "d-slot"])
    assert tp.DRAVO_DIRECTIVE_NAMES == frozenset(
        ["d-if", "d-elif", "d-else", "d-for", "d-empty", "d-bind", "#d-key", "#d-ignore",
         "$d-props", "d-$d-props"])
    for constant in (tp.HTML_VOID_ELEMENTS, tp.RESERVED_TAG_NAMES, tp.DRAVO_DIRECTIVE_NAMES):
        assert type(constant) is frozenset
    structural = tp.STRUCTURAL_TAG_ATTRIBUTE_NAMES
    assert isinstance(structural, types.MappingProxyType)
    assert list(structural) == [
        "d-if", "d-elif", "d-else", "d-for", "d-empty", "d-raw", "d-fill", "d-slot"]
    assert structural["d-if"] == structural["d-elif"] == frozenset(["cond"])
    assert structural["d-for"] == frozenset(["each"])
    for empty in ("d-else", "d-empty", "d-raw"):
        assert structural[empty] == frozenset()
    assert structural["d-fill"] == frozenset(["name", "d-name", "data", "fallback", "d-bind"])
    assert structural["d-slot"] == frozenset(
        ["name", "d-name", "required", "d-required", "d-bind", "d-if", "d-elif", "d-else",
         "d-for", "d-empty"])
    assert all(type(v) is frozenset for v in structural.values())
    with pytest.raises(TypeError):
        structural["d-if"] = frozenset()


def test_reimport_gives_the_same_module():
    saved = sys.modules.pop("dravo_core._native")
    try:
        again = importlib.import_module("dravo_core._native")
        assert again is saved
        assert again.template_parser is saved.template_parser
    finally:
        sys.modules["dravo_core._native"] = saved


def run_in_subinterpreter(code):
    """Runs `code` in a sub-interpreter; returns False when that is not possible."""
    try:
        import _testcapi
    except ImportError:
        return False
    _testcapi.run_in_subinterp(code)
    return True


def test_import_from_a_sub_interpreter_fails():
    with tempfile.TemporaryDirectory() as tmp:
        result_path = os.path.join(tmp, "result")
        code = (
            "import sys\n"
            f"sys.path[:0] = {sys.path!r}\n"
            "try:\n"
            "    import dravo_core._native\n"
            "    outcome = 'imported'\n"
            "except ImportError as e:\n"
            "    outcome = 'ImportError: ' + str(e)\n"
            f"open({result_path!r}, 'w').write(outcome)\n"
        )
        if not run_in_subinterpreter(code):
            beyond_setup("no sub-interpreter support in this Python")
        with open(result_path) as f:
            outcome = f.read()
    assert outcome.startswith("ImportError: ")
    assert "sub-interpreters" in outcome
