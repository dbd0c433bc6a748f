/*
 * Implements the binding layer's argument matching and the conversions between Python objects and
 * native values. The two bind_arguments overloads copy positional arguments into the output slots
 * and place each keyword by name through place_keyword. check_required then reports every required
 * slot that is still empty, using the host's usual TypeError wording. Converters turn one PyObject
 * into a PyResult and report wrong types through cast_error; argument_error can later prefix such
 * a TypeError with the argument's name. The py_* functions go the other way, building new Python
 * objects from native values and returning a pending-error result when creation fails.
 */
#include "binding/binder.h"

#include <algorithm>
#include <limits>

namespace dravo::binding {
namespace {

// Used by the narrowing integer converters when a value fits in 64 bits but not in the target
// type. Values that fail inside the host's own conversion keep the host's OverflowError message
// instead.
constexpr const char* kOutOfRange = "out of range integral type conversion attempted";
// A sequence's len() only sizes the result; never reserve more than this.
constexpr size_t kMaxReserve = 1 << 16;

// A non-str key, or one whose UTF-8 encoding fails, yields "?" so the error message can still be
// built. The encoding error is cleared so it does not stay pending beside the TypeError being
// returned.
std::string utf8_or_placeholder(PyObject* text) {
  Py_ssize_t size = 0;
  const char* data = PyUnicode_Check(text) ? PyUnicode_AsUTF8AndSize(text, &size) : nullptr;
  if (!data) {
    PyErr_Clear();
    return "?";
  }
  return std::string(data, static_cast<size_t>(size));
}

// Joins names in the host's style: one name gives 'a', two give 'a' and 'b', three give 'a', 'b',
// and 'c'. The comma is added only when there are more than two names, before each separator
// including " and ".
std::string quoted_list(std::span<const char* const> names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) {
      if (names.size() > 2) out += ",";
      out += (i + 1 == names.size()) ? " and " : " ";
    }
    out += "'";
    out += names[i];
    out += "'";
  }
  return out;
}

// With required 1, count 2 and 3 given, this produces "f() takes from 1 to 2 positional arguments
// but 3 were given". When required equals count, the range collapses to "takes 2".
PythonError too_many_positional(const char* full_name, size_t required, size_t count,
                                 size_t given) {
  std::string message = full_name;
  if (required == count) {
    message += " takes " + std::to_string(count);
  } else {
    message += " takes from " + std::to_string(required) + " to " + std::to_string(count);
  }
  message += " positional arguments but " + std::to_string(given) +
             (given == 1 ? " was given" : " were given");
  return lazy_type_error(std::move(message));
}

// Places one keyword argument; `out` holds the positional ones already.
Status place_keyword(const char* full_name, std::span<const char* const> names, PyObject* key,
                     PyObject* value, std::span<PyObject*> out) {
  // Names are matched by exact text, in declaration order. A slot that is already filled, by a
  // positional argument or by an earlier keyword, counts as a duplicate.
  std::string key_text = utf8_or_placeholder(key);
  for (size_t i = 0; i < names.size(); ++i) {
    if (key_text != names[i]) continue;
    if (out[i]) {
      return fail(lazy_type_error(std::string(full_name) + " got multiple values for argument '" +
                                  key_text + "'"));
    }
    out[i] = value;
    return {};
  }
  return fail(lazy_type_error(std::string(full_name) + " got an unexpected keyword argument '" +
                              key_text + "'"));
}

// Only the first `required` slots are checked, so later slots may stay null and count as
// defaulted. All missing names are gathered into one error, for example "missing 2 required
// positional arguments: 'a' and 'b'".
Status check_required(const char* full_name, size_t required, std::span<const char* const> names,
                      std::span<PyObject*> out) {
  std::vector<const char*> missing;
  for (size_t i = 0; i < required; ++i) {
    if (!out[i]) missing.push_back(names[i]);
  }
  if (missing.empty()) return {};
  std::string message = std::string(full_name) + " missing " + std::to_string(missing.size()) +
                        " required positional " +
                        (missing.size() == 1 ? "argument" : "arguments") + ": " +
                        quoted_list(missing);
  return fail(lazy_type_error(std::move(message)));
}

}  // namespace

