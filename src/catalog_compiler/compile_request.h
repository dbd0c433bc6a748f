// The compile request: the JSON text that describes one complete project
// catalog graph for CatalogCompiler.compile and compile_link_unit.
//
// The reader checks shape (which keys, which JSON types, integer widths)
// and that the names a compiled artifact records are not empty (see
// read_name); what the values mean is judged by the compile driver. Records
// come as objects (keys in any order, unknown keys refused) or as arrays of
// the field values in declaration order; optional fields take their
// defaults when absent, but an explicit null is refused.
//
//   {"schema_version":1,"active_locales":["en"],"packages":[...],
//    "catalogs":[{"path":"app/en.ftl","package":"app","layer":"base",
//                 "precedence":0,"locale":"en","source":"hello = Hi\n"}]}
#ifndef DRAVO_CATALOG_COMPILER_COMPILE_REQUEST_H_
#define DRAVO_CATALOG_COMPILER_COMPILE_REQUEST_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/json_error.h"
#include "common/json_reader.h"
#include "common/json_writer.h"
#include "locale/format_registry.h"

namespace dravo::i18n {

// What a variable used without an @param type declaration gives.
enum class MissingParamType { kIgnore, kWarning, kError };

std::string_view missing_param_type_name(MissingParamType value);

struct PackageSpec {
  std::string name;
  std::string source_locale;
  std::vector<std::string> exports;  // message ids; empty: every source message
  bool operator==(const PackageSpec&) const = default;
};

struct CatalogSpec {
  std::string path;
  std::string package;
  std::string layer;
  int32_t precedence = 0;
  std::string locale;
  std::string source;
  MissingParamType missing_param_type = MissingParamType::kWarning;
};

struct LinkUnitInput {
  std::string artifact_json;  // a whole link unit, as one JSON string
  std::string layer;
  int32_t precedence = 0;
};

using FallbackMap = std::map<std::string, std::vector<std::string>, std::less<>>;

struct CompileRequest {
  uint32_t schema_version = 0;
  std::vector<std::string> active_locales;
  FallbackMap fallbacks;
  std::vector<PackageSpec> packages;
  std::vector<CatalogSpec> catalogs;
  std::vector<LinkUnitInput> link_units;
  FormatRegistrySpec formats;
};

// Reads one request; whitespace may surround it, nothing else. Failure
// messages end with " at line L column C".
json::Result<CompileRequest> read_compile_request(std::string_view text);

// A string that must not be empty: the names that a compiled artifact
// records as a message's owner and as where its definition was chosen
// (package name and source locale, catalog path and layer). The loader
// refuses an artifact with such a name empty without saying where it came
// from, so the readers refuse it where it is written, as "invalid value:
// string \"\", expected a non-empty {what}".
json::Status read_name(json::Reader& reader, std::string& out, std::string_view what);

// The readers of the pieces that link units share.
json::Status read_package_spec(json::Reader& reader, PackageSpec& out);
json::Result<MissingParamType> read_missing_param_type(json::Reader& reader);
json::Status read_string_list(json::Reader& reader, std::vector<std::string>& out);

// A JSON array whose elements read_one reads into new members of `out`.
template <typename T, typename ReadOne>
json::Status read_json_list(json::Reader& reader, std::vector<T>& out, ReadOne&& read_one) {
  DRAVO_JSON_TRY(reader.begin_array("a sequence"));
  while (true) {
    auto more = reader.next_element();
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) break;
    DRAVO_JSON_TRY(read_one(out.emplace_back()));
  }
  return reader.end_array();
}

// {"name":...,"source_locale":...,"exports":[...]}
void write_package_spec_json(json::Writer& writer, const PackageSpec& package);

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_COMPILER_COMPILE_REQUEST_H_
