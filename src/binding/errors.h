// Errors at the Python boundary.
//
// Inside the core every failure is a returned value. A binding turns it into a
// PythonError and returns it; the call wrapper (guard) raises it in the host.
//
//   PythonError      deferred (exception class + message, nothing allocated in
//                    the host yet) or materialised (one exception instance).
//   PyResult<T>      std::expected<T, PythonError>; Status is PyResult<void>.
//   lazy_*_error     the deferred kinds the bindings raise.
//   fetch_error()    the exception the host has pending, as an unexpected value.
//   guard(body)      runs a binding body; converts its result, its error, and
//                    any C++ exception (a panic) into the host's protocol.
//
// Typical body:
//
//   PyResult<Ref> body(...) {
//     DRAVO_ASSIGN_OR_RETURN(std::string text, some_conversion(...));
//     auto result = core_operation(text);
//     if (!result) return fail(lazy_value_error(result.error().message));
//     return py_str(*result);
//   }
//
// A raiser that puts details on the exception materialises it first:
//
//   PythonError raise_format_error(const FormatError& e) {
//     PythonError error = lazy_template_format_error(e.message);
//     PyObject* instance = error.materialise();
//     if (Status s = set_code_attr(instance, code_of(e)); !s) return std::move(s).error();
//     if (Status s = set_str_attr(instance, "message", e.message); !s) return std::move(s).error();
//     return error;
//   }
#ifndef DRAVO_BINDING_ERRORS_H_
#define DRAVO_BINDING_ERRORS_H_

#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "binding/py_ref.h"

namespace dravo::binding {

// Returns a borrowed exception class, valid for the life of the process.
using ExceptionClassGetter = PyObject* (*)();

class PythonError {
 public:
  // Deferred: `type` is asked for the class only when the error is raised.
  PythonError(ExceptionClassGetter type, std::string message)
      : type_(type), message_(std::move(message)) {}
  // Materialised: takes over a new reference to an exception instance.
  static PythonError from_instance(Ref instance);
  // The host's pending exception (cleared), or SystemError
  // "attempted to fetch exception but none was set" when there is none.
  static PythonError fetch();

  PythonError(PythonError&&) noexcept = default;
  PythonError& operator=(PythonError&&) noexcept = default;

  bool is_deferred() const { return !instance_; }
  // Exception class (borrowed). For a deferred error this may create one of
  // the system's own classes.
  PyObject* type() const;
  // The message of a deferred error.
  const std::string& message() const { return message_; }

  // Creates the exception instance if still deferred and returns it
  // (borrowed; owned by this error).
  PyObject* materialise();
  // Hands the exception to the host as the pending exception.
  void restore() &&;

 private:
  PythonError() = default;
  ExceptionClassGetter type_ = nullptr;
  std::string message_;
  Ref instance_;
};

template <class T>
using PyResult = std::expected<T, PythonError>;
using Status = PyResult<void>;

inline std::unexpected<PythonError> fail(PythonError error) {
  return std::unexpected<PythonError>(std::move(error));
}
inline std::unexpected<PythonError> fetch_error() { return fail(PythonError::fetch()); }

// A new reference returned by the host, or its pending exception when null.
inline PyResult<Ref> checked(PyObject* new_reference) {
  if (!new_reference) return fetch_error();
  return Ref::steal(new_reference);
}
// A host status code: -1 means the host has an exception pending.
inline Status checked_status(int code) {
  if (code < 0) return fetch_error();
  return {};
}

// The deferred kinds.
PythonError lazy_value_error(std::string message);
PythonError lazy_syntax_error(std::string message);
PythonError lazy_type_error(std::string message);
PythonError lazy_overflow_error(std::string message);
PythonError lazy_not_implemented_error(std::string message);
PythonError lazy_i18n_compile_error(std::string message);
PythonError lazy_template_format_error(std::string message);

// NotImplementedError for an operation whose subsystem is not built yet.
inline std::unexpected<PythonError> not_built_yet(const char* name) {
  return fail(lazy_not_implemented_error(std::string(name) + " is not implemented yet"));
}

// The system's two exception classes (borrowed, created on first use).
// "dravo_core.i18n.I18nCompileError" and
// "dravo_core.template_formatter.TemplateFormatError", both from ValueError.
PyObject* i18n_compile_error_type();
PyObject* template_format_error_type();
// The BaseException subclass that reports internal failures.
PyObject* panic_exception_type();

// Attribute setters for raisers that put details on an exception instance.
Status set_code_attr(PyObject* exception, std::string_view code);
Status set_str_attr(PyObject* exception, const char* name, std::string text);
Status set_none_attr(PyObject* exception, const char* name);
Status set_diagnostic_attr(PyObject* exception, Ref diagnostic);
Status set_attr(PyObject* exception, const char* name, Ref value);

// Raises the panic exception for the exception currently being handled.
// Call only from a catch block. Aborts with "uncaught panic at ffi boundary"
// if even that fails.
void raise_panic_from_current_exception() noexcept;

// Runs `body`, which returns PyResult<Ref>, and reports its outcome to the
// host: the new reference on success, or null with the exception set. Every
// entry point the host calls (functions, methods, getters, slots) runs its
// body through guard, so no C++ exception crosses into the interpreter.
template <class Body>
PyObject* guard(Body&& body) noexcept {
  try {
    PyResult<Ref> result = body();
    if (result) {
      if (!*result) {
        PythonError::fetch().restore();
        return nullptr;
      }
      return result->release();
    }
    std::move(result).error().restore();
    return nullptr;
  } catch (...) {
    raise_panic_from_current_exception();
    return nullptr;
  }
}

// As guard, for slots that report 0 / -1 (body returns Status).
template <class Body>
int guard_status(Body&& body) noexcept {
  try {
    Status result = body();
    if (result) return 0;
    std::move(result).error().restore();
    return -1;
  } catch (...) {
    raise_panic_from_current_exception();
    return -1;
  }
}

}  // namespace dravo::binding

#define DRAVO_BINDING_CONCAT_INNER(a, b) a##b
#define DRAVO_BINDING_CONCAT(a, b) DRAVO_BINDING_CONCAT_INNER(a, b)

// Returns the error of a failed PyResult/Status expression.
#define DRAVO_TRY(expr)                                                    \
  do {                                                                     \
    auto&& dravo_try_result_ = (expr);                                     \
    if (!dravo_try_result_)                                                \
      return ::std::unexpected(::std::move(dravo_try_result_).error());   \
  } while (false)

// `lhs` = the value of a successful PyResult, else returns its error.
#define DRAVO_ASSIGN_OR_RETURN(lhs, expr) \
  DRAVO_ASSIGN_OR_RETURN_IMPL(DRAVO_BINDING_CONCAT(dravo_result_, __LINE__), lhs, expr)
#define DRAVO_ASSIGN_OR_RETURN_IMPL(tmp, lhs, expr)              \
  auto tmp = (expr);                                             \
  if (!tmp) return ::std::unexpected(::std::move(tmp).error()); \
  lhs = ::std::move(*tmp)

#endif  // DRAVO_BINDING_ERRORS_H_
