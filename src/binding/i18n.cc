// The `i18n` submodule: locale functions, TextCatalog, CatalogCompiler and
// CompiledCatalog.
#include "binding/binder.h"
#include "binding/class_object.h"
#include "binding/class_objects.h"
#include "binding/module_builder.h"
#include "i18n/locale_functions.h"

namespace dravo::binding {
namespace {

// Records behind the classes; their subsystems fill them.
struct TextCatalogRecord {
  std::string origin;
};
struct CatalogCompilerRecord {};
struct CompiledCatalogRecord {
  std::string revision;
  std::string formats_revision;
};

PyResult<const TextCatalogRecord*> borrow_text_catalog(PyObject* object) {
  return borrow<TextCatalogRecord>(object, text_catalog_type_object(), "TextCatalog");
}
PyResult<const CatalogCompilerRecord*> borrow_catalog_compiler(PyObject* object) {
  return borrow<CatalogCompilerRecord>(object, catalog_compiler_type_object(), "CatalogCompiler");
}
PyResult<const CompiledCatalogRecord*> borrow_compiled_catalog(PyObject* object) {
  return borrow<CompiledCatalogRecord>(object, compiled_catalog_type_object(), "CompiledCatalog");
}

// --- module functions --------------------------------------------------------

constexpr auto kCanonicalizeLocale = signature("canonicalize_locale()", 1, "value");
constexpr auto kLocaleDirection = signature("locale_direction()", 1, "value");

PyResult<Ref> canonicalize_locale(PyObject* /*module*/, const BoundArgs<1>& args) {
  DRAVO_ASSIGN_OR_RETURN(std::string_view value, args.get(0, to_str_view));
  auto locale = i18n::canonicalize_locale(value);
  if (!locale) return fail(lazy_value_error(std::move(locale.error())));
  return py_str(*locale);
}

PyResult<Ref> locale_direction(PyObject* /*module*/, const BoundArgs<1>& args) {
  DRAVO_ASSIGN_OR_RETURN(std::string_view value, args.get(0, to_str_view));
  auto direction = i18n::locale_direction(value);
  if (!direction) return fail(lazy_value_error(std::move(direction.error())));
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

// --- TextCatalog ----------------------------------------------------------------

constexpr auto kTextCatalogNew =
    signature("TextCatalog.__new__()", 3, "locale", "source", "origin");

PyResult<Ref> text_catalog_new(PyTypeObject* /*cls*/, const BoundArgs<3>& args) {
  return pending_body<kTextCatalogNew, to_str_view, to_str_view, to_str_view>(nullptr, args);
}

PyResult<Ref> text_catalog_entries(PyObject* self) {
  DRAVO_TRY(borrow_text_catalog(self));
  return not_built_yet("TextCatalog.entries");
}

constexpr auto kTextCatalogFormat =
    signature("TextCatalog.format()", 1, "message_id", "attribute");

PyResult<Ref> text_catalog_format(PyObject* self, const BoundArgs<2>& args) {
  DRAVO_TRY(borrow_text_catalog(self));
  return pending_body<kTextCatalogFormat, to_str_view, to_optional_str_view>(self, args);
}

PyResult<Ref> text_catalog_origin(PyObject* self) {
  DRAVO_ASSIGN_OR_RETURN(const TextCatalogRecord* catalog, borrow_text_catalog(self));
  return py_str(catalog->origin);
}

PyMethodDef text_catalog_methods[] = {
    noargs_method<text_catalog_entries>("entries", "entries($self)\n--\n\n"),
    fastcall_method<kTextCatalogFormat, text_catalog_format>(
        "format", "format($self, message_id, attribute=None)\n--\n\n"),
    {nullptr, nullptr, 0, nullptr},
};
PyGetSetDef text_catalog_getset[] = {
    getter<text_catalog_origin>("origin"),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
PyType_Slot text_catalog_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(&new_entry<kTextCatalogNew, text_catalog_new>)},
    {Py_tp_methods, text_catalog_methods},
    {Py_tp_getset, text_catalog_getset},
    {0, nullptr},
};
const ClassSpec kTextCatalog = {
    .name = "TextCatalog",
    .doc = "TextCatalog(locale, source, origin)\n--\n\n"
           "A checked expression-free source unit kept for compatibility.",
    .basicsize = sizeof(Instance<TextCatalogRecord>),
    .dealloc = &dealloc_instance<TextCatalogRecord>,
    .slots = text_catalog_slots,
    .has_constructor = true,
};
ClassCell text_catalog_cell;

// --- CatalogCompiler ------------------------------------------------------------

constexpr auto kCatalogCompilerNew = signature("CatalogCompiler.__new__()", 0);

PyResult<Ref> catalog_compiler_new(PyTypeObject* cls, const BoundArgs<0>& /*args*/) {
  return wrap(cls, CatalogCompilerRecord{});
}

constexpr auto kCompile = signature("CatalogCompiler.compile()", 1, "request_json");
constexpr auto kCompileLinkUnit =
    signature("CatalogCompiler.compile_link_unit()", 1, "request_json");
constexpr auto kAnalyzeSource = signature("CatalogCompiler.analyze_source()", 2, "path", "source");

PyResult<Ref> catalog_compiler_compile(PyObject* self, const BoundArgs<1>& args) {
  DRAVO_TRY(borrow_catalog_compiler(self));
  return pending_body<kCompile, to_str_view>(self, args);
}

PyResult<Ref> catalog_compiler_compile_link_unit(PyObject* self, const BoundArgs<1>& args) {
  DRAVO_TRY(borrow_catalog_compiler(self));
  return pending_body<kCompileLinkUnit, to_str_view>(self, args);
}

PyResult<Ref> catalog_compiler_analyze_source(PyObject* self, const BoundArgs<2>& args) {
  DRAVO_TRY(borrow_catalog_compiler(self));
  return pending_body<kAnalyzeSource, to_str_view, to_str_view>(self, args);
}

PyResult<Ref> catalog_compiler_clear(PyObject* self) {
  DRAVO_TRY(borrow_catalog_compiler(self));
  return py_none();
}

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
PyType_Slot catalog_compiler_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(&new_entry<kCatalogCompilerNew, catalog_compiler_new>)},
    {Py_tp_methods, catalog_compiler_methods},
    {0, nullptr},
};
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

