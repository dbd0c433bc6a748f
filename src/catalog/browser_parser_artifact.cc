/*
 * Builds the browser parser artifact for one locale. It parses the locale, builds number and
 * percent parser data from the runtime's format registry, writes each map to JSON text, and then
 * wraps both texts in one object stamped with a SHA-256 revision. Each step returns its error as
 * soon as it fails, so later steps never run on partial data.
 */
#include "catalog/browser_parser_artifact.h"

#include "common/json_writer.h"
#include "common/sha256.h"
#include "locale/locale_id.h"
#include "locale/parser_data.h"

namespace dravo::i18n {
namespace {

I18nError parser_json_error(const json::Error& error) {
  return i18n_error("I18N_BROWSER_PARSER_JSON", error.message());
}

// One parser-data map as JSON text.
template <typename Map, typename Write>
I18nResult<std::string> map_json(const Map& map, Write write) {
  json::Writer writer;
  write(writer, map);
  auto text = std::move(writer).finish();
  // A failed finish, such as invalid UTF-8 in a written string, becomes an
  // I18N_BROWSER_PARSER_JSON error.
  if (!text) return std::unexpected(parser_json_error(text.error()));
  return std::move(*text);
}

}  // namespace

I18nResult<std::string> browser_parser_artifact_json(const CatalogRuntime& runtime,
                                                     std::string_view locale) {
  auto parsed = parse_format_locale(locale);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  auto numbers = build_number_parser_data(runtime.formats.number, *parsed);
  if (!numbers) return std::unexpected(std::move(numbers.error()));
  auto percents = build_percent_parser_data(runtime.formats.percent, *parsed);
  if (!percents) return std::unexpected(std::move(percents.error()));
  auto number_json = map_json(*numbers, write_number_parser_map_json);
  // The result already has the function's type, so its error passes through unchanged.
  if (!number_json) return number_json;
  auto percent_json = map_json(*percents, write_percent_parser_map_json);
  if (!percent_json) return percent_json;
  return write_browser_parser_artifact(locale, runtime.formats_revision, *number_json, *percent_json);
}

I18nResult<std::string> write_browser_parser_artifact(std::string_view locale,
                                                      std::string_view formats_revision,
                                                      std::string_view number_json,
                                                      std::string_view percent_json) {
  // This array is only hashed. It holds the same locale, revision and raw map texts that the
  // artifact embeds, so equal inputs always give an equal revision.
  json::Writer semantic;
  semantic.begin_array();
  semantic.uint(1);
  semantic.string(locale);
  semantic.string(formats_revision);
  semantic.raw(number_json);
  semantic.raw(percent_json);
  semantic.end_array();
  auto semantic_text = std::move(semantic).finish();
  // Bad text in the locale or revision fails here, before any artifact is written.
  if (!semantic_text) return std::unexpected(parser_json_error(semantic_text.error()));

  json::Writer artifact;
  // Fields are written by hand in ascending key order, so "revision" must stay between "percent"
  // and "schema_version".
  artifact.begin_object();
  artifact.string_field("formats_revision", formats_revision);
  artifact.string_field("locale", locale);
  artifact.key("number");
  artifact.raw(number_json);
  artifact.key("percent");
  artifact.raw(percent_json);
  artifact.string_field("revision", sha256_hex(*semantic_text));
  artifact.uint_field("schema_version", 1);
  artifact.end_object();
  auto text = std::move(artifact).finish();
  if (!text) return std::unexpected(parser_json_error(text.error()));
  return std::move(*text);
}

}  // namespace dravo::i18n
