/*
 * Reads a compile request from JSON text into a CompileRequest, and writes a package spec back as
 * JSON. Each record type has a field table that gives every key as required or defaulted, and its
 * spec rejects unknown keys. The reading callbacks switch on a field's position in that table, so
 * each `case` number must follow the table's order, and `default` takes the last field. Catalog
 * sources reserve their capacity from a scan of the raw string literal before they are decoded.
 */
#include "catalog_compiler/compile_request.h"

#include <array>
#include <utility>

#include "common/json_record.h"

namespace dravo::i18n {
namespace {

using json::Presence;

// The order here is the order of MissingParamType's values. Both the index-to-enum cast when
// reading and the lookup when naming rely on it.
constexpr std::array<std::string_view, 3> kMissingParamTypeNames = {"ignore", "warning", "error"};

// Fields marked kDefault may be left out of the request. Those marked kRequired may not.
constexpr std::array<json::FieldSpec, 7> kRequestFields = {{
    {"schema_version", Presence::kRequired},
    {"active_locales", Presence::kRequired},
    {"fallbacks", Presence::kDefault},
    {"packages", Presence::kRequired},
    {"catalogs", Presence::kRequired},
    {"link_units", Presence::kDefault},
    {"formats", Presence::kDefault},
}};
constexpr json::RecordSpec kRequestSpec = {"struct CompileRequest",
                                           "struct CompileRequest with 7 elements", kRequestFields,
                                           json::UnknownKeys::kReject};

constexpr std::array<json::FieldSpec, 3> kPackageFields = {{
    {"name", Presence::kRequired},
    {"source_locale", Presence::kRequired},
    {"exports", Presence::kDefault},
}};
constexpr json::RecordSpec kPackageSpec = {"struct PackageSpec",
                                           "struct PackageSpec with 3 elements", kPackageFields,
                                           json::UnknownKeys::kReject};

constexpr std::array<json::FieldSpec, 7> kCatalogFields = {{
    {"path", Presence::kRequired},
    {"package", Presence::kRequired},
    {"layer", Presence::kRequired},
    {"precedence", Presence::kRequired},
    {"locale", Presence::kRequired},
    {"source", Presence::kRequired},
    {"missing_param_type", Presence::kDefault},
}};
constexpr json::RecordSpec kCatalogSpec = {"struct CatalogSpec",
                                           "struct CatalogSpec with 7 elements", kCatalogFields,
                                           json::UnknownKeys::kReject};

constexpr std::array<json::FieldSpec, 3> kLinkUnitInputFields = {{
    {"artifact_json", Presence::kRequired},
    {"layer", Presence::kRequired},
    {"precedence", Presence::kRequired},
}};
constexpr json::RecordSpec kLinkUnitInputSpec = {"struct LinkUnitInput",
                                                 "struct LinkUnitInput with 3 elements",
                                                 kLinkUnitInputFields, json::UnknownKeys::kReject};

// On failure the error is passed on and `out` keeps its old value. On success the value is moved
// in.
template <typename T>
json::Status assign(json::Result<T> value, T& out) {
  if (!value) return std::unexpected(std::move(value.error()));
  out = std::move(*value);
  return {};
}

json::Status read_fallbacks(json::Reader& reader, FallbackMap& out) {
  DRAVO_JSON_TRY(reader.begin_object("a map"));
  std::string key;
  while (true) {
    // `next_key` fails, reports no further key (ending the loop), or fills `key` for the list that
    // follows.
    auto more = reader.next_key(key);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) break;
    std::vector<std::string> list;
    DRAVO_JSON_TRY(read_string_list(reader, list));
    // A repeated key keeps its last list: {"fr": ["en"], "fr": ["de"]} ends with fr mapped to
    // ["de"].
    out.insert_or_assign(key, std::move(list));
  }
  return reader.end_object();
}

// The bytes of the JSON string literal that begins at or after `offset` (the
// next double quote), escapes as written: no shorter than the decoded text.
// A catalog's source is long; reserving for it once spares growing it a
// line at a time.
size_t string_literal_extent(std::string_view text, size_t offset) {
  size_t at = text.find('"', offset);
  // With no quote left, nothing is reserved.
  if (at == std::string_view::npos) return 0;
  const size_t begin = at + 1;
  // The closing quote is the first one after an even run of backslashes.
  for (at = text.find('"', begin); at != std::string_view::npos; at = text.find('"', at + 1)) {
    size_t backslashes = 0;
    while (at - backslashes > begin && text[at - backslashes - 1] == '\\') ++backslashes;
    if (backslashes % 2 == 0) return at - begin;
  }
  // An unterminated literal counts every byte to the end of the text.
  return text.size() - begin;
}

json::Status read_source(json::Reader& reader, std::string& out) {
  // Capacity is reserved only when a string comes next. Anything else is left to `read_string` to
  // report.
  if (reader.peek() == json::Next::kString)
    out.reserve(string_literal_extent(reader.text(), reader.offset()));
  return reader.read_string(out, "a string");
}

json::Status read_catalog_spec(json::Reader& reader, CatalogSpec& out) {
  return json::read_record(reader, kCatalogSpec, [&](size_t field) -> json::Status {
    switch (field) {
      case 0: return read_name(reader, out.path, "catalog `path`");
      case 1: return reader.read_string(out.package, "a string");
      case 2: return read_name(reader, out.layer, "catalog `layer`");
      case 3: return assign(reader.read_i32(), out.precedence);
      case 4: return reader.read_string(out.locale, "a string");
      case 5: return read_source(reader, out.source);
      // `default` handles the seventh field, missing_param_type.
      default: return assign(read_missing_param_type(reader), out.missing_param_type);
    }
  });
}

json::Status read_link_unit_input(json::Reader& reader, LinkUnitInput& out) {
  return json::read_record(reader, kLinkUnitInputSpec, [&](size_t field) -> json::Status {
    switch (field) {
      case 0: return reader.read_string(out.artifact_json, "a string");
      case 1: return read_name(reader, out.layer, "link unit `layer`");
      default: return assign(reader.read_i32(), out.precedence);
    }
  });
}

}  // namespace

