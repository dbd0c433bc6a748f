// Python class objects built from PyType_Spec tables, once per process.
//
// A class holds one native record by value (Instance<Record>) and nothing
// else: no instance dict, no weak references, no cyclic GC. To define one:
//
//   struct TokenRecord { ... };
//   PyType_Slot token_slots[] = {
//       {Py_tp_new, reinterpret_cast<void*>(&new_entry<kTokenNew, token_new>)},
//       {Py_tp_getset, token_getset},
//       {0, nullptr}};
//   const ClassSpec kToken = {
//       .name = "Token",
//       .doc = "Token(content, start_index, end_index, line_col)\n--\n\nRepresents ...",
//       .basicsize = sizeof(Instance<TokenRecord>),
//       .dealloc = &dealloc_instance<TokenRecord>,
//       .slots = token_slots,
//       .has_constructor = true,
//   };
//   ClassCell token_cell;
//   PyTypeObject* token_type_object() { return token_cell.get(kToken); }
//
// and then wrap(token_type_object(), record) makes an instance and
// borrow<TokenRecord>(object, token_type_object(), "Token") reads one back.
//
// The class's type name is "builtins.<name>", so `__module__` is "builtins".
// A docstring that starts with "<name>(params)\n--\n\n" gives the class its
// `__text_signature__`. Classes without a constructor get
// Py_TPFLAGS_DISALLOW_INSTANTIATION; `subclassable` adds Py_TPFLAGS_BASETYPE;
// `fixed` adds Py_TPFLAGS_IMMUTABLETYPE.
#ifndef DRAVO_BINDING_CLASS_OBJECT_H_
#define DRAVO_BINDING_CLASS_OBJECT_H_

#include <memory>
#include <new>
#include <utility>

#include "binding/binder.h"
#include "binding/errors.h"
#include "binding/once_cell.h"

namespace dravo::binding {

struct ClassSpec {
  const char* name = nullptr;
  // Full docstring; null for none.
  const char* doc = nullptr;
  Py_ssize_t basicsize = sizeof(PyObject);
  destructor dealloc = nullptr;
  // Class-specific slots (tp_new, tp_methods, tp_getset, tp_repr,
  // tp_richcompare, ...), ending with {0, nullptr}. May be null.
  PyType_Slot* slots = nullptr;
  // Base class getter; null for `object`.
  PyTypeObject* (*base)() = nullptr;
  bool has_constructor = false;
  bool subclassable = false;
  // The host lets `obj.__class__ = other` move an object between classes of
  // one layout, such as the variant classes of a union, whose accessors
  // would then read a variant the record does not hold. A class marked
  // fixed refuses that assignment (TypeError), and its own attributes can
  // no longer be set or deleted once its class attributes are in place.
  bool fixed = false;
  // Sets class attributes once the class is stored in its cell (so computing
  // a value that needs the class itself finds it). May be null.
  Status (*init_class_attributes)(PyTypeObject* cls) = nullptr;
};

// The cell of one class. get() creates the class on first use; a refusal of
// the host is an internal failure ("failed to create type object for `{}`").
class ClassCell {
 public:
  constexpr ClassCell() = default;
  PyTypeObject* get(const ClassSpec& spec);

 private:
  OnceCell cell_;
};

// Sets one class attribute inside ClassSpec::init_class_attributes.
Status set_class_attribute(PyTypeObject* cls, const char* name, PyResult<Ref> value);

template <class Record>
struct Instance {
  PyObject_HEAD
  Record record;
};

template <class Record>
Record& record_of(PyObject* object) {
  return reinterpret_cast<Instance<Record>*>(object)->record;
}

// tp_dealloc for Instance<Record>: releases the record, frees the memory with
// the object's class's free function, then drops the reference to the class.
template <class Record>
void dealloc_instance(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  std::destroy_at(&record_of<Record>(self));
  type->tp_free(self);
  Py_DECREF(type);
}

// Allocates an instance of `type` and moves `record` into it.
template <class Record>
PyResult<Ref> wrap(PyTypeObject* type, Record record) {
  allocfunc alloc = type->tp_alloc ? type->tp_alloc : PyType_GenericAlloc;
  PyObject* object = alloc(type, 0);
  if (!object) return fetch_error();
  new (&record_of<Record>(object)) Record(std::move(record));
  return Ref::steal(object);
}

// As wrap, constructing the record in place (for records that cannot move,
// such as one holding a mutex).
template <class Record, class... Args>
PyResult<Ref> wrap_new(PyTypeObject* type, Args&&... args) {
  allocfunc alloc = type->tp_alloc ? type->tp_alloc : PyType_GenericAlloc;
  PyObject* object = alloc(type, 0);
  if (!object) return fetch_error();
  new (&record_of<Record>(object)) Record(std::forward<Args>(args)...);
  return Ref::steal(object);
}

// Read access to the record of an instance of `type` (or of a subclass);
// anything else fails with TypeError "'{}' object cannot be cast as '{}'".
template <class Record>
PyResult<const Record*> borrow(PyObject* object, PyTypeObject* type, const char* class_name) {
  if (!PyObject_TypeCheck(object, type)) return fail(cast_error(object, class_name));
  return &record_of<Record>(object);
}

// As borrow, with write access. Records never change once built; only a
// record that guards its own mutable state (a cache behind its own mutex)
// may be borrowed this way.
template <class Record>
PyResult<Record*> borrow_mutable(PyObject* object, PyTypeObject* type, const char* class_name) {
  if (!PyObject_TypeCheck(object, type)) return fail(cast_error(object, class_name));
  return &record_of<Record>(object);
}

}  // namespace dravo::binding

#endif  // DRAVO_BINDING_CLASS_OBJECT_H_