Status bind_arguments(const char* full_name, size_t required, std::span<const char* const> names,
                      PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                      std::span<PyObject*> out) {
  // PyVectorcall_NARGS strips the offset flag bit that callers may set in nargs, leaving only the
  // positional count.
  size_t positional = static_cast<size_t>(PyVectorcall_NARGS(nargs));
  // The surplus check runs before any copying, so `out` is never written past names.size(). `out`
  // must have at least names.size() slots.
  if (positional > names.size()) {
    return fail(too_many_positional(full_name, required, names.size(), positional));
  }
  for (size_t i = 0; i < positional; ++i) out[i] = args[i];
  if (kwnames) {
    Py_ssize_t count = PyTuple_GET_SIZE(kwnames);
    for (Py_ssize_t k = 0; k < count; ++k) {
      // In the vectorcall convention the keyword values follow the positional ones in `args`, in
      // the same order as the names in `kwnames`. The first failing keyword stops binding.
      DRAVO_TRY(place_keyword(full_name, names, PyTuple_GET_ITEM(kwnames, k),
                              args[positional + static_cast<size_t>(k)], out));
    }
  }
  return check_required(full_name, required, names, out);
}

Status bind_arguments(const char* full_name, size_t required, std::span<const char* const> names,
                      PyObject* args, PyObject* kwargs, std::span<PyObject*> out) {
  // A null tuple is treated as no positional arguments.
  size_t positional = args ? static_cast<size_t>(PyTuple_GET_SIZE(args)) : 0;
  if (positional > names.size()) {
    return fail(too_many_positional(full_name, required, names.size(), positional));
  }
  for (size_t i = 0; i < positional; ++i) out[i] = PyTuple_GET_ITEM(args, i);
  if (kwargs) {
    PyObject *key = nullptr, *value = nullptr;
    Py_ssize_t pos = 0;
    // Dict iteration order decides which keyword error is reported when several keywords are
    // wrong.
    while (PyDict_Next(kwargs, &pos, &key, &value)) {
      DRAVO_TRY(place_keyword(full_name, names, key, value, out));
    }
  }
  return check_required(full_name, required, names, out);
}

// A deferred error stays deferred: only its message is rewritten, and only when its type is
// exactly TypeError. A materialised error is compared by exact type, so subclasses pass unchanged.
// An exact TypeError is rebuilt as a new TypeError from its str() with the prefix. Any failure
// while rebuilding returns that new pending error instead.
PythonError argument_error(const char* name, PythonError error) {
  std::string prefix = std::string("argument '") + name + "': ";
  if (error.is_deferred()) {
    if (error.type() != PyExc_TypeError) return error;
    return lazy_type_error(prefix + error.message());
  }
  PyObject* old = error.materialise();
  if (Py_TYPE(old) != reinterpret_cast<PyTypeObject*>(PyExc_TypeError)) return error;
  Ref text = Ref::steal(PyObject_Str(old));
  if (!text) return PythonError::fetch();
  Ref message = Ref::steal(PyUnicode_FromFormat("%s%U", prefix.c_str(), text.get()));
  if (!message) return PythonError::fetch();
  Ref replacement = Ref::steal(PyObject_CallOneArg(PyExc_TypeError, message.get()));
  if (!replacement) return PythonError::fetch();
  // PyException_GetCause returns a new reference, which SetCause takes over. Only the cause is
  // carried to the replacement.
  if (PyObject* cause = PyException_GetCause(old)) {
    PyException_SetCause(replacement.get(), cause);  // steals `cause`
  }
  return PythonError::from_instance(std::move(replacement));
}

std::string type_name_of(PyObject* object) {
  // Uses the qualified name, so a nested class reads as Outer.Inner. Both failure paths clear the
  // error, so this helper leaves nothing pending while a message is being built.
  Ref name = Ref::steal(PyType_GetQualName(Py_TYPE(object)));
  if (!name) {
    PyErr_Clear();
    return "<failed to extract type name>";
  }
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(name.get(), &size);
  if (!data) {
    PyErr_Clear();
    return "<failed to extract type name>";
  }
  return std::string(data, static_cast<size_t>(size));
}

PythonError cast_error(PyObject* object, std::string_view target) {
  return lazy_type_error("'" + type_name_of(object) + "' object cannot be cast as '" +
                         std::string(target) + "'");
}

// Subclasses of str are accepted. The view points into the UTF-8 buffer the object keeps, so it
// lives only as long as the object. An encoding failure, such as a lone surrogate, comes back as
// the pending error.
PyResult<std::string_view> to_str_view(PyObject* object) {
  if (!PyUnicode_Check(object)) return fail(cast_error(object, "str"));
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(object, &size);
  if (!data) return fetch_error();
  return std::string_view(data, static_cast<size_t>(size));
}

PyResult<std::string> to_string(PyObject* object) {
  DRAVO_ASSIGN_OR_RETURN(std::string_view view, to_str_view(object));
  return std::string(view);
}

PyResult<std::optional<std::string_view>> to_optional_str_view(PyObject* object) {
  if (object == Py_None) return std::nullopt;
  return to_str_view(object);
}