// --- CompiledCatalog ------------------------------------------------------------

PyResult<Ref> compiled_catalog_schema_version(PyObject* self) {
  DRAVO_TRY(borrow_compiled_catalog(self));
  return py_int(1);
}
PyResult<Ref> compiled_catalog_revision(PyObject* self) {
  DRAVO_ASSIGN_OR_RETURN(const CompiledCatalogRecord* catalog, borrow_compiled_catalog(self));
  return py_str(catalog->revision);
}
PyResult<Ref> compiled_catalog_formats_revision(PyObject* self) {
  DRAVO_ASSIGN_OR_RETURN(const CompiledCatalogRecord* catalog, borrow_compiled_catalog(self));
  return py_str(catalog->formats_revision);
}

PyResult<Ref> compiled_catalog_artifact_json(PyObject* self) {
  DRAVO_TRY(borrow_compiled_catalog(self));
  return not_built_yet("CompiledCatalog.artifact_json");
}

// A CompiledCatalog method whose core is not built yet: borrows the catalog,
// converts the arguments with `converters` and raises NotImplementedError.
template <const auto& Sig, auto... Converters>
PyResult<Ref> compiled_catalog_stub(PyObject* self, const BoundArgs<sizeof...(Converters)>& args) {
  DRAVO_TRY(borrow_compiled_catalog(self));
  return pending_body<Sig, Converters...>(self, args);
}

template <const auto& Sig, auto... Converters>
PyMethodDef compiled_catalog_method(const char* name, const char* doc) {
  return fastcall_method<Sig, compiled_catalog_stub<Sig, Converters...>>(name, doc);
}

constexpr auto str_arg = to_str_view;
constexpr auto optional_str_arg = to_optional_str_view;
constexpr auto i32_arg = to_i32;
constexpr auto u8_arg = to_u8;
constexpr auto str_list_arg = to_string_vector;

#define DRAVO_SIG(var, name, required, ...) \
  constexpr auto var = signature("CompiledCatalog." name "()", required, __VA_ARGS__)

DRAVO_SIG(kBrowserArtifactJson, "browser_artifact_json", 2, "locale", "request_json");
DRAVO_SIG(kBrowserParserArtifactJson, "browser_parser_artifact_json", 1, "locale");
DRAVO_SIG(kFormat, "format", 2, "locale", "message_id", "args_json", "attribute");
DRAVO_SIG(kResolveJson, "resolve_json", 2, "locale", "message_id", "args_json", "attribute");
DRAVO_SIG(kResolveRichJson, "resolve_rich_json", 4, "locale", "message_id", "args_json",
          "slot_names_json", "attribute");
