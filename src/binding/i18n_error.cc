#include "binding/i18n_error.h"

#include <utility>

namespace dravo::binding {

PythonError i18n_error_to_py_err(i18n::I18nError error) {
  PyObject* type = i18n_compile_error_type();
  if (!type) return PythonError::fetch();
  // Core texts are UTF-8; a stray invalid byte must not turn the error into
  // a UnicodeDecodeError, so it is replaced.
  Ref message = Ref::steal(PyUnicode_DecodeUTF8(
      error.message.data(), static_cast<Py_ssize_t>(error.message.size()), "replace"));
  if (!message) return PythonError::fetch();
  Ref instance = Ref::steal(PyObject_CallOneArg(type, message.get()));
  if (!instance) return PythonError::fetch();
  if (Status status = set_code_attr(instance.get(), error.code); !status) {
    return std::move(status).error();
  }
  std::string diagnostic_json = i18n::i18n_error_diagnostic_json(error);
  if (Status status = set_str_attr(instance.get(), "diagnostic_json", std::move(diagnostic_json));
      !status) {
    return std::move(status).error();
  }
  return PythonError::from_instance(std::move(instance));
}

}  // namespace dravo::binding
