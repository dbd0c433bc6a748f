/*
 * Creates each published Python class once, from its ClassSpec, and reports any failure while
 * doing so as an unraisable RuntimeError before stopping the process. ClassCell::get runs
 * create_class through its OnceCell, then runs the spec's init_class_attributes on the stored
 * class and only afterwards marks a fixed class immutable. set_class_attribute is the helper those
 * init functions call; it names the failing "Class.attribute" in the error.
 */
#include "binding/class_object.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/panic.h"

namespace dravo::binding {
namespace {

// Doc and dealloc go first, then the spec's own slots up to their {0, nullptr} end, then a fresh
// terminator, since PyType_FromSpec reads the array until a zero slot.
std::vector<PyType_Slot> all_slots(const ClassSpec& spec) {
  std::vector<PyType_Slot> slots;
  if (spec.doc) slots.push_back({Py_tp_doc, const_cast<char*>(spec.doc)});
  if (spec.dealloc) slots.push_back({Py_tp_dealloc, reinterpret_cast<void*>(spec.dealloc)});
  for (PyType_Slot* slot = spec.slots; slot && slot->slot != 0; ++slot) slots.push_back(*slot);
  slots.push_back({0, nullptr});
  return slots;
}

// RuntimeError `message` whose cause is `cause`.
PythonError runtime_error_caused_by(const std::string& message, PythonError cause) {
  // If the RuntimeError cannot be built, that new failure is returned and `cause` is dropped.
  Ref error = Ref::steal(PyObject_CallFunction(PyExc_RuntimeError, "s", message.c_str()));
  if (!error) return PythonError::fetch();
  // PyException_SetCause steals its argument, so a new reference is handed over.
  PyException_SetCause(error.get(), Ref::borrow(cause.materialise()).release());
  return PythonError::from_instance(std::move(error));
}

// Reports a failed class creation as an unraisable error, then stops the call.
[[noreturn]] void fail_class_creation(const ClassSpec& spec, PythonError cause) {
  // restore() makes the wrapped error current: PyErr_WriteUnraisable reports the current error, so
  // it must come first.
  runtime_error_caused_by(std::string("An error occurred while initializing class ") + spec.name,
                          std::move(cause))
      .restore();
  PyErr_WriteUnraisable(nullptr);
  PyErr_Clear();
  panic(std::string("failed to create type object for `") + spec.name + "`");
}

PyObject* create_class(const ClassSpec& spec) {
  // The type name must outlive the class, which lives for the process.
  std::string qualified = std::string("builtins.") + spec.name;
  char* type_name = new char[qualified.size() + 1];
  std::memcpy(type_name, qualified.c_str(), qualified.size() + 1);

  std::vector<PyType_Slot> slots = all_slots(spec);
  unsigned int flags = Py_TPFLAGS_DEFAULT;
  if (spec.subclassable) flags |= Py_TPFLAGS_BASETYPE;
  if (!spec.has_constructor) flags |= Py_TPFLAGS_DISALLOW_INSTANTIATION;
  // The itemsize of 0 keeps instances fixed-size.
  PyType_Spec type_spec = {type_name, static_cast<int>(spec.basicsize), 0, flags, slots.data()};

  Ref bases;
  if (spec.base) {
    bases = Ref::steal(PyTuple_Pack(1, reinterpret_cast<PyObject*>(spec.base())));
    if (!bases) fail_class_creation(spec, PythonError::fetch());
  }
  // A null bases tuple gives no explicit bases here.
  PyObject* cls = PyType_FromSpecWithBases(&type_spec, bases.get());
  if (!cls) fail_class_creation(spec, PythonError::fetch());
  return cls;
}

}  // namespace

// The second callback runs on the stored class, so attribute values computed from the class find
// it in the cell.
PyTypeObject* ClassCell::get(const ClassSpec& spec) {
  PyObject* cls = cell_.get_or_init([&] { return create_class(spec); },
                                    [&](PyObject* created) {
                                      auto* type = reinterpret_cast<PyTypeObject*>(created);
                                      if (spec.init_class_attributes) {
                                        Status status = spec.init_class_attributes(type);
                                        if (!status) {
                                          fail_class_creation(spec, std::move(status).error());
                                        }
                                      }
                                      // Only now: the host refuses to set
                                      // attributes on an immutable class.
                                      if (spec.fixed) type->tp_flags |= Py_TPFLAGS_IMMUTABLETYPE;
                                    });
  return reinterpret_cast<PyTypeObject*>(cls);
}

// A failed `value` is wrapped the same way as a failed setattr.
Status set_class_attribute(PyTypeObject* cls, const char* name, PyResult<Ref> value) {
  Status status = value ? checked_status(PyObject_SetAttrString(reinterpret_cast<PyObject*>(cls),
                                                                name, value->get()))
                        : Status(std::unexpected(std::move(value).error()));
  if (status) return status;
  // "builtins.Token" gives "Token", so the message reads "Token.KIND" for an attribute KIND.
  const char* class_name = std::strrchr(cls->tp_name, '.');
  class_name = class_name ? class_name + 1 : cls->tp_name;
  return fail(runtime_error_caused_by(std::string("An error occurred while initializing `") +
                                          class_name + "." + name + "`",
                                      std::move(status).error()));
}

}  // namespace dravo::binding
