/*
 * Adds members to a Python module while keeping its `__all__` list in step. add_function and
 * add_class each derive a name and an object and hand both to add_member. add_member gets or
 * creates `__all__` through all_list, appends the name, then sets the attribute.
 */
#include "binding/module_builder.h"

#include "binding/binder.h"
#include "common/panic.h"

namespace dravo::binding {
namespace {

// The module's `__all__` list (new reference), created when missing.
PyResult<Ref> all_list(PyObject* module) {
  Ref all = Ref::steal(PyObject_GetAttrString(module, "__all__"));
  if (all) {
    if (!PyList_Check(all.get())) {
      return fail(lazy_type_error("'" + type_name_of(all.get()) +
                                  "' object cannot be cast as 'list'"));
    }
    return all;
  }
  // Only a missing `__all__` counts as absent; any other error raised by the lookup is returned
  // unchanged.
  if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return fetch_error();
  PyErr_Clear();
  // The new list is stored on the module at once, so later calls find and extend this same list.
  all = Ref::steal(PyList_New(0));
  if (!all) return fetch_error();
  DRAVO_TRY(checked_status(PyObject_SetAttrString(module, "__all__", all.get())));
  return all;
}

}  // namespace

Status add_member(PyObject* module, const char* name, Ref value) {
  // A null value means the call that made it failed with an error set, so callers can pass a
  // creation result straight in.
  if (!value) return fetch_error();
  DRAVO_ASSIGN_OR_RETURN(Ref all, all_list(module));
  Ref name_object = Ref::steal(PyUnicode_FromString(name));
  if (!name_object) return fetch_error();
  if (PyList_Append(all.get(), name_object.get()) < 0) {
    PyErr_Clear();
    panic("could not append __name__ to __all__");
  }
  return checked_status(PyObject_SetAttr(module, name_object.get(), value.get()));
}

Status add_function(PyObject* module, PyMethodDef* definition) {
  // The module's name becomes the function's `__module__`. The definition must outlive the
  // function, which keeps only a pointer to it.
  DRAVO_ASSIGN_OR_RETURN(Ref module_name, checked(PyModule_GetNameObject(module)));
  DRAVO_ASSIGN_OR_RETURN(Ref function,
                         checked(PyCFunction_NewEx(definition, module, module_name.get())));
  return add_member(module, definition->ml_name, std::move(function));
}

Status add_class(PyObject* module, PyObject* cls) {
  DRAVO_ASSIGN_OR_RETURN(Ref name, checked(PyObject_GetAttrString(cls, "__name__")));
  DRAVO_ASSIGN_OR_RETURN(std::string_view text, to_str_view(name.get()));
  // Copying into a std::string supplies the terminating null that a string_view need not have.
  return add_member(module, std::string(text).c_str(), Ref::borrow(cls));
}

}  // namespace dravo::binding
