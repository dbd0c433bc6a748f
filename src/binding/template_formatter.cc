// The `template_formatter` submodule: template formatting and the two-phase
// embedded-format protocol.
#include "binding/binder.h"
#include "binding/class_object.h"
#include "binding/class_objects.h"
#include "binding/module_builder.h"

namespace dravo::binding {
namespace {

// The record behind an `_EmbeddedFormatPlan`, bound to the source it was
// prepared from. Filled by prepare_embedded_format.
struct EmbeddedFormatPlanRecord {
  std::string id;
  std::string formatted_source;
};

PyResult<const EmbeddedFormatPlanRecord*> borrow_embedded_format_plan(PyObject* object) {
  return borrow<EmbeddedFormatPlanRecord>(object, embedded_format_plan_type_object(),
                                          "_EmbeddedFormatPlan");
}

// --- functions ---------------------------------------------------------------

constexpr auto kFormatTemplate = signature("format_template()", 1, "source");

PyResult<Ref> format_template(PyObject* /*module*/, const BoundArgs<1>& args) {
  DRAVO_ASSIGN_OR_RETURN(std::string source, args.get(0, to_string));
  (void)source;
  return not_built_yet("format_template");
}

PyResult<Ref> python_expression_provider(PyObject* /*module*/) {
  return not_built_yet("python_expression_provider");
}

constexpr auto kPrepareEmbeddedFormat = signature("prepare_embedded_format()", 1, "source");

PyResult<Ref> prepare_embedded_format(PyObject* /*module*/, const BoundArgs<1>& args) {
  DRAVO_ASSIGN_OR_RETURN(std::string source, args.get(0, to_string));
  (void)source;
  return not_built_yet("prepare_embedded_format");
}

constexpr auto kFinishEmbeddedFormat =
    signature("finish_embedded_format()", 2, "plan", "results");

PyResult<Ref> finish_embedded_format(PyObject* /*module*/, const BoundArgs<2>& args) {
  DRAVO_ASSIGN_OR_RETURN(const EmbeddedFormatPlanRecord* plan,
                         args.get(0, borrow_embedded_format_plan));
  DRAVO_ASSIGN_OR_RETURN(std::vector<Ref> results, args.get(1, [](PyObject* results) {
    return to_vector(results, [](PyObject* item) -> PyResult<Ref> { return Ref::borrow(item); });
  }));
  (void)plan, (void)results;
  return not_built_yet("finish_embedded_format");
}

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
  DRAVO_ASSIGN_OR_RETURN(const EmbeddedFormatPlanRecord* plan, borrow_embedded_format_plan(self));
  return py_str(plan->id);
}

PyResult<Ref> plan_formatted_source(PyObject* self) {
  DRAVO_ASSIGN_OR_RETURN(const EmbeddedFormatPlanRecord* plan, borrow_embedded_format_plan(self));
  return py_str(plan->formatted_source);
}

PyResult<Ref> plan_requests(PyObject* self) {
  DRAVO_TRY(borrow_embedded_format_plan(self));
  return checked(PyList_New(0));
}

PyResult<Ref> plan_notices(PyObject* self) {
  DRAVO_TRY(borrow_embedded_format_plan(self));
  return checked(PyList_New(0));
}

PyGetSetDef plan_getset[] = {
    getter<plan_id>("id"),
    getter<plan_formatted_source>("formatted_source"),
    getter<plan_requests>("requests"),
    getter<plan_notices>("notices"),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyType_Slot plan_slots[] = {
    {Py_tp_getset, plan_getset},
    {0, nullptr},
};

const ClassSpec kEmbeddedFormatPlan = {
    .name = "_EmbeddedFormatPlan",
    .doc = "Opaque source-bound handle used to finish an embedded-formatting pass.",
    .basicsize = sizeof(Instance<EmbeddedFormatPlanRecord>),
    .dealloc = &dealloc_instance<EmbeddedFormatPlanRecord>,
    .slots = plan_slots,
};
ClassCell embedded_format_plan_cell;

}  // namespace

PyTypeObject* embedded_format_plan_type_object() {
  return embedded_format_plan_cell.get(kEmbeddedFormatPlan);
}

Status add_template_formatter_members(PyObject* module) {
  DRAVO_TRY(add_function(module, &format_template_def));
  DRAVO_TRY(add_function(module, &python_expression_provider_def));
  DRAVO_TRY(add_function(module, &prepare_embedded_format_def));
  DRAVO_TRY(add_function(module, &finish_embedded_format_def));
  DRAVO_TRY(add_class(module, embedded_format_plan_type_object()));
  return add_class(module, template_format_error_type());
}

}  // namespace dravo::binding