PyResult<std::optional<std::string>> to_optional_string(PyObject* object) {
  if (object == Py_None) return std::nullopt;
  return to_string(object);
}

namespace {

// True for numpy's bool scalar types (named `bool_` or `bool`, module numpy).
bool is_numpy_bool(PyObject* object) {
  // Recognises numpy bools by module and type name, without importing numpy. A failed attribute
  // lookup counts as "not a numpy bool" and is cleared. PyType_GetName gives the unqualified name.
  // CompareWithASCIIString returns 0 on equality, so a nonzero result means a different module.
  PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(object));
  Ref module = Ref::steal(PyObject_GetAttrString(type, "__module__"));
  Ref name = Ref::steal(PyType_GetName(Py_TYPE(object)));
  if (!module || !name) {
    PyErr_Clear();
    return false;
  }
  if (!PyUnicode_Check(module.get()) || PyUnicode_CompareWithASCIIString(module.get(), "numpy")) {
    return false;
  }
  return PyUnicode_CompareWithASCIIString(name.get(), "bool_") == 0 ||
         PyUnicode_CompareWithASCIIString(name.get(), "bool") == 0;
}

}  // namespace

// Only the two bool singletons are accepted directly, so the int 1 is refused. Numpy bools are
// read through their truth value, and an error from that call is propagated.
PyResult<bool> to_bool(PyObject* object) {
  if (object == Py_True) return true;
  if (object == Py_False) return false;
  if (is_numpy_bool(object)) {
    int truth = PyObject_IsTrue(object);
    if (truth < 0) return fetch_error();
    return truth == 1;
  }
  return fail(cast_error(object, "bool"));
}

PyResult<char32_t> to_char(PyObject* object) {
  if (!PyUnicode_Check(object)) return fail(cast_error(object, "str"));
  // Length is counted in code points. A single astral character is accepted, while "e" followed by
  // a combining accent (two code points) is refused.
  if (PyUnicode_GetLength(object) != 1) {
    return fail(lazy_value_error("expected a string of length 1"));
  }
  return static_cast<char32_t>(PyUnicode_ReadChar(object, 0));
}

PyResult<uint64_t> to_u64(PyObject* object) {
  Ref index;
  // Objects that are not ints go through __index__, so a float is refused with TypeError while an
  // object defining __index__ converts. `index` keeps the temporary int alive until it has been
  // read below.
  if (!PyLong_Check(object)) {
    index = Ref::steal(PyNumber_Index(object));
    if (!index) return fetch_error();
    object = index.get();
  }
  unsigned long long value = PyLong_AsUnsignedLongLong(object);
  // All bits set is also a valid result, so only a pending error marks failure. Negative and
  // too-large ints fail here with the host's OverflowError message.
  if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return fetch_error();
  return static_cast<uint64_t>(value);
}

namespace {

template <class T>
PyResult<T> narrow_unsigned(PyObject* object) {
  DRAVO_ASSIGN_OR_RETURN(uint64_t value, to_u64(object));
  // Example: 256 passed to to_u8 reads as 256 from to_u64, exceeds 255 and fails with kOutOfRange.
  // By contrast, -1 fails earlier, inside to_u64, with the host's message.
  if (value > std::numeric_limits<T>::max()) return fail(lazy_overflow_error(kOutOfRange));
  return static_cast<T>(value);
}

}  // namespace

PyResult<size_t> to_usize(PyObject* object) { return narrow_unsigned<size_t>(object); }
PyResult<uint32_t> to_u32(PyObject* object) { return narrow_unsigned<uint32_t>(object); }
PyResult<uint8_t> to_u8(PyObject* object) { return narrow_unsigned<uint8_t>(object); }

PyResult<int64_t> to_i64(PyObject* object) {
  // -1 is a valid value, so only a pending error marks failure. 2**63 fails here with the host's
  // OverflowError.
  long long value = PyLong_AsLongLong(object);
  if (value == -1 && PyErr_Occurred()) return fetch_error();
  return static_cast<int64_t>(value);
}

PyResult<int32_t> to_i32(PyObject* object) {
  DRAVO_ASSIGN_OR_RETURN(int64_t value, to_i64(object));
  // 2**31 reads as 2147483648 in to_i64, one past INT32_MAX, so it is rejected here with
  // kOutOfRange; -2**31 passes.
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    return fail(lazy_overflow_error(kOutOfRange));
  }
  return static_cast<int32_t>(value);
}

