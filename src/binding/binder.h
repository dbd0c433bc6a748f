// Argument binding and conversion for every Python-visible callable.
//
// A callable declares its parameters once as a Signature; every parameter is
// positional-or-keyword and the first `required` ones have no default:
//
//   constexpr auto kParseTemplate =
//       signature("parse_template()", 1, "input", "lang", "user_rules");
//
// Entry points are made from a signature and a body by the adapters below,
// which bind the arguments (raising the standard TypeErrors for surplus,
// unknown, repeated or missing arguments) and run the body under guard():
//
//   PyResult<Ref> parse_template(PyObject* module, const BoundArgs<3>& args) {
//     DRAVO_ASSIGN_OR_RETURN(std::string input, args.get(0, to_string));
//     DRAVO_ASSIGN_OR_RETURN(auto lang, args.get_or(1, or_none(to_string), std::nullopt));
//     ...
//   }
//   PyMethodDef def = fastcall_method<kParseTemplate, parse_template>("parse_template", doc);
//
// Until its core exists, a binding can be
//   constexpr auto parse_template =
//       pending_body<kParseTemplate, to_str_view, to_optional_str_view, check_rules>;
// which converts every argument and then raises NotImplementedError.
//
// BoundArgs::get converts one argument and, when the conversion fails with
// exactly TypeError, replaces that error by TypeError "argument '{}': {}".
// BoundArgs holds a reference to each argument for the whole call, as
// pybind11 and nanobind do: a view of an argument (its text) then stays
// valid whatever Python code a later conversion runs, even code that finds
// the call's keyword dict and empties it.
// Converters are functions PyObject* -> PyResult<T>; the ones below cover
// text, sequences, integers, booleans, characters, pairs and class checks.
#ifndef DRAVO_BINDING_BINDER_H_
#define DRAVO_BINDING_BINDER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "binding/errors.h"

namespace dravo::binding {

// ---------------------------------------------------------------------------
// Signatures and binding.

template <size_t N>
struct Signature {
  // Name used in binding errors: "f()", "Class.method()", "Class.__new__()".
  const char* full_name;
  size_t required;
  std::array<const char*, N> names;
};

template <class... Names>
constexpr Signature<sizeof...(Names)> signature(const char* full_name, size_t required,
                                                Names... names) {
  return {full_name, required, {names...}};
}

// Binds vectorcall arguments into `out` (borrowed; null = not given).
Status bind_arguments(const char* full_name, size_t required,
                      std::span<const char* const> names, PyObject* const* args,
                      Py_ssize_t nargs, PyObject* kwnames, std::span<PyObject*> out);
// Binds tuple/dict arguments (as __new__ receives them).
Status bind_arguments(const char* full_name, size_t required,
                      std::span<const char* const> names, PyObject* args,
                      PyObject* kwargs, std::span<PyObject*> out);

// Replaces an exact TypeError by TypeError "argument '{name}': {message}"
// (keeping its cause); every other error is returned unchanged.
PythonError argument_error(const char* name, PythonError error);

template <size_t N>
class BoundArgs {
 public:
  explicit BoundArgs(const Signature<N>& signature) : signature_(&signature) {}

  // The argument object (borrowed), or null when it was not given.
  PyObject* operator[](size_t i) const { return values_[i]; }
  bool given(size_t i) const { return values_[i] != nullptr; }
  const char* name(size_t i) const { return signature_->names[i]; }

  // Converts argument i (which must have been given) with `convert`.
  template <class Convert>
  auto get(size_t i, Convert&& convert) const -> decltype(convert(nullptr)) {
    auto result = convert(values_[i]);
    if (!result) return std::unexpected(argument_error(name(i), std::move(result).error()));
    return result;
  }
  // As get, but returns `fallback` when argument i was not given.
  template <class Convert, class T>
  auto get_or(size_t i, Convert&& convert, T&& fallback) const -> decltype(convert(nullptr)) {
    if (!given(i)) return std::forward<T>(fallback);
    return get(i, std::forward<Convert>(convert));
  }

  std::array<PyObject*, N>& values() { return values_; }
  // Takes a reference to each argument given, once they are bound.
  void hold_values() {
    for (size_t i = 0; i < N; ++i) held_[i] = Ref::borrow(values_[i]);
  }

