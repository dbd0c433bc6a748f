// The `template_formatter` submodule: template formatting and the two-phase
// embedded-format protocol.
#include "binding/binder.h"
#include "binding/class_object.h"
#include "binding/class_objects.h"
#include "binding/module_builder.h"
#include "binding/stack_room.h"
#include "binding/syntax_tree_classes.h"
#include "formatter/embedded_finish.h"
#include "formatter/embedded_plan.h"
#include "formatter/verification.h"

namespace dravo::binding {
namespace {

using formatter::EmbeddedFormatNotice;
using formatter::EmbeddedFormatPlan;
using formatter::EmbeddedFormatRequest;
using formatter::FormatError;

// The identity of the built-in Python expression formatter.
constexpr std::string_view kPythonExpressionProvider = "dravo-pyfmt@1.0.0+rev1";

// Reads the plan inside an `_EmbeddedFormatPlan` object through a pointer, not a copy, so callers
// use it only while `object` is alive; any other class fails with a cast error naming
// `_EmbeddedFormatPlan`.
PyResult<const EmbeddedFormatPlan*> borrow_embedded_format_plan(PyObject* object) {
  return borrow<EmbeddedFormatPlan>(object, embedded_format_plan_type_object(),
                                    "_EmbeddedFormatPlan");
}

// --- raisers -----------------------------------------------------------------

PyResult<Ref> py_range(const std::optional<formatter::ByteRange>& range) {
  // An absent range becomes None; otherwise a (start, end) tuple of ints, so {3, 7} gives (3, 7).
  if (!range) return py_none();
  DRAVO_ASSIGN_OR_RETURN(Ref start, py_uint(range->first));
  DRAVO_ASSIGN_OR_RETURN(Ref end, py_uint(range->second));
  return py_tuple_of(std::move(start), std::move(end));
}

// TemplateFormatError with `code`, `message`, `range` and `diagnostic`. When
// an attribute cannot be set, that failure is raised instead.
PythonError raise_template_format_error(FormatError error) {
  // The exception's message is error.message; materialising it gives an instance to set the
  // attributes on.
  PythonError exception = lazy_template_format_error(error.message);
  PyObject* instance = exception.materialise();
  // Kept in a lambda so each DRAVO_TRY returns the first failure from here without leaving the
  // function.
  auto attributes = [&]() -> Status {
    DRAVO_TRY(set_code_attr(instance, formatter::format_error_code(error.kind)));
    DRAVO_TRY(set_str_attr(instance, "message", error.message));
    DRAVO_ASSIGN_OR_RETURN(Ref range, py_range(error.range));
    DRAVO_TRY(set_attr(instance, "range", std::move(range)));
    // `diagnostic` is set to None when absent, so the attribute exists on every error raised here.
    if (!error.diagnostic) return set_none_attr(instance, "diagnostic");
    DRAVO_ASSIGN_OR_RETURN(Ref diagnostic, wrap_parse_diagnostic(std::move(*error.diagnostic)));
    return set_diagnostic_attr(instance, std::move(diagnostic));
  };
  // A failure to set an attribute is returned in place of the TemplateFormatError.
  if (Status set = attributes(); !set) return std::move(set).error();
  return exception;
}

// --- tuples ------------------------------------------------------------------

PyResult<Ref> py_optional_str(const char* text) {
  // A null text becomes None, which is how a notice or request without a language reads.
  if (!text) return py_none();
  return py_str(text);
}

// (code, message, id or None, language or None)
PyResult<Ref> notice_row_to_tuple(const EmbeddedFormatNotice& notice) {
  DRAVO_ASSIGN_OR_RETURN(Ref code, py_str(notice.code));
  DRAVO_ASSIGN_OR_RETURN(Ref message, py_str(notice.message));
  DRAVO_ASSIGN_OR_RETURN(Ref id, notice.id ? py_str(*notice.id) : py_none());
  DRAVO_ASSIGN_OR_RETURN(Ref language,
                         py_optional_str(formatter::embedded_language_text(notice.language)));
  return py_tuple_of(std::move(code), std::move(message), std::move(id), std::move(language));
}

// (id, language, region, body, source, (start, end), indent, newline)
PyResult<Ref> request_row_to_tuple(const EmbeddedFormatRequest& request) {
  // The range is always a tuple here, since both ends are given.
  DRAVO_ASSIGN_OR_RETURN(Ref id, py_str(request.id));
  DRAVO_ASSIGN_OR_RETURN(Ref language,
                         py_optional_str(formatter::embedded_language_text(request.language)));
  DRAVO_ASSIGN_OR_RETURN(Ref region, py_str(formatter::embedded_region_kind_text(request.region)));
  DRAVO_ASSIGN_OR_RETURN(Ref body, py_str(request.body));
  DRAVO_ASSIGN_OR_RETURN(Ref source, py_str(request.source));
  DRAVO_ASSIGN_OR_RETURN(Ref range, py_range(formatter::ByteRange{request.start, request.end}));
  DRAVO_ASSIGN_OR_RETURN(Ref indent, py_uint(request.indent));
  DRAVO_ASSIGN_OR_RETURN(Ref newline, py_str(request.newline));
  return py_tuple_of(std::move(id), std::move(language), std::move(region), std::move(body),
                     std::move(source), std::move(range), std::move(indent), std::move(newline));
}

// One reply: a tuple of (str, str, str, str|None, str|None, str|None).
PyResult<formatter::EmbeddedResultFields> to_result_fields(PyObject* item) {
  // A non-tuple fails with a cast error and a wrong length with ValueError, e.g. five items gives
  // "expected tuple of length 6, but got tuple of length 5".
  if (!PyTuple_Check(item)) return fail(cast_error(item, "PyTuple"));
  const Py_ssize_t length = PyTuple_GET_SIZE(item);
  if (length != 6) {
    return fail(lazy_value_error("expected tuple of length 6, but got tuple of length " +
                                 std::to_string(length)));
  }
  formatter::EmbeddedResultFields fields;
  // The first three items must be strings; the last three may be None, and the first item that
  // fails to convert ends the call with its error.
  DRAVO_ASSIGN_OR_RETURN(fields.status, to_string(PyTuple_GET_ITEM(item, 0)));
  DRAVO_ASSIGN_OR_RETURN(fields.plan, to_string(PyTuple_GET_ITEM(item, 1)));
  DRAVO_ASSIGN_OR_RETURN(fields.id, to_string(PyTuple_GET_ITEM(item, 2)));
  DRAVO_ASSIGN_OR_RETURN(fields.text, to_optional_string(PyTuple_GET_ITEM(item, 3)));
  DRAVO_ASSIGN_OR_RETURN(fields.provider, to_optional_string(PyTuple_GET_ITEM(item, 4)));
  DRAVO_ASSIGN_OR_RETURN(fields.message, to_optional_string(PyTuple_GET_ITEM(item, 5)));
  return fields;
}

// --- functions ---------------------------------------------------------------

constexpr auto kFormatTemplate = signature("format_template()", 1, "source");

// The outer result fails when stack room cannot be had for a source of this size; the inner one
// holds the formatter's own refusal.
PyResult<Ref> format_template(PyObject* /*module*/, const BoundArgs<1>& args) {
  DRAVO_ASSIGN_OR_RETURN(std::string_view source, args.get(0, to_str_view));
  DRAVO_ASSIGN_OR_RETURN(auto formatted, with_stack_room(kFormatterStack, source.size(), [&] {
                           return formatter::format_and_verify(source);
                         }));
  // A refusal is raised as TemplateFormatError with its code, range and diagnostic.
  if (!formatted) return fail(raise_template_format_error(std::move(formatted).error()));
  return py_str(*formatted);
}

PyResult<Ref> python_expression_provider(PyObject* /*module*/) {
  return py_str(kPythonExpressionProvider);
}

constexpr auto kPrepareEmbeddedFormat = signature("prepare_embedded_format()", 1, "source");

// The plan is moved into a new `_EmbeddedFormatPlan` object, which is the handle
// finish_embedded_format takes back.
PyResult<Ref> prepare_embedded_format(PyObject* /*module*/, const BoundArgs<1>& args) {
  DRAVO_ASSIGN_OR_RETURN(std::string_view source, args.get(0, to_str_view));
  DRAVO_ASSIGN_OR_RETURN(auto plan, with_stack_room(kFormatterStack, source.size(), [&] {
                           return formatter::prepare_embedded_plan(source);
                         }));
  if (!plan) return fail(raise_template_format_error(std::move(plan).error()));
  return wrap(embedded_format_plan_type_object(), std::move(*plan));
}

constexpr auto kFinishEmbeddedFormat =
    signature("finish_embedded_format()", 2, "plan", "results");

PyResult<Ref> finish_embedded_format(PyObject* /*module*/, const BoundArgs<2>& args) {
  // Each item of `results` is converted with to_result_fields; the first bad reply fails the call
  // before any finishing is done.
  DRAVO_ASSIGN_OR_RETURN(const EmbeddedFormatPlan* plan, args.get(0, borrow_embedded_format_plan));
  DRAVO_ASSIGN_OR_RETURN(std::vector<formatter::EmbeddedResultFields> results,
                         args.get(1, [](PyObject* results) {
                           return to_vector(results, to_result_fields);
                         }));
  // The finish checks the composed text, which is no longer than the plan's
  // text and the replies together.
  size_t composed_bytes = plan->formatted_source.size();
  // For example, a 100-byte plan text with replies of 20 bytes and None asks for room for 120
  // bytes.
  for (const formatter::EmbeddedResultFields& result : results) {
    composed_bytes += result.text ? result.text->size() : 0;
  }
  DRAVO_ASSIGN_OR_RETURN(auto finished, with_stack_room(kFormatterStack, composed_bytes, [&] {
                           return formatter::finish_embedded_plan(*plan, results);
                         }));
  if (!finished) return fail(raise_template_format_error(std::move(finished).error()));
  // The result is (text, notices, providers), with notices as the same 4-tuples the plan gives.
  DRAVO_ASSIGN_OR_RETURN(Ref text, py_str(finished->text));
  DRAVO_ASSIGN_OR_RETURN(Ref notices, py_list(finished->notices, notice_row_to_tuple));
  DRAVO_ASSIGN_OR_RETURN(Ref providers,
                         py_list(finished->providers, [](const std::string& p) { return py_str(p); }));
  return py_tuple_of(std::move(text), std::move(notices), std::move(providers));
}

// The docstring opens with "name(args)\n--\n\n", the form CPython reads as the function's text
// signature.
PyMethodDef format_template_def = fastcall_method<kFormatTemplate, format_template>(
    "format_template",
    "format_template(source)\n--\n\n"
    "Format authored Dravo template text without app discovery or global state.\n"
    "\n"
    "Raises `TemplateFormatError` with a stable `code`, optional UTF-8 byte\n"
    "`range`, and optional parser `diagnostic` when the formatter refuses the\n"
    "input.");
PyMethodDef python_expression_provider_def = noargs_method<python_expression_provider>(
    "python_expression_provider",
    "python_expression_provider()\n--\n\n"
    "Return the pinned identity of the built-in Python expression formatter.");
PyMethodDef prepare_embedded_format_def =
    fastcall_method<kPrepareEmbeddedFormat, prepare_embedded_format>(
        "prepare_embedded_format",
        "prepare_embedded_format(source)\n--\n\n"
        "Prepare structural Dravo output and discover safe embedded provider regions.");
PyMethodDef finish_embedded_format_def =
    fastcall_method<kFinishEmbeddedFormat, finish_embedded_format>(
        "finish_embedded_format",
        "finish_embedded_format(plan, results)\n--\n\n"
        "Validate provider replies and atomically compose the prepared plan.");

// --- _EmbeddedFormatPlan -----------------------------------------------------

PyResult<Ref> plan_id(PyObject* self) {
  // Each read of a getter builds new Python values from the plan; the plan itself is never
  // changed.
  DRAVO_ASSIGN_OR_RETURN(const EmbeddedFormatPlan* plan, borrow_embedded_format_plan(self));
  return py_str(plan->id);
}

PyResult<Ref> plan_formatted_source(PyObject* self) {
  DRAVO_ASSIGN_OR_RETURN(const EmbeddedFormatPlan* plan, borrow_embedded_format_plan(self));
  return py_str(plan->formatted_source);
}

PyResult<Ref> plan_requests(PyObject* self) {
  DRAVO_ASSIGN_OR_RETURN(const EmbeddedFormatPlan* plan, borrow_embedded_format_plan(self));
  // The request list and its tuples are rebuilt on every read.
  return py_list(plan->requests, request_row_to_tuple);
}

PyResult<Ref> plan_notices(PyObject* self) {
  DRAVO_ASSIGN_OR_RETURN(const EmbeddedFormatPlan* plan, borrow_embedded_format_plan(self));
  return py_list(plan->notices, notice_row_to_tuple);
}

// CPython needs the all-null entry to mark the end of the table.
PyGetSetDef plan_getset[] = {
    getter<plan_id>("id"),
    getter<plan_formatted_source>("formatted_source"),
    getter<plan_requests>("requests"),
    getter<plan_notices>("notices"),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// The {0, nullptr} entry ends the slot list.
PyType_Slot plan_slots[] = {
    {Py_tp_getset, plan_getset},
    {0, nullptr},
};

// The object holds the plan in an Instance, and dealloc_instance destroys it with the object; no
// constructor slot is given here.
const ClassSpec kEmbeddedFormatPlan = {
    .name = "_EmbeddedFormatPlan",
    .doc = "Opaque source-bound handle used to finish an embedded-formatting pass.",
    .basicsize = sizeof(Instance<EmbeddedFormatPlan>),
    .dealloc = &dealloc_instance<EmbeddedFormatPlan>,
    .slots = plan_slots,
};
// Holds the class built from kEmbeddedFormatPlan, for embedded_format_plan_type_object to hand
// out.
ClassCell embedded_format_plan_cell;

}  // namespace

PyTypeObject* embedded_format_plan_type_object() {
  return embedded_format_plan_cell.get(kEmbeddedFormatPlan);
}

// Adds the four functions, then the plan class and TemplateFormatError, stopping at the first step
// that fails.
Status add_template_formatter_members(PyObject* module) {
  DRAVO_TRY(add_function(module, &format_template_def));
  DRAVO_TRY(add_function(module, &python_expression_provider_def));
  DRAVO_TRY(add_function(module, &prepare_embedded_format_def));
  DRAVO_TRY(add_function(module, &finish_embedded_format_def));
  DRAVO_TRY(add_class(module, embedded_format_plan_type_object()));
  return add_class(module, template_format_error_type());
}

}  // namespace dravo::binding
