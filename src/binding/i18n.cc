// The `i18n` submodule: locale functions and CatalogCompiler, and the
// registration of every i18n class (TextCatalog in text_catalog.cc,
// CompiledCatalog in compiled_catalog.cc).
#include "binding/binder.h"
#include "binding/class_object.h"
#include "binding/class_objects.h"
#include "binding/compiled_catalog.h"
#include "binding/i18n_error.h"
#include "binding/module_builder.h"
#include "binding/stack_room.h"
#include "catalog_compiler/catalog_compiler.h"
#include "catalog_compiler/source_analysis.h"
#include "locale/locale_functions.h"

namespace dravo::binding {
namespace {

// The record behind CatalogCompiler: the compiler with its own mutex, which
// guards the retained catalogs, so the record is borrowed with write access;
// and the strs of the last catalog's constant texts, which the catalog of a
// recompile takes over for the locales its change did not reach. Those are
// changed only with the host's lock held, as every call here runs.
struct CatalogCompilerRecord {
  // The compiler's own mutex guards its retained catalogs, which is why borrow_catalog_compiler
  // asks for write access.
  i18n::CatalogCompiler compiler;
  // This cache is handed to every catalog that compile builds, and clear empties its tables.
  ConstantTextCache constant_texts;
};

// The type object and the class name both go to borrow_mutable, which returns either the record or
// an error.
PyResult<CatalogCompilerRecord*> borrow_catalog_compiler(PyObject* object) {
  return borrow_mutable<CatalogCompilerRecord>(object, catalog_compiler_type_object(),
                                               "CatalogCompiler");
}

// The str result of a compiler operation, or its error as I18nCompileError.
PyResult<Ref> compiler_text_or_raise(i18n::I18nResult<std::string> result) {
  // A failure is converted through i18n_error_to_py_err, so it keeps the error's code and
  // diagnostic JSON rather than becoming a plain ValueError.
  if (!result) return fail(i18n_error_to_py_err(std::move(result.error())));
  return py_str(*result);
}

// --- module functions --------------------------------------------------------

constexpr auto kCanonicalizeLocale = signature("canonicalize_locale()", 1, "value");
constexpr auto kLocaleDirection = signature("locale_direction()", 1, "value");

PyResult<Ref> canonicalize_locale(PyObject* /*module*/, const BoundArgs<1>& args) {
  DRAVO_ASSIGN_OR_RETURN(std::string_view value, args.get(0, to_str_view));
  auto locale = i18n::canonicalize_locale(value);
  // Locale parsing errors are plain strings, so they raise ValueError, not I18nCompileError.
  if (!locale) return fail(lazy_value_error(std::move(locale.error())));
  return py_str(*locale);
}

PyResult<Ref> locale_direction(PyObject* /*module*/, const BoundArgs<1>& args) {
  DRAVO_ASSIGN_OR_RETURN(std::string_view value, args.get(0, to_str_view));
  auto direction = i18n::locale_direction(value);
  if (!direction) return fail(lazy_value_error(std::move(direction.error())));
  // There are three outcomes: an error raises ValueError, a locale with no known direction returns
  // None, and otherwise the direction's text is returned.
  if (!*direction) return py_none();
  return py_str(i18n::to_text(**direction));
}

PyMethodDef canonicalize_locale_def = fastcall_method<kCanonicalizeLocale, canonicalize_locale>(
    "canonicalize_locale",
    "canonicalize_locale(value)\n--\n\n"
    "Parse a strict Unicode BCP 47 locale identifier and apply CLDR aliases.");
PyMethodDef locale_direction_def = fastcall_method<kLocaleDirection, locale_direction>(
    "locale_direction",
    "locale_direction(value)\n--\n\n"
    "Return the writing direction derived from a canonical locale's likely script.");

// --- CatalogCompiler ------------------------------------------------------------

constexpr auto kCatalogCompilerNew = signature("CatalogCompiler.__new__()", 0);

// The signature count is 0, so __new__ accepts no arguments. wrap_new allocates an instance of
// `cls` holding a CatalogCompilerRecord.
PyResult<Ref> catalog_compiler_new(PyTypeObject* cls, const BoundArgs<0>& /*args*/) {
  return wrap_new<CatalogCompilerRecord>(cls);
}

constexpr auto kCompile = signature("CatalogCompiler.compile()", 1, "request_json");
constexpr auto kCompileLinkUnit =
    signature("CatalogCompiler.compile_link_unit()", 1, "request_json");
constexpr auto kAnalyzeSource = signature("CatalogCompiler.analyze_source()", 2, "path", "source");

// There are two layers of failure here. with_stack_room can fail itself, which the outer
// assignment returns; otherwise `compiled` is the compiler's own result, which is checked next.
PyResult<Ref> catalog_compiler_compile(PyObject* self, const BoundArgs<1>& args) {
  DRAVO_ASSIGN_OR_RETURN(CatalogCompilerRecord * record, borrow_catalog_compiler(self));
  DRAVO_ASSIGN_OR_RETURN(std::string_view request_json, args.get(0, to_str_view));
  DRAVO_ASSIGN_OR_RETURN(auto compiled, with_stack_room(kParserStack, request_json.size(), [&] {
                           return record->compiler.compile(request_json);
                         }));
  if (!compiled) return fail(i18n_error_to_py_err(std::move(compiled.error())));
  // The artifact JSON is shared rather than copied, and the runtime is moved into the new catalog.
  // `constant_texts` lets that catalog take over strs from the previous one.
  return new_compiled_catalog(compiled->artifact_json.share(), std::move(compiled->runtime),
                              record->constant_texts);
}

PyResult<Ref> catalog_compiler_compile_link_unit(PyObject* self, const BoundArgs<1>& args) {
  DRAVO_ASSIGN_OR_RETURN(CatalogCompilerRecord * record, borrow_catalog_compiler(self));
  DRAVO_ASSIGN_OR_RETURN(std::string_view request_json, args.get(0, to_str_view));
  DRAVO_ASSIGN_OR_RETURN(auto unit, with_stack_room(kParserStack, request_json.size(), [&] {
                           return record->compiler.compile_link_unit(request_json);
                         }));
  return compiler_text_or_raise(std::move(unit));
}

PyResult<Ref> catalog_compiler_analyze_source(PyObject* self, const BoundArgs<2>& args) {
  // The borrow only checks that `self` is a CatalogCompiler. The analysis below does not use the
  // record or the compiler's retained state.
  DRAVO_TRY(borrow_catalog_compiler(self));
  DRAVO_ASSIGN_OR_RETURN(std::string_view path, args.get(0, to_str_view));
  DRAVO_ASSIGN_OR_RETURN(std::string_view source, args.get(1, to_str_view));
  DRAVO_ASSIGN_OR_RETURN(auto analysis, with_stack_room(kParserStack, source.size(), [&] {
                           return i18n::analyze_source(path, source);
                         }));
  return compiler_text_or_raise(std::move(analysis));
}

PyResult<Ref> catalog_compiler_clear(PyObject* self) {
  DRAVO_ASSIGN_OR_RETURN(CatalogCompilerRecord * record, borrow_catalog_compiler(self));
  // The cache is cleared before the compiler's result is checked, so it is emptied whether or not
  // the compiler's clear succeeded.
  auto cleared = record->compiler.clear();
  // The strs hold the last runtime's tables, which clearing lets go of.
  record->constant_texts.tables.clear();
  if (!cleared) return fail(i18n_error_to_py_err(std::move(cleared.error())));
  return py_none();
}

// The table ends with an all-null sentinel entry, because CPython scans method tables up to that
// entry.
PyMethodDef catalog_compiler_methods[] = {
    fastcall_method<kCompile, catalog_compiler_compile>("compile",
                                                        "compile($self, request_json)\n--\n\n"),
    fastcall_method<kCompileLinkUnit, catalog_compiler_compile_link_unit>(
        "compile_link_unit", "compile_link_unit($self, request_json)\n--\n\n"),
    fastcall_method<kAnalyzeSource, catalog_compiler_analyze_source>(
        "analyze_source", "analyze_source($self, path, source)\n--\n\n"),
    noargs_method<catalog_compiler_clear>("clear", "clear($self)\n--\n\n"),
    {nullptr, nullptr, 0, nullptr},
};
// tp_new goes through new_entry, which binds the zero arguments against kCatalogCompilerNew before
// calling catalog_compiler_new.
PyType_Slot catalog_compiler_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(&new_entry<kCatalogCompilerNew, catalog_compiler_new>)},
    {Py_tp_methods, catalog_compiler_methods},
    {0, nullptr},
};
// basicsize covers the whole Instance wrapper, and dealloc_instance is what releases the record
// held inside it.
const ClassSpec kCatalogCompiler = {
    .name = "CatalogCompiler",
    .doc = "CatalogCompiler()\n--\n\n"
           "Stateful parser cache for one complete project catalog graph.",
    .basicsize = sizeof(Instance<CatalogCompilerRecord>),
    .dealloc = &dealloc_instance<CatalogCompilerRecord>,
    .slots = catalog_compiler_slots,
    .has_constructor = true,
};
ClassCell catalog_compiler_cell;

}  // namespace

// The type is created from kCatalogCompiler on the first call; later calls return the same type
// object from the cell.
PyTypeObject* catalog_compiler_type_object() {
  return catalog_compiler_cell.get(kCatalogCompiler);
}

// The two functions are added first, then the classes. The first failure stops registration and is
// returned, so later members are left out.
Status add_i18n_members(PyObject* module) {
  DRAVO_TRY(add_function(module, &canonicalize_locale_def));
  DRAVO_TRY(add_function(module, &locale_direction_def));
  DRAVO_TRY(add_class(module, text_catalog_type_object()));
  DRAVO_TRY(add_class(module, catalog_compiler_type_object()));
  DRAVO_TRY(add_class(module, compiled_catalog_type_object()));
  return add_class(module, i18n_compile_error_type());
}

}  // namespace dravo::binding