json::Status read_name(json::Reader& reader, std::string& out, std::string_view what) {
  DRAVO_JSON_TRY(reader.read_string(out, "a string"));
  // An empty string is rejected with a message naming the field from `what`.
  if (!out.empty()) return {};
  return std::unexpected(reader.error("invalid value: string \"\", expected a non-empty " +
                                      std::string(what)));
}

std::string_view missing_param_type_name(MissingParamType value) {
  // `value` must be one of the three enumerators, since it indexes the three-name table directly.
  return kMissingParamTypeNames[static_cast<size_t>(value)];
}

json::Status read_string_list(json::Reader& reader, std::vector<std::string>& out) {
  return read_json_list(reader, out, [&](std::string& item) { return reader.read_string(item, "a string"); });
}

json::Result<MissingParamType> read_missing_param_type(json::Reader& reader) {
  // `read_unit_variant` yields the position of the matched name in the table, which the cast then
  // turns into the enum.
  auto index = json::read_unit_variant(reader, kMissingParamTypeNames);
  if (!index) return std::unexpected(std::move(index.error()));
  return static_cast<MissingParamType>(*index);
}

json::Status read_package_spec(json::Reader& reader, PackageSpec& out) {
  return json::read_record(reader, kPackageSpec, [&](size_t field) -> json::Status {
    switch (field) {
      case 0: return read_name(reader, out.name, "package `name`");
      case 1: return read_name(reader, out.source_locale, "package `source_locale`");
      default: return read_string_list(reader, out.exports);
    }
  });
}

json::Result<CompileRequest> read_compile_request(std::string_view text) {
  json::Reader reader(text);
  CompileRequest request;
  // Cases 0 to 5 follow the first six fields of kRequestFields, and `default` reads `formats`.
  DRAVO_JSON_TRY(json::read_record(reader, kRequestSpec, [&](size_t field) -> json::Status {
    switch (field) {
      case 0: return assign(reader.read_u32(), request.schema_version);
      case 1: return read_string_list(reader, request.active_locales);
      case 2: return read_fallbacks(reader, request.fallbacks);
      case 3:
        return read_json_list(reader, request.packages,
                         [&](PackageSpec& p) { return read_package_spec(reader, p); });
      case 4:
        return read_json_list(reader, request.catalogs,
                         [&](CatalogSpec& c) { return read_catalog_spec(reader, c); });
      case 5:
        return read_json_list(reader, request.link_units,
                         [&](LinkUnitInput& u) { return read_link_unit_input(reader, u); });
      default: return assign(deserialize_format_registry_spec(reader), request.formats);
    }
  }));
  // `finish` runs once the top-level record is read. Its error, if any, is returned instead of the
  // request.
  DRAVO_JSON_TRY(reader.finish());
  return request;
}

void write_package_spec_json(json::Writer& writer, const PackageSpec& package) {
  writer.begin_object();
  writer.string_field("name", package.name);
  writer.string_field("source_locale", package.source_locale);
  // `exports` is always written, as [] when the list is empty, after `name` and `source_locale`.
  writer.key("exports");
  writer.begin_array();
  for (const std::string& id : package.exports) writer.string(id);
  writer.end_array();
  writer.end_object();
}

}  // namespace dravo::i18n
