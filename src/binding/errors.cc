/*
 * Handles the Python-exception side of the binding. A PythonError either wraps an already raised
 * instance or defers a type getter and a message until materialise builds the instance, and
 * restore hands it back to the interpreter. The binding's own exception classes are each created
 * once, on first use, through a OnceCell. Helpers attach attributes to exception instances, and
 * raise_panic_from_current_exception turns the C++ exception being handled into PanicException.
 */
#include "binding/errors.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>

#include "binding/once_cell.h"
#include "common/panic.h"

namespace dravo::binding {
namespace {

// Fetches the pending exception as one normalised instance (new reference).
PyObject* take_raised_exception() {
#if PY_VERSION_HEX >= 0x030C0000
  // From 3.12 the pending exception is a single instance, already normalised.
  return PyErr_GetRaisedException();
#else
  PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  // With nothing pending this returns null, which fetch turns into a SystemError.
  if (!type) return nullptr;
  PyErr_NormalizeException(&type, &value, &traceback);
  // The traceback is stored on the instance so that set_raised_exception can recover it later
  // through PyException_GetTraceback.
  if (traceback && value) PyException_SetTraceback(value, traceback);
  Py_XDECREF(type);
  Py_XDECREF(traceback);
  return value;
#endif
}

void set_raised_exception(PyObject* instance /* stolen */) {
#if PY_VERSION_HEX >= 0x030C0000
  PyErr_SetRaisedException(instance);
#else
  // PyErr_Restore steals all three references. The type is borrowed from the instance and so needs
  // its own reference, and GetTraceback returns a new one.
  PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(instance));
  Py_INCREF(type);
  PyErr_Restore(type, instance, PyException_GetTraceback(instance));
#endif
}

// Creates one exception class for a cell; a refusal is an internal failure.
PyObject* create_exception_class(const char* qualified_name, PyObject* base) {
  PyObject* type = PyErr_NewExceptionWithDoc(qualified_name, nullptr, base, nullptr);
  if (!type) {
    PyErr_Clear();
    panic("Failed to initialize new exception type.");
  }
  return type;
}

OnceCell i18n_compile_error_cell;
OnceCell template_format_error_cell;
OnceCell panic_exception_cell;

}  // namespace

PythonError PythonError::from_instance(Ref instance) {
  PythonError error;
  error.instance_ = std::move(instance);
  return error;
}

// An empty indicator still yields a usable error, a deferred SystemError, rather than an empty
// instance.
PythonError PythonError::fetch() {
  PyObject* instance = take_raised_exception();
  if (!instance) {
    return PythonError([] { return PyExc_SystemError; },
                       "attempted to fetch exception but none was set");
  }
  return from_instance(Ref::steal(instance));
}

PyObject* PythonError::type() const {
  if (instance_) return reinterpret_cast<PyObject*>(Py_TYPE(instance_.get()));
  return type_();
}

// The instance is made by raising the type with the message and taking it straight back, so the
// interpreter constructs it. It is cached and the message dropped, so later calls return the same
// object.
PyObject* PythonError::materialise() {
  if (instance_) return instance_.get();
  PyObject* type = type_();
  Ref message = Ref::steal(PyUnicode_FromStringAndSize(message_.data(),
                                                       static_cast<Py_ssize_t>(message_.size())));
  if (!message) {
    PyErr_Clear();
    panic("could not create the message of an exception");
  }
  PyErr_SetObject(type, message.get());
  instance_ = Ref::steal(take_raised_exception());
  if (!instance_) panic("the host raised no exception");
  message_.clear();
  return instance_.get();
}

// Consumes the error: ownership of the instance passes to the interpreter's error indicator.
void PythonError::restore() && {
  if (is_deferred()) materialise();
  set_raised_exception(instance_.release());
}

PythonError lazy_value_error(std::string message) {
  return PythonError([] { return PyExc_ValueError; }, std::move(message));
}
PythonError lazy_syntax_error(std::string message) {
  return PythonError([] { return PyExc_SyntaxError; }, std::move(message));
}
PythonError lazy_type_error(std::string message) {
  return PythonError([] { return PyExc_TypeError; }, std::move(message));
}
PythonError lazy_overflow_error(std::string message) {
  return PythonError([] { return PyExc_OverflowError; }, std::move(message));
}
PythonError lazy_not_implemented_error(std::string message) {
  return PythonError([] { return PyExc_NotImplementedError; }, std::move(message));
}
// The getter runs only when the error is materialised or its type is asked for, so the class is
// created lazily.
PythonError lazy_i18n_compile_error(std::string message) {
  return PythonError(i18n_compile_error_type, std::move(message));
}
PythonError lazy_template_format_error(std::string message) {
  return PythonError(template_format_error_type, std::move(message));
}

PyObject* i18n_compile_error_type() {
  return i18n_compile_error_cell.get_or_init([] {
    // It derives from ValueError, so Python code catching ValueError also catches it.
    return create_exception_class("dravo_core.i18n.I18nCompileError", PyExc_ValueError);
  });
}

PyObject* template_format_error_type() {
  return template_format_error_cell.get_or_init([] {
    return create_exception_class("dravo_core.template_formatter.TemplateFormatError",
                                  PyExc_ValueError);
  });
}

PyObject* panic_exception_type() {
  return panic_exception_cell.get_or_init([] {
    // It derives from BaseException, so `except Exception` does not swallow a native failure.
    return create_exception_class("dravo_core.PanicException", PyExc_BaseException);
  });
}

Status set_attr(PyObject* exception, const char* name, Ref value) {
  // A null value means building it raised, and that pending error is returned as the status.
  if (!value) return fetch_error();
  return checked_status(PyObject_SetAttrString(exception, name, value.get()));
}

Status set_code_attr(PyObject* exception, std::string_view code) {
  return set_attr(exception, "code",
                  Ref::steal(PyUnicode_FromStringAndSize(code.data(),
                                                         static_cast<Py_ssize_t>(code.size()))));
}

Status set_str_attr(PyObject* exception, const char* name, std::string text) {
  return set_attr(exception, name,
                  Ref::steal(PyUnicode_FromStringAndSize(text.data(),
                                                         static_cast<Py_ssize_t>(text.size()))));
}

Status set_none_attr(PyObject* exception, const char* name) {
  return set_attr(exception, name, Ref::borrow(Py_None));
}

Status set_diagnostic_attr(PyObject* exception, Ref diagnostic) {
  return set_attr(exception, "diagnostic", std::move(diagnostic));
}

// This must run inside a catch handler, since the bare throw rethrows the active exception to
// classify it. The outer catch aborts if even setting the Python error throws, which a noexcept
// function could not pass on.
void raise_panic_from_current_exception() noexcept {
  try {
    std::string text = "native code failed";
    try {
      throw;
    } catch (const std::bad_alloc&) {
      text = "memory allocation failed";
    } catch (const std::exception& e) {
      if (e.what() && *e.what()) text = e.what();
    } catch (...) {
    }
    PyObject* type = panic_exception_type();
    PyErr_SetString(type, text.c_str());
  } catch (...) {
    std::fputs("uncaught panic at ffi boundary\n", stderr);
    std::abort();
  }
}

}  // namespace dravo::binding
