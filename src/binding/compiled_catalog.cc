// The Python class CompiledCatalog of the `i18n` submodule: the checked
// runtime of one compile result. Every failure leaves as I18nCompileError.
#include "binding/compiled_catalog.h"

#include <array>
#include <tuple>

#include "binding/binder.h"
#include "binding/class_object.h"
#include "binding/class_objects.h"
#include "binding/i18n_error.h"
#include "i18n/browser_artifact.h"
#include "i18n/browser_parser_artifact.h"
#include "i18n/currency_format.h"
#include "i18n/list_format.h"
#include "i18n/message_resolution.h"
#include "i18n/number_format.h"
#include "i18n/number_parse.h"
#include "i18n/percent_format.h"
#include "i18n/percent_parse.h"
#include "i18n/relative_time_format.h"
#include "i18n/rich_resolution.h"
#include "i18n/unit_format.h"

namespace dravo::binding {
namespace {

struct CompiledCatalogRecord {
  std::string artifact_json;
  i18n::CatalogRuntime runtime;
};

PyResult<const CompiledCatalogRecord*> borrow_compiled_catalog(PyObject* object) {
  return borrow<CompiledCatalogRecord>(object, compiled_catalog_type_object(), "CompiledCatalog");
}

// The str result of a core operation, or its error as I18nCompileError.
PyResult<Ref> text_or_raise(i18n::I18nResult<std::string> result) {
  if (!result) return fail(i18n_error_to_py_err(std::move(result.error())));
  return py_str(*result);
}

PyResult<Ref> compiled_catalog_schema_version(PyObject* self) {
  DRAVO_TRY(borrow_compiled_catalog(self));
  return py_int(1);
}
PyResult<Ref> compiled_catalog_revision(PyObject* self) {
  DRAVO_ASSIGN_OR_RETURN(const CompiledCatalogRecord* catalog, borrow_compiled_catalog(self));
  return py_str(catalog->runtime.revision);
}
PyResult<Ref> compiled_catalog_formats_revision(PyObject* self) {
  DRAVO_ASSIGN_OR_RETURN(const CompiledCatalogRecord* catalog, borrow_compiled_catalog(self));
  return py_str(catalog->runtime.formats_revision);
}
PyResult<Ref> compiled_catalog_artifact_json(PyObject* self) {
  DRAVO_ASSIGN_OR_RETURN(const CompiledCatalogRecord* catalog, borrow_compiled_catalog(self));
  return py_str(catalog->artifact_json);
}

// A CompiledCatalog method whose core is not wired yet: borrows the catalog,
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


// format / resolve_json: (locale, message_id, args_json="{}", attribute=None).
struct MessageCall {
  std::string_view locale;
  std::string_view message_id;
  std::string_view args_json;
  std::optional<std::string_view> attribute;
};

PyResult<MessageCall> message_call(const BoundArgs<4>& args) {
  MessageCall call;
  DRAVO_ASSIGN_OR_RETURN(call.locale, args.get(0, to_str_view));
  DRAVO_ASSIGN_OR_RETURN(call.message_id, args.get(1, to_str_view));
  DRAVO_ASSIGN_OR_RETURN(call.args_json, args.get_or(2, to_str_view, std::string_view("{}")));
  DRAVO_ASSIGN_OR_RETURN(call.attribute, args.get_or(3, to_optional_str_view, std::nullopt));
  return call;
}

i18n::I18nResult<i18n::ResolvedMessage> resolve(const CompiledCatalogRecord& catalog,
                                                const MessageCall& call) {
  return i18n::resolve_message(catalog.runtime, call.locale, call.message_id, call.args_json,
                               call.attribute);
}

PyResult<Ref> compiled_catalog_format(PyObject* self, const BoundArgs<4>& args) {
  DRAVO_ASSIGN_OR_RETURN(const CompiledCatalogRecord* catalog, borrow_compiled_catalog(self));
  DRAVO_ASSIGN_OR_RETURN(MessageCall call, message_call(args));
  auto resolved = resolve(*catalog, call);
  if (!resolved) return fail(i18n_error_to_py_err(std::move(resolved.error())));
  return py_str(resolved->text);
}

PyResult<Ref> compiled_catalog_resolve_json(PyObject* self, const BoundArgs<4>& args) {
  DRAVO_ASSIGN_OR_RETURN(const CompiledCatalogRecord* catalog, borrow_compiled_catalog(self));
  DRAVO_ASSIGN_OR_RETURN(MessageCall call, message_call(args));
  auto resolved = resolve(*catalog, call);
  if (!resolved) return fail(i18n_error_to_py_err(std::move(resolved.error())));
  return text_or_raise(i18n::write_resolved_message_json(*resolved));
}

PyResult<Ref> compiled_catalog_resolve_rich_json(PyObject* self, const BoundArgs<5>& args) {
  DRAVO_ASSIGN_OR_RETURN(const CompiledCatalogRecord* catalog, borrow_compiled_catalog(self));
  DRAVO_ASSIGN_OR_RETURN(std::string_view locale, args.get(0, to_str_view));
  DRAVO_ASSIGN_OR_RETURN(std::string_view message_id, args.get(1, to_str_view));
  DRAVO_ASSIGN_OR_RETURN(std::string_view args_json, args.get(2, to_str_view));
  DRAVO_ASSIGN_OR_RETURN(std::string_view slot_names_json, args.get(3, to_str_view));
  DRAVO_ASSIGN_OR_RETURN(std::optional<std::string_view> attribute,
                         args.get_or(4, to_optional_str_view, std::nullopt));
  return text_or_raise(i18n::resolve_rich_json(catalog->runtime, locale, message_id, args_json,
                                               slot_names_json, attribute));
}

PyResult<Ref> compiled_catalog_browser_artifact_json(PyObject* self, const BoundArgs<2>& args) {
  DRAVO_ASSIGN_OR_RETURN(const CompiledCatalogRecord* catalog, borrow_compiled_catalog(self));
  DRAVO_ASSIGN_OR_RETURN(std::string_view locale, args.get(0, to_str_view));
  DRAVO_ASSIGN_OR_RETURN(std::string_view request_json, args.get(1, to_str_view));
  return text_or_raise(i18n::browser_artifact_json(catalog->runtime, locale, request_json));
}

PyResult<Ref> compiled_catalog_browser_parser_artifact_json(PyObject* self, const BoundArgs<1>& args) {
  DRAVO_ASSIGN_OR_RETURN(const CompiledCatalogRecord* catalog, borrow_compiled_catalog(self));
  DRAVO_ASSIGN_OR_RETURN(std::string_view locale, args.get(0, to_str_view));
  return text_or_raise(i18n::browser_parser_artifact_json(catalog->runtime, locale));
}

// Operations over the catalog's profile registry whose arguments are all
// texts: (locale, profile, text...) -> text.
template <auto Operation, size_t N>
PyResult<Ref> registry_text_operation(PyObject* self, const BoundArgs<N>& args) {
  DRAVO_ASSIGN_OR_RETURN(const CompiledCatalogRecord* catalog, borrow_compiled_catalog(self));
  std::array<std::string_view, N> texts;
  for (size_t i = 0; i < N; ++i) {
    DRAVO_ASSIGN_OR_RETURN(texts[i], args.get(i, to_str_view));
  }
  return text_or_raise(std::apply(
      [&](auto... text) { return Operation(catalog->runtime.formats, text...); }, texts));
}

i18n::I18nResult<std::string> format_percent(const i18n::FormatRegistrySpec& formats,
                                             std::string_view locale, std::string_view profile,
                                             std::string_view value) {
  return i18n::format_percent_with_profile(formats.percent, locale, profile, value);
}

i18n::I18nResult<std::string> parse_percent(const i18n::FormatRegistrySpec& formats,
                                            std::string_view locale, std::string_view profile,
                                            std::string_view input) {
  return i18n::parse_percent_json(formats.percent, locale, profile, input);
}

i18n::I18nResult<std::string> format_currency(const i18n::FormatRegistrySpec& formats,
                                              std::string_view locale, std::string_view profile,
                                              std::string_view value, std::string_view currency) {
  return i18n::format_currency_with_profile(formats.currency, locale, profile, value, currency);
}

i18n::I18nResult<std::string> format_relative_time(const i18n::FormatRegistrySpec& formats,
                                                   std::string_view locale, std::string_view profile,
                                                   std::string_view value, std::string_view unit) {
  return i18n::format_relative_time_with_profile(formats.relative_time, locale, profile, value, unit);
}

i18n::I18nResult<std::string> format_unit(const i18n::FormatRegistrySpec& formats,
                                          std::string_view locale, std::string_view profile,
                                          std::string_view value, std::string_view unit) {
  return i18n::format_unit_with_profile(formats.unit, locale, profile, value, unit);
}

PyResult<Ref> compiled_catalog_format_list(PyObject* self, const BoundArgs<3>& args) {
  DRAVO_ASSIGN_OR_RETURN(const CompiledCatalogRecord* catalog, borrow_compiled_catalog(self));
  DRAVO_ASSIGN_OR_RETURN(std::string_view locale, args.get(0, to_str_view));
  DRAVO_ASSIGN_OR_RETURN(std::string_view profile, args.get(1, to_str_view));
  DRAVO_ASSIGN_OR_RETURN(std::vector<std::string> values, args.get(2, to_string_vector));
  return text_or_raise(
      i18n::format_list_with_profile(catalog->runtime.formats.list, locale, profile, values));
}

i18n::I18nResult<std::string> format_number(const i18n::FormatRegistrySpec& formats,
                                            std::string_view locale, std::string_view profile,
                                            std::string_view value) {
  return i18n::format_number_with_profile(formats.number, locale, profile, value);
}

i18n::I18nResult<std::string> parse_number(const i18n::FormatRegistrySpec& formats,
                                           std::string_view locale, std::string_view profile,
                                           std::string_view input) {
  return i18n::parse_number_json(formats.number, locale, profile, input);
}

PyMethodDef compiled_catalog_methods[] = {
    noargs_method<compiled_catalog_artifact_json>("artifact_json", "artifact_json($self)\n--\n\n"),
    fastcall_method<kBrowserArtifactJson, compiled_catalog_browser_artifact_json>(
        "browser_artifact_json", "browser_artifact_json($self, locale, request_json)\n--\n\n"),
    fastcall_method<kBrowserParserArtifactJson, compiled_catalog_browser_parser_artifact_json>(
        "browser_parser_artifact_json", "browser_parser_artifact_json($self, locale)\n--\n\n"),
    fastcall_method<kFormat, compiled_catalog_format>(
        "format", "format($self, locale, message_id, args_json=\"{}\", attribute=None)\n--\n\n"),
    fastcall_method<kResolveJson, compiled_catalog_resolve_json>(
        "resolve_json",
        "resolve_json($self, locale, message_id, args_json=\"{}\", attribute=None)\n--\n\n"),
    fastcall_method<kResolveRichJson, compiled_catalog_resolve_rich_json>(
        "resolve_rich_json",
        "resolve_rich_json($self, locale, message_id, args_json, slot_names_json, "
        "attribute=None)\n--\n\n"),
    fastcall_method<kFormatNumber, registry_text_operation<format_number, 3>>(
        "format_number", "format_number($self, locale, profile, value)\n--\n\n"),
    fastcall_method<kParseNumberJson, registry_text_operation<parse_number, 3>>(
        "parse_number_json", "parse_number_json($self, locale, profile, input)\n--\n\n"),
    fastcall_method<kFormatPercent, registry_text_operation<format_percent, 3>>(
        "format_percent", "format_percent($self, locale, profile, value)\n--\n\n"),
    fastcall_method<kParsePercentJson, registry_text_operation<parse_percent, 3>>(
        "parse_percent_json", "parse_percent_json($self, locale, profile, input)\n--\n\n"),
    fastcall_method<kFormatCurrency, registry_text_operation<format_currency, 4>>(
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
    fastcall_method<kFormatRelativeTime, registry_text_operation<format_relative_time, 4>>(
        "format_relative_time", "format_relative_time($self, locale, profile, value, unit)\n--\n\n"),
    fastcall_method<kFormatList, compiled_catalog_format_list>(
        "format_list", "format_list($self, locale, profile, values)\n--\n\n"),
    fastcall_method<kFormatUnit, registry_text_operation<format_unit, 4>>(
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

PyTypeObject* compiled_catalog_type_object() {
  return compiled_catalog_cell.get(kCompiledCatalog);
}

PyResult<Ref> new_compiled_catalog(std::string artifact_json, i18n::CatalogRuntime runtime) {
  return wrap(compiled_catalog_type_object(),
              CompiledCatalogRecord{std::move(artifact_json), std::move(runtime)});
}

}  // namespace dravo::binding