 private:
  const Signature<N>* signature_;
  std::array<PyObject*, N> values_{};
  std::array<Ref, N> held_{};
};

template <size_t N>
PyResult<BoundArgs<N>> bind(const Signature<N>& sig, PyObject* const* args, Py_ssize_t nargs,
                            PyObject* kwnames) {
  BoundArgs<N> bound(sig);
  DRAVO_TRY(bind_arguments(sig.full_name, sig.required, sig.names, args, nargs, kwnames,
                           bound.values()));
  bound.hold_values();
  return bound;
}

template <size_t N>
PyResult<BoundArgs<N>> bind(const Signature<N>& sig, PyObject* args, PyObject* kwargs) {
  BoundArgs<N> bound(sig);
  DRAVO_TRY(bind_arguments(sig.full_name, sig.required, sig.names, args, kwargs,
                           bound.values()));
  bound.hold_values();
  return bound;
}

// Converts the given arguments in parameter order with one converter each and
// discards the values (arguments not given are skipped). For bindings whose
// core is not there yet: they still refuse wrong arguments exactly.
template <size_t N, class... Converters>
Status check_arguments(const BoundArgs<N>& args, Converters... converters) {
  static_assert(sizeof...(Converters) == N);
  Status status;
  size_t i = 0;
  auto one = [&](auto convert) {
    if (status && args.given(i)) {
      auto result = args.get(i, convert);
      if (!result) status = std::unexpected(std::move(result).error());
    }
    ++i;
  };
  (one(converters), ...);
  return status;
}

// Body of a binding whose core is not built yet: converts each argument with
// its converter, then raises NotImplementedError naming the callable.
template <const auto& Sig, auto... Converters>
PyResult<Ref> pending_body(PyObject* /*self*/, const BoundArgs<sizeof...(Converters)>& args) {
  DRAVO_TRY(check_arguments(args, Converters...));
  return not_built_yet(Sig.full_name);
}

// ---------------------------------------------------------------------------
// Entry-point adapters. Bodies return PyResult<Ref> (a new reference).

// Body: PyResult<Ref>(PyObject* self, const BoundArgs<N>&). `self` is the
// module for functions and the instance for methods.
template <const auto& Sig, auto Body>
PyObject* fastcall_entry(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                         PyObject* kwnames) {
  return guard([&]() -> PyResult<Ref> {
    DRAVO_ASSIGN_OR_RETURN(auto bound, bind(Sig, args, nargs, kwnames));
    return Body(self, bound);
  });
}

// Body: PyResult<Ref>(PyObject* self).
template <auto Body>
PyObject* noargs_entry(PyObject* self, PyObject* /*unused*/) {
  return guard([&]() -> PyResult<Ref> { return Body(self); });
}

// Body: PyResult<Ref>(PyTypeObject* cls, const BoundArgs<N>&); for tp_new.
template <const auto& Sig, auto Body>
PyObject* new_entry(PyTypeObject* cls, PyObject* args, PyObject* kwargs) {
  return guard([&]() -> PyResult<Ref> {
    DRAVO_ASSIGN_OR_RETURN(auto bound, bind(Sig, args, kwargs));
    return Body(cls, bound);
  });
}

// Body: PyResult<Ref>(PyObject* self); for PyGetSetDef getters.
template <auto Body>
PyObject* getter_entry(PyObject* self, void* /*closure*/) {
  return guard([&]() -> PyResult<Ref> { return Body(self); });
}

// Body: PyResult<Ref>(PyObject* self); for tp_repr, tp_str and the like.
template <auto Body>
PyObject* unary_entry(PyObject* self) {
  return guard([&]() -> PyResult<Ref> { return Body(self); });
}

// Body: PyResult<Ref>(PyObject* self, PyObject* other, int op); for
// tp_richcompare (return Py_NotImplemented through Ref::borrow).
template <auto Body>
PyObject* richcompare_entry(PyObject* self, PyObject* other, int op) {
  return guard([&]() -> PyResult<Ref> { return Body(self, other, op); });
}

// Method table rows. `doc` starts with the text signature line, "--" and an
// empty line ("f(a, b=None)\n--\n\nDescription.").
template <const auto& Sig, auto Body>
PyMethodDef fastcall_method(const char* name, const char* doc) {
  return {name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&fastcall_entry<Sig, Body>)),
          METH_FASTCALL | METH_KEYWORDS, doc};
}
template <auto Body>
PyMethodDef noargs_method(const char* name, const char* doc) {
  return {name, &noargs_entry<Body>, METH_NOARGS, doc};
}
template <auto Body>
PyGetSetDef getter(const char* name, const char* doc = nullptr) {
  return {name, &getter_entry<Body>, nullptr, doc, nullptr};
}

// ---------------------------------------------------------------------------
// Converters: PyObject* -> PyResult<T>. Failures follow the host's kinds:
// TypeError for a wrong type (then prefixed by BoundArgs::get), OverflowError
// for out-of-range integers, ValueError for wrong lengths.

// The qualified name of the object's class, or "<failed to extract type name>".
std::string type_name_of(PyObject* object);
// TypeError "'{type of object}' object cannot be cast as '{target}'".
PythonError cast_error(PyObject* object, std::string_view target);

