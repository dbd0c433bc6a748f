// The compile result (the artifact): the JSON text a catalog compile
// produces and the catalog runtime loads again.
//
// Seven records with fixed key orders, written compactly with every key
// present (absent optional texts as null) and read back in either of two
// forms: an object (keys in any order, unknown keys skipped, a repeated
// declared key refused) or an array of the field values in declaration
// order. Maps are ordered by the bytes of their keys and written in that
// order, so a text read and written again comes out byte for byte the same;
// the artifact revision, a digest over the re-written records, relies on it.
//
//   json::Result<CompileResult> result = read_compile_result(text);
//   json::Result<std::string> again = write_compile_result(*result);
#ifndef DRAVO_CATALOG_COMPILE_RESULT_H_
#define DRAVO_CATALOG_COMPILE_RESULT_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/sorted_table.h"
#include "common/json_error.h"
#include "common/json_reader.h"
#include "common/json_writer.h"
#include "locale/format_registry.h"

namespace dravo::i18n {

// Text -> text, ordered by the bytes of the keys.
using StringMap = std::map<std::string, std::string, std::less<>>;

// A place that gives a parameter its type.
struct ParameterDeclarationMetadata {
  std::string path;
  size_t start = 0;
  size_t end = 0;
  size_t line = 0;
  size_t column = 0;
  std::optional<std::string> description;
  bool annotated = false;  // an @param line, not a type implied by a use
  bool operator==(const ParameterDeclarationMetadata&) const = default;
};

struct ParameterMetadata {
  std::string type_name;  // "str", "int", "Slot", "Decimal", "datetime", "scalar"
  bool direct = false;    // used by the output's own pattern
  std::vector<ParameterDeclarationMetadata> declarations;
  bool operator==(const ParameterMetadata&) const = default;
};

// The generated message that serves one output in one requested locale.
struct ManifestEntry {
  std::string owner;
  std::string owner_source_locale;
  std::string definition_path;
  size_t definition_start = 0;
  size_t definition_end = 0;
  size_t definition_line = 0;
  size_t definition_column = 0;
  std::string bundle_locale;
  std::string internal_id;
  StringMap contract;  // parameter name -> source type name
  std::map<std::string, ParameterMetadata, std::less<>> interface;
  std::string selected_layer;
  std::string selected_path;
  bool operator==(const ManifestEntry&) const = default;
};

// Output id -> entry, in one array (a locale has thousands of outputs,
// which the compile makes, the loader walks and both free in turn);
// requested locale -> those.
using LocaleManifest = SortedTable<ManifestEntry>;
using Manifest = std::map<std::string, LocaleManifest, std::less<>>;

struct SourceMapEntry {
  std::string output;
  std::string internal_id;
  std::string authored_path;
  size_t authored_start = 0;
  size_t authored_end = 0;
  size_t authored_line = 0;
  size_t authored_column = 0;
  std::string generated_locale;
  size_t generated_start = 0;
  size_t generated_end = 0;
  size_t generated_line = 0;
  size_t generated_column = 0;
  std::string kind;
  std::optional<std::string> detail;
  bool operator==(const SourceMapEntry&) const = default;
};

struct CompileStats {
  size_t parsed_catalogs = 0;
  size_t reused_catalogs = 0;
  size_t invalidated_catalogs = 0;
  size_t evicted_catalogs = 0;
  size_t linked_outputs = 0;
  bool operator==(const CompileStats&) const = default;
};

struct CompilerDiagnostic {
  std::string code;
  std::string severity;
  std::string message;
  std::string path;
  size_t start = 0;
  size_t end = 0;
  size_t line = 0;
  size_t column = 0;
  std::string message_id;
  bool operator==(const CompilerDiagnostic&) const = default;
};

inline constexpr uint32_t kCompiledSchemaVersion = 1;
inline constexpr std::string_view kCompilerVersion = "0.1.0";

struct CompileResult {
  uint32_t schema_version = kCompiledSchemaVersion;
  std::string compiler_version{kCompilerVersion};
  std::string revision;
  StringMap artifacts;  // bundle locale -> generated Fluent text
  Manifest manifest;
  std::vector<SourceMapEntry> source_maps;
  CompileStats stats;
  FormatRegistrySpec formats;
  std::string formats_revision;
  std::vector<CompilerDiagnostic> diagnostics;
  bool operator==(const CompileResult&) const = default;
};

// ---- writers ------------------------------------------------------------

// The whole compile result, keys in declaration order. Fails only on text
// that is not valid UTF-8.
json::Result<std::string> write_compile_result(const CompileResult& result);

// The same text, with the byte range of its "stats" member (the comma before
// it included), so that a result differing only in its statistics can be
// written by replacing that range with write_stats_member.
//
// It also notes where the parts of each bundle and locale stand, as byte
// ranges of the text: by bundle locale, the JSON string of its text and the
// run of its source-map entries (no comma around it; empty when it has
// none); by requested locale, its manifest object; by member name (stats
// aside), the member's value.
struct ResultParts {
  using Ranges = std::map<std::string, std::pair<size_t, size_t>, std::less<>>;
  Ranges artifacts, source_maps, manifest, members;
};
struct MarkedCompileResult {
  std::string text;
  size_t stats_begin = 0;
  size_t stats_end = 0;
  ResultParts parts;
};
// Parts that the writer copies from an earlier written result instead of
// writing their records again: the artifacts and source maps of `bundles`
// (whose source-map entries the result then leaves out) and the manifests
// of `locales`. The caller vouches that the records are those the earlier
// text was written from.
struct EarlierParts {
  std::string_view text;
  const ResultParts* parts = nullptr;
  const std::set<std::string, std::less<>>* bundles = nullptr;
  const std::set<std::string, std::less<>>* locales = nullptr;
};
// The text is written into `buffer`, whose contents are dropped. Unless it
// holds the unescaped size and a sixteenth more, it grows once, to the
// unescaped size and an eighth more.
json::Result<MarkedCompileResult> write_marked_compile_result(const CompileResult& result,
                                                              const EarlierParts& earlier = {},
                                                              std::string buffer = {});
// The length of the text write_marked_compile_result writes, were no string
// in it to need an escape: counted from the sizes of the records and of the
// earlier parts it copies, without reading a string (the small format
// registry aside, which is written to be counted).
size_t unescaped_result_size(const CompileResult& result, const EarlierParts& earlier = {});
// ,"stats":{...} as write_compile_result writes it.
std::string write_stats_member(const CompileStats& stats);

// One JSON value each; the caller writes the key, if any.
void write_manifest_json(json::Writer& writer, const Manifest& manifest);
void write_source_maps_json(json::Writer& writer, const std::vector<SourceMapEntry>& entries);
void write_diagnostics_json(json::Writer& writer, const std::vector<CompilerDiagnostic>& diagnostics);
// The member "stats":{...}.
void write_compile_stats(json::Writer& writer, const CompileStats& stats);

// The member key:{...} of a text map; without a key, the object alone.
void write_string_map_field(json::Writer& writer, std::optional<std::string_view> key,
                            const StringMap& map);

// The text whose SHA-256 is the artifact revision: a compact array of the
// compiler version, artifacts, manifest, source maps, diagnostics, formats
// and formats_revision. Schema version, revision and stats stay outside.
json::Result<std::string> artifact_semantic_json(std::string_view compiler_version,
                                                 const StringMap& artifacts,
                                                 const Manifest& manifest,
                                                 const std::vector<SourceMapEntry>& source_maps,
                                                 const std::vector<CompilerDiagnostic>& diagnostics,
                                                 const FormatRegistrySpec& formats,
                                                 std::string_view formats_revision);

// ---- readers ------------------------------------------------------------

// Which members a reader fills: every one, or those a loaded runtime keeps,
// for a text that this process wrote (source maps and diagnostics are then
// only checked to be JSON values and left empty).
enum class ResultMembers { kAll, kRuntime };

// Exactly one compile result; whitespace may surround it, nothing else.
// Messages end with " at line L column C" (json::Error::message()).
json::Result<CompileResult> read_compile_result(std::string_view text,
                                                ResultMembers members = ResultMembers::kAll);

// One record at the reader's position.
json::Status deserialize_manifest_entry(json::Reader& reader, ManifestEntry& out);
json::Status deserialize_source_map_entry(json::Reader& reader, SourceMapEntry& out);
json::Status deserialize_compile_stats(json::Reader& reader, CompileStats& out);
json::Status deserialize_compiler_diagnostic(json::Reader& reader, CompilerDiagnostic& out);
json::Status deserialize_parameter_metadata(json::Reader& reader, ParameterMetadata& out);
json::Status deserialize_parameter_declaration_metadata(json::Reader& reader,
                                                        ParameterDeclarationMetadata& out);

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_COMPILE_RESULT_H_