// Only real tuples (or subclasses) pass, so a list of two items gives a TypeError. Both elements
// go through to_usize, and the first failure stops the conversion.
PyResult<std::pair<size_t, size_t>> to_usize_pair(PyObject* object) {
  if (!PyTuple_Check(object)) return fail(cast_error(object, "tuple"));
  Py_ssize_t size = PyTuple_GET_SIZE(object);
  if (size != 2) {
    return fail(lazy_value_error("expected tuple of length 2, but got tuple of length " +
                                 std::to_string(size)));
  }
  DRAVO_ASSIGN_OR_RETURN(size_t first, to_usize(PyTuple_GET_ITEM(object, 0)));
  DRAVO_ASSIGN_OR_RETURN(size_t second, to_usize(PyTuple_GET_ITEM(object, 1)));
  return std::pair<size_t, size_t>(first, second);
}

PyResult<PyObject*> downcast(PyObject* object, PyTypeObject* type, const char* class_name) {
  if (!PyObject_TypeCheck(object, type)) return fail(cast_error(object, class_name));
  return object;
}

Status for_each_sequence_item(PyObject* object, size_t* size_hint,
                              const std::function<Status(PyObject*)>& item) {
  // A str is itself a sequence, so it is refused before the general check; otherwise it would be
  // split into characters.
  if (PyUnicode_Check(object)) return fail(lazy_type_error("Can't extract `str` to `Vec`"));
  if (!PySequence_Check(object)) return fail(cast_error(object, "Sequence"));
  // The length is only a size hint. A failing len() is cleared and treated as 0, and the hint is
  // capped at kMaxReserve, so a large claimed length cannot force a large reservation. Items are
  // then read through the iterator protocol, not by index.
  Py_ssize_t size = PySequence_Size(object);
  if (size < 0) {
    PyErr_Clear();
    size = 0;
  }
  *size_hint = std::min(static_cast<size_t>(size), kMaxReserve);
  Ref iterator = Ref::steal(PyObject_GetIter(object));
  if (!iterator) return fetch_error();
  while (true) {
    Ref next = Ref::steal(PyIter_Next(iterator.get()));
    // A null result with no pending error marks normal exhaustion; a null result with a pending
    // error means iteration failed.
    if (!next) {
      if (PyErr_Occurred()) return fetch_error();
      return {};
    }
    DRAVO_TRY(item(next.get()));
  }
}

PyResult<std::vector<std::string>> to_string_vector(PyObject* object) {
  return to_vector(object, to_string);
}

PyResult<int64_t> extract_epoch_seconds_arg(PyObject* object) {
  auto result = to_i64(object);
  // Each extractor wraps its converter's error under a fixed argument name. A wrong type then
  // reads "argument 'epoch_seconds': ...", while an OverflowError passes unchanged.
  if (!result) return fail(argument_error("epoch_seconds", std::move(result).error()));
  return result;
}

PyResult<int32_t> extract_offset_seconds_arg(PyObject* object) {
  auto result = to_i32(object);
  if (!result) return fail(argument_error("offset_seconds", std::move(result).error()));
  return result;
}

PyResult<uint32_t> extract_u32_arg(PyObject* object) {
  auto result = to_u32(object);
  if (!result) return fail(argument_error("nanosecond", std::move(result).error()));
  return result;
}

PyResult<std::string_view> extract_str_arg(PyObject* object, const char* name) {
  auto result = to_str_view(object);
  if (!result) return fail(argument_error(name, std::move(result).error()));
  return result;
}

PyResult<Ref> py_str(std::string_view text) {
  return checked(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
}
PyResult<Ref> py_int(int64_t value) { return checked(PyLong_FromLongLong(value)); }
PyResult<Ref> py_uint(uint64_t value) { return checked(PyLong_FromUnsignedLongLong(value)); }
// The bool and None singletons go through Ref::borrow, which takes a fresh reference, matching the
// new reference every py_* result carries.
PyResult<Ref> py_bool(bool value) { return Ref::borrow(value ? Py_True : Py_False); }
PyResult<Ref> py_none() { return Ref::borrow(Py_None); }
PyResult<Ref> py_char(char32_t c) { return checked(PyUnicode_FromOrdinal(static_cast<int>(c))); }

PyResult<Ref> py_tuple(std::span<Ref> items) {
  // PyTuple_SET_ITEM steals a reference, so each item is released from its Ref. If an item is
  // null, `tuple` drops the partly filled tuple and the pending error is fetched.
  Ref tuple = Ref::steal(PyTuple_New(static_cast<Py_ssize_t>(items.size())));
  if (!tuple) return fetch_error();
  for (size_t i = 0; i < items.size(); ++i) {
    if (!items[i]) return fetch_error();
    PyTuple_SET_ITEM(tuple.get(), static_cast<Py_ssize_t>(i), items[i].release());
  }
  return tuple;
}

}  // namespace dravo::binding
