// Filling a module: every member added is also appended to the module's
// `__all__` list, so `__all__` names the members in the order of addition.
//
// Each submodule file defines one add_<submodule>_members function that adds
// its functions, classes, exception type and constants in their fixed order.
#ifndef DRAVO_BINDING_MODULE_BUILDER_H_
#define DRAVO_BINDING_MODULE_BUILDER_H_

#include "binding/errors.h"

namespace dravo::binding {

// Appends `name` to `module.__all__` (creating the list) and sets the
// attribute. Fails with TypeError when `__all__` exists but is not a list.
Status add_member(PyObject* module, const char* name, Ref value);
// Creates a built-in function bound to `module` from a static definition and
// adds it under its name.
Status add_function(PyObject* module, PyMethodDef* definition);
// Adds a class (or exception class) under its `__name__`.
Status add_class(PyObject* module, PyObject* cls);
inline Status add_class(PyObject* module, PyTypeObject* cls) {
  return add_class(module, reinterpret_cast<PyObject*>(cls));
}

Status add_html_transform_members(PyObject* module);
Status add_i18n_members(PyObject* module);
Status add_safe_eval_members(PyObject* module);
Status add_template_formatter_members(PyObject* module);
Status add_template_parser_members(PyObject* module);

}  // namespace dravo::binding

#endif  // DRAVO_BINDING_MODULE_BUILDER_H_
