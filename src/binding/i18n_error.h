// Raising i18n failures in Python.
//
// Every CatalogCompiler and CompiledCatalog method that fails with an
// I18nError leaves through i18n_error_to_py_err: the error becomes an
// I18nCompileError whose single argument is the message, with the
// attributes `code` and `diagnostic_json` (the compact JSON of the whole
// record, so that callers can report source locations without parsing the
// message).
//
//   auto result = core_operation(...);
//   if (!result) return fail(i18n_error_to_py_err(std::move(result.error())));
#ifndef DRAVO_BINDING_I18N_ERROR_H_
#define DRAVO_BINDING_I18N_ERROR_H_

#include "binding/errors.h"
#include "locale/i18n_error.h"

namespace dravo::binding {

// The I18nCompileError instance to raise. When creating it or setting an
// attribute fails, the result is the Python error of that failure instead
// and the instance is dropped.
PythonError i18n_error_to_py_err(i18n::I18nError error);

}  // namespace dravo::binding

#endif  // DRAVO_BINDING_I18N_ERROR_H_