DRAVO_SIG(kFormatNumber, "format_number", 3, "locale", "profile", "value");
DRAVO_SIG(kParseNumberJson, "parse_number_json", 3, "locale", "profile", "input");
DRAVO_SIG(kFormatPercent, "format_percent", 3, "locale", "profile", "value");
DRAVO_SIG(kParsePercentJson, "parse_percent_json", 3, "locale", "profile", "input");
DRAVO_SIG(kFormatCurrency, "format_currency", 4, "locale", "profile", "value", "currency");
DRAVO_SIG(kFormatDate, "format_date", 5, "locale", "profile", "year", "month", "day");
DRAVO_SIG(kParseDateJson, "parse_date_json", 3, "locale", "profile", "input");
DRAVO_SIG(kParseDateSegmentsJson, "parse_date_segments_json", 5, "locale", "profile", "year",
          "month", "day");
DRAVO_SIG(kFormatTime, "format_time", 6, "locale", "profile", "hour", "minute", "second",
          "nanosecond");
DRAVO_SIG(kParseTimeJson, "parse_time_json", 3, "locale", "profile", "input");
DRAVO_SIG(kParseTimeSegmentsJson, "parse_time_segments_json", 6, "locale", "profile", "hour",
          "minute", "second", "day_period");
DRAVO_SIG(kFormatDatetime, "format_datetime", 13, "locale", "profile", "year", "month", "day",
          "hour", "minute", "second", "nanosecond", "time_zone", "offset_seconds",
          "epoch_seconds");
DRAVO_SIG(kParseDatetimeJson, "parse_datetime_json", 3, "locale", "profile", "input");
DRAVO_SIG(kParseDatetimeSegmentsJson, "parse_datetime_segments_json", 9, "locale", "profile",
          "year", "month", "day", "hour", "minute", "second", "day_period");
DRAVO_SIG(kFormatRelativeTime, "format_relative_time", 4, "locale", "profile", "value", "unit");
DRAVO_SIG(kFormatList, "format_list", 3, "locale", "profile", "values");
DRAVO_SIG(kFormatUnit, "format_unit", 4, "locale", "profile", "value", "unit");

#undef DRAVO_SIG

constexpr auto nanosecond_arg = extract_u32_arg;

