// The `template_parser` submodule: parsing, compiling, the browser source
// analyses, the syntax tree classes and the template constants.
#include "binding/binder.h"
#include "binding/browser_results.h"
#include "binding/class_object.h"
#include "binding/class_objects.h"
#include "binding/module_builder.h"
#include "binding/stack_room.h"
#include "binding/syntax_tree_classes.h"
#include "common/template_tables.h"
#include "template/browser_component.h"
#include "template/browser_source.h"
#include "template/compiler_languages.h"
#include "template/parser.h"

namespace dravo::binding {
namespace {

// --- functions ---------------------------------------------------------------

// user_rules: None, or a dict (or subclass) from str to TagRules, copied.
PyResult<std::shared_ptr<const template_parser::TagRulesMap>> to_user_rules(PyObject* value) {
  // None yields a null map, which parse_template passes on as no user rules. Only dicts pass the
  // check, subclasses included; on the first bad key or value the partly filled map is dropped and
  // that error is returned.
  if (value == Py_None) return nullptr;
  if (!PyDict_Check(value)) return fail(cast_error(value, "dict"));
  auto rules = std::make_shared<template_parser::TagRulesMap>();
  PyObject *key = nullptr, *record = nullptr;
  Py_ssize_t pos = 0;
  // PyDict_Next walks the entries in the dict's own order; each key must be a str and each value
  // an instance of the TagRules type.
  while (PyDict_Next(value, &pos, &key, &record)) {
    DRAVO_ASSIGN_OR_RETURN(std::string_view name, to_str_view(key));
    DRAVO_TRY(downcast(record, tag_rules_type_object(), "TagRules"));
    // Each record is copied into the C++ map, so later changes to the Python TagRules objects do
    // not reach the parse.
    DRAVO_ASSIGN_OR_RETURN(syntax_tree::TagRules copy, copy_tag_rules_record(record));
    rules->insert_or_assign(std::string(name), std::move(copy));
  }
  // The map is handed out as pointer to const, so the parser receives the rules read-only.
  return std::shared_ptr<const template_parser::TagRulesMap>(std::move(rules));
}

// SyntaxError for a located failure, ValueError for one without position;
// either carries the diagnostic as `diagnostic`.
PythonError raise_parse_error(const template_parser::TemplateParseError& error) {
  // The diagnostic is built first because its message is also the exception's text.
  syntax_tree::ParseDiagnostic diagnostic = template_parser::parse_diagnostic_from_error(error);
  // Grammar errors become SyntaxError and every other parse failure ValueError.
  PythonError exception = error.is_grammar_error() ? lazy_syntax_error(diagnostic.message)
                                                   : lazy_value_error(diagnostic.message);
  // The exception object is created now so the diagnostic can be attached to it as an attribute
  // before it is raised.
  PyObject* instance = exception.materialise();
  auto wrapped = wrap_parse_diagnostic(std::move(diagnostic));
  // If wrapping or attaching the diagnostic fails, that error is returned in place of the parse
  // error.
  if (!wrapped) return std::move(wrapped).error();
  if (Status set = set_diagnostic_attr(instance, std::move(*wrapped)); !set) {
    return std::move(set).error();
  }
  return exception;
}

// Each signature names the parameters in order. The count matches the leading ones the function
// reads with get; the rest are read with get_or and take a default.
constexpr auto kParseTemplate =
    signature("parse_template()", 1, "input", "lang", "user_rules");
constexpr auto kCompileTemplate = signature("compile_template()", 1, "template", "lang");
constexpr auto kAnalyzeBrowserSource =
    signature("analyze_browser_source()", 2, "input", "mode");
constexpr auto kAnalyzeComponentScopeWrites =
    signature("analyze_component_scope_writes()", 1, "input");
constexpr auto kAnalyzeComponentSource = signature("analyze_component_source()", 1, "input");

// Returns a Template object wrapping the parsed tree.
PyResult<Ref> parse_template(PyObject* /*module*/, const BoundArgs<3>& args) {
  DRAVO_ASSIGN_OR_RETURN(std::string_view input, args.get(0, to_str_view));
  DRAVO_ASSIGN_OR_RETURN(std::optional<std::string_view> lang,
                         args.get_or(1, to_optional_str_view, std::nullopt));
  DRAVO_ASSIGN_OR_RETURN(auto rules, args.get_or(2, to_user_rules, nullptr));
  // The language name is resolved before parsing, so an unknown lang raises ValueError even for
  // input that would not parse.
  auto language = template_parser::parse_language_name(lang);
  if (!language) return fail(lazy_value_error(std::move(language).error()));
  // The parse runs inside with_stack_room, with room sized by the input length. The outer result
  // fails if that room cannot be had; the inner result carries the parse error.
  DRAVO_ASSIGN_OR_RETURN(auto tree, with_stack_room(kParserStack, input.size(), [&] {
                           return template_parser::parse_template(input, *language, std::move(rules));
                         }));
  // A grammar error surfaces here as SyntaxError, with the diagnostic attached by
  // raise_parse_error.
  if (!tree) return fail(raise_parse_error(tree.error()));
  return wrap_template(std::move(*tree));
}
// The compile reads the tree in place, shared with its object: the hold
// keeps the tree whatever Python code runs meanwhile. The language is
// checked before anything is compiled.
PyResult<Ref> compile_template(PyObject* /*module*/, const BoundArgs<2>& args) {
  using namespace template_compiler;
  // borrow_template_record yields shared ownership of the tree held by the Template object.
  DRAVO_ASSIGN_OR_RETURN(std::shared_ptr<const syntax_tree::Template> tree,
                         args.get(0, borrow_template_record));
  DRAVO_ASSIGN_OR_RETURN(std::optional<std::string_view> lang,
                         args.get_or(1, to_optional_str_view, std::nullopt));
  auto language = template_parser::parse_language_name(lang);
  if (!language) return fail(lazy_value_error(std::move(language).error()));
  // The compiler gets a fixed allowance, kWholeNeed, rather than room sized by the input; the
  // outer result fails only if that room cannot be had.
  DRAVO_ASSIGN_OR_RETURN(CompileResult<std::string> source,
                         with_stack_room(kCompilerStack, kWholeNeed,
                                         [&] { return compile_python_source(*tree); }));
  // Compile errors of kind Syntax raise SyntaxError and all others ValueError, each with "Compile
  // error: " before the message.
  if (!source) {
    std::string message = "Compile error: " + source.error().message;
    return fail(source.error().kind == CompileError::Kind::Syntax
                    ? lazy_syntax_error(std::move(message))
                    : lazy_value_error(std::move(message)));
  }
  // A language that cannot generate fails only after a clean compile.
  if (std::optional<std::string_view> failure =
          template_parser::create_expression_language(*language)->code_generation_failure()) {
    return fail(lazy_value_error("Compile error: " + std::string(*failure)));
  }
  // The returned text is always the output of compile_python_source; lang only decides, through
  // code_generation_failure, whether a clean compile becomes an error.
  return py_str(*source);
}
// --- browser analyses --------------------------------------------------------

// (start, end)
PyResult<Ref> py_byte_range(const browser::ByteRange& range) {
  DRAVO_ASSIGN_OR_RETURN(Ref start, py_uint(range.start));
  DRAVO_ASSIGN_OR_RETURN(Ref end, py_uint(range.end));
  return py_tuple_of(std::move(start), std::move(end));
}

// (key, name, start, end, [(start, end), ...])
PyResult<Ref> py_initializer_binding(const browser::InitializerBinding& item) {
  // Key and name are converted with py_js_text; each reference range becomes a (start, end) tuple
  // through py_byte_range.
  DRAVO_ASSIGN_OR_RETURN(Ref key, py_js_text(item.key));
  DRAVO_ASSIGN_OR_RETURN(Ref name, py_js_text(item.name));
  DRAVO_ASSIGN_OR_RETURN(Ref start, py_uint(item.start));
  DRAVO_ASSIGN_OR_RETURN(Ref end, py_uint(item.end));
  DRAVO_ASSIGN_OR_RETURN(Ref references, py_list(item.references, py_byte_range));
  return py_tuple_of(std::move(key), std::move(name), std::move(start), std::move(end),
                     std::move(references));
}

// (key, key_start, key_end, value_start, value_end)
PyResult<Ref> py_scope_write(const browser::ScopeWrite& item) {
  DRAVO_ASSIGN_OR_RETURN(Ref key, py_js_text(item.key));
  DRAVO_ASSIGN_OR_RETURN(Ref key_start, py_uint(item.key_range.start));
  DRAVO_ASSIGN_OR_RETURN(Ref key_end, py_uint(item.key_range.end));
  DRAVO_ASSIGN_OR_RETURN(Ref value_start, py_uint(item.value.start));
  DRAVO_ASSIGN_OR_RETURN(Ref value_end, py_uint(item.value.end));
  return py_tuple_of(std::move(key), std::move(key_start), std::move(key_end),
                     std::move(value_start), std::move(value_end));
}

// Shared by analyze_component_source and analyze_component_scope_writes: the script analysis runs
// with stack room sized by the input length.
PyResult<browser::ComponentSourceFacts> analyze_component_on_room(std::string_view input) {
  return with_stack_room(kParserStack, input.size(),
                         [&] { return browser::analyze_component_script(input); });
}

PyResult<Ref> analyze_browser_source(PyObject* /*module*/, const BoundArgs<2>& args) {
  DRAVO_ASSIGN_OR_RETURN(std::string_view input, args.get(0, to_str_view));
  DRAVO_ASSIGN_OR_RETURN(std::string_view mode_text, args.get(1, to_str_view));
  // The mode text is checked first, so an unknown mode raises ValueError before any parsing.
  auto mode = browser::parse_browser_mode(mode_text);
  if (!mode) return fail(lazy_value_error(std::move(mode).error()));
  // When the current stack already has room for this input, the analysis and its conversion run
  // directly in one call. Otherwise only the analysis runs inside with_stack_room, and its result
  // is converted here after that room is left.
  if (has_stack_room(kParserStack, input.size())) return py_analyze_browser_source(input, *mode);
  DRAVO_ASSIGN_OR_RETURN(browser::BrowserSourceAnalysis analysis,
                         with_stack_room(kParserStack, input.size(), [&] {
                           return browser::analyze_browser_source(input, *mode);
                         }));
  return py_browser_source_analysis(analysis);
}

PyResult<Ref> analyze_component_source(PyObject* /*module*/, const BoundArgs<1>& args) {
  DRAVO_ASSIGN_OR_RETURN(std::string_view input, args.get(0, to_str_view));
  DRAVO_ASSIGN_OR_RETURN(browser::ComponentSourceFacts facts, analyze_component_on_room(input));
  // The result is a four-tuple (ok, free identifiers, initializer bindings, scope writes), each
  // list built from the facts in their order.
  DRAVO_ASSIGN_OR_RETURN(Ref ok, py_bool(facts.ok));
  DRAVO_ASSIGN_OR_RETURN(Ref free_identifiers, py_name_ranges(facts.free_identifiers));
  DRAVO_ASSIGN_OR_RETURN(Ref bindings,
                         py_list(facts.initializer_bindings, py_initializer_binding));
  DRAVO_ASSIGN_OR_RETURN(Ref writes, py_list(facts.scope_writes, py_scope_write));
  return py_tuple_of(std::move(ok), std::move(free_identifiers), std::move(bindings),
                     std::move(writes));
}

PyResult<Ref> analyze_component_scope_writes(PyObject* /*module*/, const BoundArgs<1>& args) {
  DRAVO_ASSIGN_OR_RETURN(std::string_view input, args.get(0, to_str_view));
  // The whole component analysis runs; only its scope writes are returned, as (key, key_start,
  // key_end, value_start, value_end) tuples.
  DRAVO_ASSIGN_OR_RETURN(browser::ComponentSourceFacts facts, analyze_component_on_room(input));
  return py_list(facts.scope_writes, py_scope_write);
}

// Each docstring opens with a signature line, then "--" and a blank line, the form CPython reads
// as the function's text signature.
PyMethodDef parse_template_def = fastcall_method<kParseTemplate, parse_template>(
    "parse_template",
    "parse_template(input, lang=None, user_rules=None)\n"
    "--\n"
    "\n"
    "Parse a Dravo template string into a Template AST.\n"
    "\n"
    "**Args:**\n"
    "\n"
    "- input (str): The template string to parse.\n"
    "- lang (str, optional): Expression language. One of \"python\" (default),\n"
    "  \"js\", \"php\", \"go\", \"rust\".\n"
    "- user_rules (dict[str, TagRules], optional): Custom validation rules\n"
    "  keyed by tag name.\n"
    "\n"
    "**Returns:**\n"
    "\n"
    "- Template: The parsed AST.\n"
    "\n"
    "**Raises:**\n"
    "\n"
    "- SyntaxError: If the template has invalid syntax.\n"
    "- ValueError: If an unknown language is specified or a semantic error occurs.");

PyMethodDef compile_template_def = fastcall_method<kCompileTemplate, compile_template>(
    "compile_template",
    "compile_template(template, lang=None)\n"
    "--\n"
    "\n"
    "Compile a parsed Template AST into host-language source code.\n"
    "\n"
    "For Python (the default), the output is a `generate_template()` function\n"
    "that returns a list of runtime node objects.\n"
    "\n"
    "**Args:**\n"
    "\n"
    "- template (Template): The parsed AST from `parse_template`.\n"
    "- lang (str, optional): Target language. One of \"python\" (default),\n"
    "  \"js\", \"php\", \"go\", \"rust\".\n"
    "\n"
    "**Returns:**\n"
    "\n"
    "- str: The generated source code.\n"
    "\n"
    "**Raises:**\n"
    "\n"
    "- ValueError: If compilation fails or an unknown language is specified.");

PyMethodDef analyze_browser_source_def =
    fastcall_method<kAnalyzeBrowserSource, analyze_browser_source>(
        "analyze_browser_source",
        "analyze_browser_source(input, mode)\n--\n\n"
        "Parse one Alpine expression/statement and return exact free identifier ranges.");

PyMethodDef analyze_component_scope_writes_def =
    fastcall_method<kAnalyzeComponentScopeWrites, analyze_component_scope_writes>(
        "analyze_component_scope_writes",
        "analyze_component_scope_writes(input)\n--\n\n"
        "Return direct synchronous `$component` scope writes and their source ranges.");

PyMethodDef analyze_component_source_def =
    fastcall_method<kAnalyzeComponentSource, analyze_component_source>(
        "analyze_component_source",
        "analyze_component_source(input)\n--\n\n"
        "Return detached source facts for runtime `$component` initializers.");

// --- constants -----------------------------------------------------------------

PyResult<Ref> frozenset_of(std::span<const std::string_view> names) {
  // A frozenset built from NULL starts empty. PySet_Add may fill a frozenset only while it is new
  // and unshared, which holds because set is returned only after the loop. Repeated names collapse
  // into one element.
  DRAVO_ASSIGN_OR_RETURN(Ref set, checked(PyFrozenSet_New(nullptr)));
  for (std::string_view name : names) {
    DRAVO_ASSIGN_OR_RETURN(Ref item, py_str(name));
    DRAVO_TRY(checked_status(PySet_Add(set.get(), item.get())));
  }
  return set;
}

PyResult<Ref> structural_tag_attribute_names() {
  // Each row of kStructuralTagAttributeNames becomes tag -> frozenset of its attribute names; if a
  // tag appeared twice, its last row would win.
  DRAVO_ASSIGN_OR_RETURN(Ref dict, checked(PyDict_New()));
  for (const StructuralTagAttributes& row : kStructuralTagAttributeNames) {
    DRAVO_ASSIGN_OR_RETURN(Ref names, frozenset_of(row.attributes));
    DRAVO_ASSIGN_OR_RETURN(Ref tag, py_str(row.tag));
    DRAVO_TRY(checked_status(PyDict_SetItem(dict.get(), tag.get(), names.get())));
  }
  // The dict is wrapped in types.MappingProxyType, so Python code gets a read-only view; once this
  // returns, the proxy holds the dict.
  DRAVO_ASSIGN_OR_RETURN(Ref types, checked(PyImport_ImportModule("types")));
  DRAVO_ASSIGN_OR_RETURN(Ref proxy_type,
                         checked(PyObject_GetAttrString(types.get(), "MappingProxyType")));
  return checked(PyObject_CallOneArg(proxy_type.get(), dict.get()));
}

// Takes the value's result, so a constant that failed to build stops registration with its error
// and nothing is added.
Status add_constant(PyObject* module, const char* name, PyResult<Ref> value) {
  if (!value) return std::unexpected(std::move(value).error());
  return add_member(module, name, std::move(*value));
}

}  // namespace

// Registers the functions, then the classes, then the constants. The first failure is returned at
// once, and the members already added stay on the module.
Status add_template_parser_members(PyObject* module) {
  for (PyMethodDef* def : {&parse_template_def, &compile_template_def, &analyze_browser_source_def,
                           &analyze_component_scope_writes_def, &analyze_component_source_def}) {
    DRAVO_TRY(add_function(module, def));
  }
  // Each entry is a getter that returns a type object; it is called here to fetch that type.
  for (PyTypeObject* (*cls)() :
       {parse_diagnostic_type_object, token_type_object, comment_type_object,
        html_attr_kind_type_object, fill_data_field_type_object, fill_data_pattern_type_object,
        html_attr_type_object, html_start_tag_type_object, html_end_tag_type_object,
        expr_type_object, text_type_object, node_type_object, template_element_type_object,
        static_named_slot_type_object, template_type_object, tag_rules_type_object}) {
    DRAVO_TRY(add_class(module, cls()));
  }
  DRAVO_TRY(add_constant(module, "HTML_VOID_ELEMENTS", frozenset_of(kHtmlVoidElements)));
  DRAVO_TRY(add_constant(module, "RESERVED_TAG_NAMES", frozenset_of(kReservedTagNames)));
  DRAVO_TRY(add_constant(module, "DRAVO_DIRECTIVE_NAMES", frozenset_of(kDravoDirectiveNames)));
  // STRUCTURAL_TAG_ATTRIBUTE_NAMES is a read-only mapping from tag to frozenset, unlike the three
  // plain frozensets above.
  return add_constant(module, "STRUCTURAL_TAG_ATTRIBUTE_NAMES", structural_tag_attribute_names());
}

}  // namespace dravo::binding