// `str` (or subclass) to its UTF-8 text, borrowed from the object (valid while
// the object lives, which covers the call for bound arguments).
PyResult<std::string_view> to_str_view(PyObject* object);
PyResult<std::string> to_string(PyObject* object);
// None gives std::nullopt; anything else converts as above.
PyResult<std::optional<std::string_view>> to_optional_str_view(PyObject* object);
PyResult<std::optional<std::string>> to_optional_string(PyObject* object);

// True/False, or a numpy bool (type named `bool_` or `bool` of module numpy).
PyResult<bool> to_bool(PyObject* object);
// A `str` of exactly one character; else ValueError "expected a string of length 1".
PyResult<char32_t> to_char(PyObject* object);

// Integers: an `int` or an object with __index__.
PyResult<uint64_t> to_u64(PyObject* object);
PyResult<size_t> to_usize(PyObject* object);
PyResult<uint32_t> to_u32(PyObject* object);
PyResult<uint8_t> to_u8(PyObject* object);
PyResult<int64_t> to_i64(PyObject* object);
PyResult<int32_t> to_i32(PyObject* object);

// A tuple (or subclass) of exactly two unsigned sizes.
PyResult<std::pair<size_t, size_t>> to_usize_pair(PyObject* object);

// Checks that `object` is an instance of `type` (or a subclass); returns it
// borrowed. Else TypeError "'{}' object cannot be cast as '{class_name}'".
PyResult<PyObject*> downcast(PyObject* object, PyTypeObject* type, const char* class_name);

// Reads a sequence argument: a `str` is refused with "Can't extract `str` to
// `Vec`", a non-sequence with "'{}' object cannot be cast as 'Sequence'";
// then each item is converted with `item` in iteration order.
Status for_each_sequence_item(PyObject* object, size_t* size_hint,
                              const std::function<Status(PyObject*)>& item);

template <class Convert>
auto to_vector(PyObject* object, Convert&& convert)
    -> PyResult<std::vector<typename decltype(convert(nullptr))::value_type>> {
  using T = typename decltype(convert(nullptr))::value_type;
  std::vector<T> items;
  size_t hint = 0;
  DRAVO_TRY(for_each_sequence_item(object, &hint, [&](PyObject* item) -> Status {
    if (items.empty() && hint) items.reserve(hint);
    DRAVO_ASSIGN_OR_RETURN(T value, convert(item));
    items.push_back(std::move(value));
    return {};
  }));
  return items;
}

PyResult<std::vector<std::string>> to_string_vector(PyObject* object);

// Wraps a converter so that None gives std::nullopt.
template <class Convert>
auto or_none(Convert convert) {
  using T = typename decltype(convert(nullptr))::value_type;
  return [convert](PyObject* object) -> PyResult<std::optional<T>> {
    if (object == Py_None) return std::optional<T>();
    DRAVO_ASSIGN_OR_RETURN(T value, convert(object));
    return std::optional<T>(std::move(value));
  };
}

// Extractors of the i18n format methods (argument names fixed as used there).
PyResult<int64_t> extract_epoch_seconds_arg(PyObject* object);
PyResult<int32_t> extract_offset_seconds_arg(PyObject* object);
PyResult<uint32_t> extract_u32_arg(PyObject* object);
PyResult<std::string_view> extract_str_arg(PyObject* object, const char* name);

// ---------------------------------------------------------------------------
// Results: native values to new Python objects.

PyResult<Ref> py_str(std::string_view text);
PyResult<Ref> py_int(int64_t value);
PyResult<Ref> py_uint(uint64_t value);
PyResult<Ref> py_bool(bool value);
PyResult<Ref> py_none();
PyResult<Ref> py_char(char32_t c);
// A tuple of the given new references (each must be non-null).
PyResult<Ref> py_tuple(std::span<Ref> items);
template <class... Refs>
PyResult<Ref> py_tuple_of(Refs... items) {
  std::array<Ref, sizeof...(Refs)> array{std::move(items)...};
  return py_tuple(array);
}
// A list from items converted by `convert` (T -> PyResult<Ref>).
template <class Range, class Convert>
PyResult<Ref> py_list(const Range& range, Convert&& convert) {
  Ref list = Ref::steal(PyList_New(0));
  if (!list) return fetch_error();
  for (const auto& item : range) {
    DRAVO_ASSIGN_OR_RETURN(Ref value, convert(item));
    DRAVO_TRY(checked_status(PyList_Append(list.get(), value.get())));
  }
  return list;
}

}  // namespace dravo::binding

#endif  // DRAVO_BINDING_BINDER_H_