PyMethodDef compiled_catalog_methods[] = {
    noargs_method<compiled_catalog_artifact_json>("artifact_json", "artifact_json($self)\n--\n\n"),
    compiled_catalog_method<kBrowserArtifactJson, str_arg, str_arg>(
        "browser_artifact_json", "browser_artifact_json($self, locale, request_json)\n--\n\n"),
    compiled_catalog_method<kBrowserParserArtifactJson, str_arg>(
        "browser_parser_artifact_json", "browser_parser_artifact_json($self, locale)\n--\n\n"),
    compiled_catalog_method<kFormat, str_arg, str_arg, str_arg, optional_str_arg>(
        "format", "format($self, locale, message_id, args_json=\"{}\", attribute=None)\n--\n\n"),
    compiled_catalog_method<kResolveJson, str_arg, str_arg, str_arg, optional_str_arg>(
        "resolve_json",
        "resolve_json($self, locale, message_id, args_json=\"{}\", attribute=None)\n--\n\n"),
    compiled_catalog_method<kResolveRichJson, str_arg, str_arg, str_arg, str_arg,
                            optional_str_arg>(
        "resolve_rich_json",
        "resolve_rich_json($self, locale, message_id, args_json, slot_names_json, "
        "attribute=None)\n--\n\n"),
    compiled_catalog_method<kFormatNumber, str_arg, str_arg, str_arg>(
        "format_number", "format_number($self, locale, profile, value)\n--\n\n"),
    compiled_catalog_method<kParseNumberJson, str_arg, str_arg, str_arg>(
        "parse_number_json", "parse_number_json($self, locale, profile, input)\n--\n\n"),
    compiled_catalog_method<kFormatPercent, str_arg, str_arg, str_arg>(
        "format_percent", "format_percent($self, locale, profile, value)\n--\n\n"),
    compiled_catalog_method<kParsePercentJson, str_arg, str_arg, str_arg>(
        "parse_percent_json", "parse_percent_json($self, locale, profile, input)\n--\n\n"),
    compiled_catalog_method<kFormatCurrency, str_arg, str_arg, str_arg, str_arg>(
        "format_currency", "format_currency($self, locale, profile, value, currency)\n--\n\n"),
    compiled_catalog_method<kFormatDate, str_arg, str_arg, i32_arg, u8_arg, u8_arg>(
        "format_date", "format_date($self, locale, profile, year, month, day)\n--\n\n"),
    compiled_catalog_method<kParseDateJson, str_arg, str_arg, str_arg>(
        "parse_date_json", "parse_date_json($self, locale, profile, input)\n--\n\n"),
    compiled_catalog_method<kParseDateSegmentsJson, str_arg, str_arg, str_arg, str_arg, str_arg>(
        "parse_date_segments_json",
        "parse_date_segments_json($self, locale, profile, year, month, day)\n--\n\n"),
    compiled_catalog_method<kFormatTime, str_arg, str_arg, u8_arg, u8_arg, u8_arg,
                            nanosecond_arg>(
        "format_time",
        "format_time($self, locale, profile, hour, minute, second, nanosecond)\n--\n\n"),
    compiled_catalog_method<kParseTimeJson, str_arg, str_arg, str_arg>(
        "parse_time_json", "parse_time_json($self, locale, profile, input)\n--\n\n"),
    compiled_catalog_method<kParseTimeSegmentsJson, str_arg, str_arg, str_arg, str_arg,
                            optional_str_arg, optional_str_arg>(
        "parse_time_segments_json",
        "parse_time_segments_json($self, locale, profile, hour, minute, second, "
        "day_period)\n--\n\n"),
    compiled_catalog_method<kFormatDatetime, str_arg, str_arg, i32_arg, u8_arg, u8_arg, u8_arg,
                            u8_arg, u8_arg, nanosecond_arg, str_arg, extract_offset_seconds_arg,
                            extract_epoch_seconds_arg>(
        "format_datetime",
        "format_datetime($self, locale, profile, year, month, day, hour, minute, second, "
        "nanosecond, time_zone, offset_seconds, epoch_seconds)\n--\n\n"),
    compiled_catalog_method<kParseDatetimeJson, str_arg, str_arg, str_arg>(
        "parse_datetime_json", "parse_datetime_json($self, locale, profile, input)\n--\n\n"),
    compiled_catalog_method<kParseDatetimeSegmentsJson, str_arg, str_arg, str_arg, str_arg,
                            str_arg, str_arg, str_arg, optional_str_arg, optional_str_arg>(
        "parse_datetime_segments_json",
        "parse_datetime_segments_json($self, locale, profile, year, month, day, hour, minute, "
        "second, day_period)\n--\n\n"),
    compiled_catalog_method<kFormatRelativeTime, str_arg, str_arg, str_arg, str_arg>(
        "format_relative_time", "format_relative_time($self, locale, profile, value, unit)\n--\n\n"),
    compiled_catalog_method<kFormatList, str_arg, str_arg, str_list_arg>(
        "format_list", "format_list($self, locale, profile, values)\n--\n\n"),
    compiled_catalog_method<kFormatUnit, str_arg, str_arg, str_arg, str_arg>(
        "format_unit", "format_unit($self, locale, profile, value, unit)\n--\n\n"),
    {nullptr, nullptr, 0, nullptr},
};
PyGetSetDef compiled_catalog_getset[] = {
    getter<compiled_catalog_schema_version>("schema_version"),
    getter<compiled_catalog_revision>("revision"),
    getter<compiled_catalog_formats_revision>("formats_revision"),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
PyType_Slot compiled_catalog_slots[] = {
    {Py_tp_methods, compiled_catalog_methods},
    {Py_tp_getset, compiled_catalog_getset},
    {0, nullptr},
};
const ClassSpec kCompiledCatalog = {
    .name = "CompiledCatalog",
    .doc = "Immutable checked project catalog and runtime.",
    .basicsize = sizeof(Instance<CompiledCatalogRecord>),
    .dealloc = &dealloc_instance<CompiledCatalogRecord>,
    .slots = compiled_catalog_slots,
};
ClassCell compiled_catalog_cell;

}  // namespace

PyTypeObject* text_catalog_type_object() { return text_catalog_cell.get(kTextCatalog); }
PyTypeObject* catalog_compiler_type_object() {
  return catalog_compiler_cell.get(kCatalogCompiler);
}
PyTypeObject* compiled_catalog_type_object() {
  return compiled_catalog_cell.get(kCompiledCatalog);
}

Status add_i18n_members(PyObject* module) {
  DRAVO_TRY(add_function(module, &canonicalize_locale_def));
  DRAVO_TRY(add_function(module, &locale_direction_def));
  DRAVO_TRY(add_class(module, text_catalog_type_object()));
  DRAVO_TRY(add_class(module, catalog_compiler_type_object()));
  DRAVO_TRY(add_class(module, compiled_catalog_type_object()));
  return add_class(module, i18n_compile_error_type());
}

}  // namespace dravo::binding
