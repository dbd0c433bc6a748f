/*
 * Writes a CompileResult as a single JSON object and reads one back; it also writes the array that
 * the revision hash is taken over. The same record writers serve both outputs.
 * write_marked_compile_result records the byte range of each member and of each locale's artifact,
 * manifest and source-map run, so a later write can copy unchanged parts verbatim from the earlier
 * text named by EarlierParts. Before writing, SizeCount predicts the unescaped length so the
 * buffer is sized once. Readers go through json::read_record with a field table: a field's
 * position in the table is the index its switch case handles, and unknown keys are skipped.
 */
#include "catalog/compile_result.h"

#include <algorithm>
#include <array>

#include "common/json_record.h"

namespace dravo::i18n {
namespace {

using json::FieldSpec;
using json::Presence;
using json::Reader;
using json::RecordSpec;
using json::Status;
using json::Writer;

// Short names for the field tables below.
constexpr Presence kReq = Presence::kRequired;
constexpr Presence kOpt = Presence::kOptional;

// ---- field readers -----------------------------------------------------

Status read_text(Reader& reader, std::string& out) { return reader.read_string(out, "a string"); }

// JSON null resets the value; anything else must be a string. A missing key is left to the record
// reader, which allows it only for optional fields.
Status read_optional_text(Reader& reader, std::optional<std::string>& out) {
  if (reader.peek() == json::Next::kNull) {
    out.reset();
    return reader.read_null("a string");
  }
  std::string text;
  DRAVO_JSON_TRY(reader.read_string(text, "a string"));
  out = std::move(text);
  return {};
}

// read_usize returns a result rather than a status, so its error is passed on by hand.
Status read_size(Reader& reader, size_t& out) {
  auto value = reader.read_usize();
  if (!value) return std::unexpected(std::move(value.error()));
  out = *value;
  return {};
}

Status read_flag(Reader& reader, bool& out) {
  auto value = reader.read_bool("a boolean");
  if (!value) return std::unexpected(std::move(value.error()));
  out = *value;
  return {};
}

// Calls read_member(key) for each member of a JSON object, with the
// reader at the member's value.
template <typename ReadMember>
Status read_members(Reader& reader, ReadMember&& read_member) {
  // The key buffer is reused for each member; read_member must finish reading the value before the
  // loop asks for the next key.
  DRAVO_JSON_TRY(reader.begin_object("a map"));
  std::string key;
  while (true) {
    auto more = reader.next_key(key);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) break;
    DRAVO_JSON_TRY(read_member(key));
  }
  return reader.end_object();
}

// A JSON object as an ordered map; a key given twice keeps its last value.
template <typename Map, typename ReadValue>
Status read_map(Reader& reader, Map& map, ReadValue&& read_value) {
  // Cleared first, so reading into a filled map replaces its contents instead of merging into
  // them.
  map.clear();
  return read_members(reader, [&](const std::string& key) -> Status {
    typename Map::mapped_type value{};
    DRAVO_JSON_TRY(read_value(reader, value));
    map.insert_or_assign(key, std::move(value));
    return {};
  });
}

// The same for a sorted table, sorted once at the end whatever the order
// of the keys.
template <typename Value, typename ReadValue>
Status read_map(Reader& reader, SortedTable<Value>& table, ReadValue&& read_value) {
  // Pairs are gathered in document order and handed to the table in one merge, instead of being
  // inserted one at a time.
  table.clear();
  std::vector<typename SortedTable<Value>::value_type> pairs;
  DRAVO_JSON_TRY(read_members(reader, [&](const std::string& key) -> Status {
    // The value is read through a reference into the vector; that reference is used up before the
    // next emplace_back can move the storage.
    return read_value(reader, pairs.emplace_back(key, Value{}).second);
  }));
  table.merge(std::move(pairs));
  return {};
}

// Cleared first, like the maps; each item starts value-initialised and is appended only after it
// reads completely.
template <typename T, typename ReadItem>
Status read_list(Reader& reader, std::vector<T>& list, ReadItem&& read_item) {
  list.clear();
  DRAVO_JSON_TRY(reader.begin_array("a sequence"));
  while (true) {
    auto more = reader.next_element();
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) break;
    T item{};
    DRAVO_JSON_TRY(read_item(reader, item));
    list.push_back(std::move(item));
  }
  return reader.end_array();
}

Status read_string_map(Reader& reader, StringMap& map) { return read_map(reader, map, read_text); }

// ---- record layouts ------------------------------------------------------

constexpr std::array<FieldSpec, 7> kDeclarationFields = {{
    {"path", kReq}, {"start", kReq}, {"end", kReq}, {"line", kReq},
    {"column", kReq}, {"description", kOpt}, {"annotated", kReq},
}};
// The first string names the record in errors, the second is the expected shape. kSkip lets
// readers accept records with extra keys. Field positions are the cases of
// deserialize_parameter_declaration_metadata; "description" is the only optional field.
constexpr RecordSpec kDeclarationSpec = {"struct ParameterDeclarationMetadata",
                                         "struct ParameterDeclarationMetadata with 7 elements",
                                         kDeclarationFields, json::UnknownKeys::kSkip};

// record_frame sizes each record from these names, so a writer's keys must match its table name
// for name.
constexpr std::array<FieldSpec, 3> kParameterFields = {{
    {"type_name", kReq}, {"direct", kReq}, {"declarations", kReq},
}};
constexpr RecordSpec kParameterSpec = {"struct ParameterMetadata",
                                       "struct ParameterMetadata with 3 elements",
                                       kParameterFields, json::UnknownKeys::kSkip};

// Thirteen fields, cases 0 to 12 of deserialize_manifest_entry; all are required.
constexpr std::array<FieldSpec, 13> kManifestFields = {{
    {"owner", kReq}, {"owner_source_locale", kReq}, {"definition_path", kReq},
    {"definition_start", kReq}, {"definition_end", kReq}, {"definition_line", kReq},
    {"definition_column", kReq}, {"bundle_locale", kReq}, {"internal_id", kReq},
    {"contract", kReq}, {"interface", kReq}, {"selected_layer", kReq},
    {"selected_path", kReq},
}};
constexpr RecordSpec kManifestSpec = {"struct ManifestEntry", "struct ManifestEntry with 13 elements",
                                      kManifestFields, json::UnknownKeys::kSkip};

// "detail" is the only optional field; it is the last one, so it is the default case of its
// reader.
constexpr std::array<FieldSpec, 14> kSourceMapFields = {{
    {"output", kReq}, {"internal_id", kReq}, {"authored_path", kReq},
    {"authored_start", kReq}, {"authored_end", kReq}, {"authored_line", kReq},
    {"authored_column", kReq}, {"generated_locale", kReq}, {"generated_start", kReq},
    {"generated_end", kReq}, {"generated_line", kReq}, {"generated_column", kReq},
    {"kind", kReq}, {"detail", kOpt},
}};
constexpr RecordSpec kSourceMapSpec = {"struct SourceMapEntry",
                                       "struct SourceMapEntry with 14 elements", kSourceMapFields,
                                       json::UnknownKeys::kSkip};

constexpr std::array<FieldSpec, 5> kStatsFields = {{
    {"parsed_catalogs", kReq}, {"reused_catalogs", kReq}, {"invalidated_catalogs", kReq},
    {"evicted_catalogs", kReq}, {"linked_outputs", kReq},
}};
constexpr RecordSpec kStatsSpec = {"struct CompileStats", "struct CompileStats with 5 elements",
                                   kStatsFields, json::UnknownKeys::kSkip};

constexpr std::array<FieldSpec, 9> kDiagnosticFields = {{
    {"code", kReq}, {"severity", kReq}, {"message", kReq}, {"path", kReq}, {"start", kReq},
    {"end", kReq}, {"line", kReq}, {"column", kReq}, {"message_id", kReq},
}};
constexpr RecordSpec kDiagnosticSpec = {"struct CompilerDiagnostic",
                                        "struct CompilerDiagnostic with 9 elements",
                                        kDiagnosticFields, json::UnknownKeys::kSkip};

// schema_version is case 0 and diagnostics, the last field, is the default case of
// read_compile_result.
constexpr std::array<FieldSpec, 10> kResultFields = {{
    {"schema_version", kReq}, {"compiler_version", kReq}, {"revision", kReq},
    {"artifacts", kReq}, {"manifest", kReq}, {"source_maps", kReq}, {"stats", kReq},
    {"formats", kReq}, {"formats_revision", kReq}, {"diagnostics", kReq},
}};
constexpr RecordSpec kResultSpec = {"struct CompileResult", "struct CompileResult with 10 elements",
                                    kResultFields, json::UnknownKeys::kSkip};

// ---- record writers -------------------------------------------------------

void write_declaration(Writer& w, const ParameterDeclarationMetadata& d) {
  // Fields in table order, including the optional description, so the size count from
  // kDeclarationFields matches what is written.
  w.begin_object();
  w.string_field("path", d.path);
  w.uint_field("start", d.start);
  w.uint_field("end", d.end);
  w.uint_field("line", d.line);
  w.uint_field("column", d.column);
  w.optional_string_field("description", d.description);
  w.key("annotated");
  w.boolean(d.annotated);
  w.end_object();
}

void write_parameter(Writer& w, const ParameterMetadata& p) {
  w.begin_object();
  w.string_field("type_name", p.type_name);
  w.key("direct");
  w.boolean(p.direct);
  w.key("declarations");
  w.begin_array();
  // Declarations keep their order; the reader's read_list restores the same order.
  for (const auto& declaration : p.declarations) write_declaration(w, declaration);
  w.end_array();
  w.end_object();
}

void write_manifest_entry(Writer& w, const ManifestEntry& e) {
  w.begin_object();
  w.string_field("owner", e.owner);
  w.string_field("owner_source_locale", e.owner_source_locale);
  w.string_field("definition_path", e.definition_path);
  w.uint_field("definition_start", e.definition_start);
  w.uint_field("definition_end", e.definition_end);
  w.uint_field("definition_line", e.definition_line);
  w.uint_field("definition_column", e.definition_column);
  w.string_field("bundle_locale", e.bundle_locale);
  w.string_field("internal_id", e.internal_id);
  // The contract is written as a plain object of name to type text.
  write_string_map_field(w, "contract", e.contract);
  w.key("interface");
  w.begin_object();
  // Interface entries come out in the map's iteration order, each as a parameter record.
  for (const auto& [name, parameter] : e.interface) {
    w.key(name);
    write_parameter(w, parameter);
  }
  w.end_object();
  w.string_field("selected_layer", e.selected_layer);
  w.string_field("selected_path", e.selected_path);
  w.end_object();
}

// Every field is written, with detail as an optional string, matching kSourceMapFields one for
// one.
void write_source_map_entry(Writer& w, const SourceMapEntry& e) {
  w.begin_object();
  w.string_field("output", e.output);
  w.string_field("internal_id", e.internal_id);
  w.string_field("authored_path", e.authored_path);
  w.uint_field("authored_start", e.authored_start);
  w.uint_field("authored_end", e.authored_end);
  w.uint_field("authored_line", e.authored_line);
  w.uint_field("authored_column", e.authored_column);
  w.string_field("generated_locale", e.generated_locale);
  w.uint_field("generated_start", e.generated_start);
  w.uint_field("generated_end", e.generated_end);
  w.uint_field("generated_line", e.generated_line);
  w.uint_field("generated_column", e.generated_column);
  w.string_field("kind", e.kind);
  w.optional_string_field("detail", e.detail);
  w.end_object();
}

// Nine fields, in the same order as kDiagnosticFields.
void write_diagnostic(Writer& w, const CompilerDiagnostic& d) {
  w.begin_object();
  w.string_field("code", d.code);
  w.string_field("severity", d.severity);
  w.string_field("message", d.message);
  w.string_field("path", d.path);
  w.uint_field("start", d.start);
  w.uint_field("end", d.end);
  w.uint_field("line", d.line);
  w.uint_field("column", d.column);
  w.string_field("message_id", d.message_id);
  w.end_object();
}

}  // namespace

// ---- writers ----------------------------------------------------------------

void write_string_map_field(Writer& writer, std::optional<std::string_view> key,
                            const StringMap& map) {
  // With no key, only the object is written; the semantic array uses this form for its artifacts
  // element.
  if (key) writer.key(*key);
  writer.begin_object();
  for (const auto& [name, value] : map) writer.string_field(name, value);
  writer.end_object();
}

// Locale, then output, then entry: two levels of objects, the same shape read_compile_result reads
// into Manifest.
void write_manifest_json(Writer& writer, const Manifest& manifest) {
  writer.begin_object();
  for (const auto& [locale, outputs] : manifest) {
    writer.key(locale);
    writer.begin_object();
    for (const auto& [output, entry] : outputs) {
      writer.key(output);
      write_manifest_entry(writer, entry);
    }
    writer.end_object();
  }
  writer.end_object();
}

void write_source_maps_json(Writer& writer, const std::vector<SourceMapEntry>& entries) {
  writer.begin_array();
  for (const auto& entry : entries) write_source_map_entry(writer, entry);
  writer.end_array();
}

void write_diagnostics_json(Writer& writer, const std::vector<CompilerDiagnostic>& diagnostics) {
  writer.begin_array();
  for (const auto& diagnostic : diagnostics) write_diagnostic(writer, diagnostic);
  writer.end_array();
}

// Unlike the other writers, this one writes its own key, so write_stats_member can slice the key
// and value out of a wrapping object.
void write_compile_stats(Writer& writer, const CompileStats& stats) {
  writer.key("stats");
  writer.begin_object();
  writer.uint_field("parsed_catalogs", stats.parsed_catalogs);
  writer.uint_field("reused_catalogs", stats.reused_catalogs);
  writer.uint_field("invalidated_catalogs", stats.invalidated_catalogs);
  writer.uint_field("evicted_catalogs", stats.evicted_catalogs);
  writer.uint_field("linked_outputs", stats.linked_outputs);
  writer.end_object();
}

namespace {

using Range = std::pair<size_t, size_t>;

// ---- size count -------------------------------------------------------------

// Counts the bytes the writers above write: keys, brackets, commas and
// numbers as they come out, strings at their bytes and quotes, as though
// none of them needed an escape.
class SizeCount {
 public:
  size_t total() const { return bytes_; }

  void add(size_t bytes) { bytes_ += bytes; }
  // The bytes plus two quotes; escapes are not counted, which is why the buffer is given room
  // beyond this total.
  void string(std::string_view text) { bytes_ += text.size() + 2; }
  void optional_string(const std::optional<std::string>& text) {
    if (text) {
      string(*text);
    } else {
      // An absent optional string is counted as a written null.
      bytes_ += 4;  // null
    }
  }
  // Decimal digit count: 0 and 9 count 1, 10 counts 2, 1000 counts 4.
  void number(uint64_t value) {
    size_t digits = 1;
    for (; value >= 10; value /= 10) ++digits;
    bytes_ += digits;
  }
  // "true" is 4 bytes and "false" is 5.
  void boolean(bool value) { bytes_ += value ? 4 : 5; }
  // The brackets of an object or array and the commas between its elements.
  void container(size_t elements) { bytes_ += 2 + (elements > 0 ? elements - 1 : 0); }
  // A map key and its colon.
  void key(std::string_view name) {
    string(name);
    bytes_ += 1;
  }

 private:
  size_t bytes_ = 0;
};

// The braces, commas, keys and colons of a record, its values aside.
template <size_t N>
constexpr size_t record_frame(const std::array<FieldSpec, N>& fields) {
  // Two braces and N - 1 commas make 1 + N bytes; with 3 fields that is 4.
  size_t size = 1 + N;  // braces, and commas between the fields
  // Each key costs its name, two quotes and a colon; for "end" that is 6.
  for (const FieldSpec& field : fields) size += field.name.size() + 3;
  return size;
}

void count_declaration(SizeCount& size, const ParameterDeclarationMetadata& d) {
  // The frame covers the keys; only the values are added field by field.
  size.add(record_frame(kDeclarationFields));
  size.string(d.path);
  for (size_t number : {d.start, d.end, d.line, d.column}) size.number(number);
  size.optional_string(d.description);
  size.boolean(d.annotated);
}

// Seven strings and four numbers here, plus the contract and interface objects, account for all
// thirteen fields of kManifestFields.
void count_manifest_entry(SizeCount& size, const ManifestEntry& e) {
  size.add(record_frame(kManifestFields));
  for (const std::string* text : {&e.owner, &e.owner_source_locale, &e.definition_path,
                                  &e.bundle_locale, &e.internal_id, &e.selected_layer,
                                  &e.selected_path})
    size.string(*text);
  for (size_t number : {e.definition_start, e.definition_end, e.definition_line,
                        e.definition_column})
    size.number(number);
  size.container(e.contract.size());
  for (const auto& [name, type] : e.contract) {
    size.key(name);
    size.string(type);
  }
  size.container(e.interface.size());
  for (const auto& [name, parameter] : e.interface) {
    size.key(name);
    // Each interface value is a parameter record with its own frame and a declarations array.
    size.add(record_frame(kParameterFields));
    size.string(parameter.type_name);
    size.boolean(parameter.direct);
    size.container(parameter.declarations.size());
    for (const auto& declaration : parameter.declarations) count_declaration(size, declaration);
  }
}

void count_source_map_entry(SizeCount& size, const SourceMapEntry& e) {
  size.add(record_frame(kSourceMapFields));
  for (const std::string* text : {&e.output, &e.internal_id, &e.authored_path,
                                  &e.generated_locale, &e.kind})
    size.string(*text);
  for (size_t number : {e.authored_start, e.authored_end, e.authored_line, e.authored_column,
                        e.generated_start, e.generated_end, e.generated_line,
                        e.generated_column})
    size.number(number);
  size.optional_string(e.detail);
}

void count_diagnostic(SizeCount& size, const CompilerDiagnostic& d) {
  size.add(record_frame(kDiagnosticFields));
  for (const std::string* text : {&d.code, &d.severity, &d.message, &d.path, &d.message_id})
    size.string(*text);
  for (size_t number : {d.start, d.end, d.line, d.column}) size.number(number);
}

// The registry is small: it is written to be counted.
void count_formats(SizeCount& size, const FormatRegistrySpec& formats) {
  // The registry is written once into a scratch writer and its length is taken; this counts any
  // escapes as well.
  Writer writer;
  serialize_format_registry_spec(formats, writer);
  size.add(writer.size());
}

// The earlier text of a part, when the writer is to copy it.
std::optional<std::string_view> earlier_part(const EarlierParts& earlier,
                                             const std::set<std::string, std::less<>>* names,
                                             const ResultParts::Ranges& ranges,
                                             std::string_view name) {
  // nullopt means write fresh: no name set was given, or this name is not marked for copying.
  if (!names || !names->contains(name)) return std::nullopt;
  auto range = ranges.find(name);
  // A marked name with no range in the earlier text yields an empty view, not nullopt; callers
  // treat it as empty copied text.
  if (range == ranges.end()) return std::string_view();
  // Ranges are [begin, end) offsets into the earlier text. For example, {10, 25} copies its 15
  // bytes, quotes and escapes included.
  return earlier.text.substr(range->second.first, range->second.second - range->second.first);
}

void write_artifacts_member(Writer& writer, const StringMap& artifacts,
                            const EarlierParts& earlier, ResultParts& parts) {
  writer.begin_object();
  for (const auto& [locale, text] : artifacts) {
    writer.key(locale);
    // Taken after the key, so the range holds the value alone and a later write can copy it under
    // the same key.
    const size_t begin = writer.size();
    // The earlier JSON value is copied byte for byte instead of re-escaping the bundle text.
    if (auto part = earlier_part(earlier, earlier.bundles, earlier.parts->artifacts, locale))
      writer.raw(*part);
    else
      writer.string(text);
    // The range is recorded whether the value was copied or written, so the next write can copy
    // from this text in turn.
    parts.artifacts.emplace(locale, Range{begin, writer.size()});
  }
  writer.end_object();
}

void write_manifest_member(Writer& writer, const Manifest& manifest, const EarlierParts& earlier,
                           ResultParts& parts) {
  writer.begin_object();
  for (const auto& [locale, outputs] : manifest) {
    writer.key(locale);
    const size_t begin = writer.size();
    // Manifest copying is chosen per locale from earlier.locales, apart from the bundle set used
    // for artifacts and source maps.
    if (auto part = earlier_part(earlier, earlier.locales, earlier.parts->manifest, locale)) {
      writer.raw(*part);
    } else {
      writer.begin_object();
      for (const auto& [output, entry] : outputs) {
        writer.key(output);
        write_manifest_entry(writer, entry);
      }
      writer.end_object();
    }
    parts.manifest.emplace(locale, Range{begin, writer.size()});
  }
  writer.end_object();
}

// The entries are ordered by generated locale; the earlier runs of the
// copied bundles go in their places in that order.
void write_source_maps_member(Writer& writer, const std::vector<SourceMapEntry>& entries,
                              const EarlierParts& earlier, ResultParts& parts) {
  // The entries must already be sorted by generated_locale; copied locales arrive sorted from
  // their set; this loop merges the two like sorted lists.
  writer.begin_array();
  bool written = false;  // whether an element precedes, and with it a comma
  // An element after another is preceded by a comma, so a run's range starts one byte later, at
  // its first entry.
  auto run_begin = [&] { return writer.size() + (written ? 1 : 0); };
  static const std::set<std::string, std::less<>> kNone;
  // Without a bundle set, an empty set stands in and the loop only writes entries.
  const auto& copied = earlier.bundles ? *earlier.bundles : kNone;
  auto next_copied = copied.begin();
  size_t next = 0;
  while (next < entries.size() || next_copied != copied.end()) {
    if (next_copied != copied.end() &&
        (next == entries.size() || *next_copied < entries[next].generated_locale)) {
      const std::string& locale = *next_copied++;
      // Safe to dereference: the locale comes from `copied`, so earlier_part gives text or an
      // empty view, never nullopt.
      std::string_view part = *earlier_part(earlier, &copied, earlier.parts->source_maps, locale);
      // An empty run writes nothing and leaves `written` unchanged, so it adds no comma; its range
      // is an empty span at the current position.
      if (part.empty()) {
        parts.source_maps.emplace(locale, Range{writer.size(), writer.size()});
        continue;
      }
      const size_t begin = run_begin();
      writer.raw(part);
      written = true;
      parts.source_maps.emplace(locale, Range{begin, writer.size()});
      continue;
    }
    const std::string& locale = entries[next].generated_locale;
    const size_t begin = run_begin();
    // Consecutive entries of one locale become one run with one recorded range, which a later
    // write can copy whole.
    for (; next < entries.size() && entries[next].generated_locale == locale; ++next) {
      write_source_map_entry(writer, entries[next]);
      written = true;
    }
    parts.source_maps.emplace(locale, Range{begin, writer.size()});
  }
  writer.end_array();
}

// `earlier` itself, or no parts to copy where it has no record of them.
EarlierParts or_no_parts(const EarlierParts& earlier) {
  // Static, so the returned EarlierParts can point at it after the call.
  static const ResultParts kNoParts;
  if (earlier.parts) return earlier;
  // Empty parts and null name sets make every earlier_part call return nullopt, so everything is
  // written fresh.
  return EarlierParts{{}, &kNoParts, nullptr, nullptr};
}

// Parts copied from an earlier text count at their length there.
size_t unescaped_size(const CompileResult& result, const EarlierParts& earlier) {
  // Follows the writer member by member, so each copied part and each written value is counted
  // once, in the same order.
  SizeCount size;
  size.add(record_frame(kResultFields));
  size.number(result.schema_version);
  size.string(result.compiler_version);
  size.string(result.revision);
  // The artifact object's brackets and commas; each member then adds its key and its value.
  size.container(result.artifacts.size());
  for (const auto& [locale, text] : result.artifacts) {
    size.key(locale);
    // A copied value counts at its earlier length, escapes included; a written one counts
    // unescaped.
    if (auto part = earlier_part(earlier, earlier.bundles, earlier.parts->artifacts, locale))
      size.add(part->size());
    else
      size.string(text);
  }
  size.container(result.manifest.size());
  for (const auto& [locale, outputs] : result.manifest) {
    size.key(locale);
    if (auto part = earlier_part(earlier, earlier.locales, earlier.parts->manifest, locale)) {
      size.add(part->size());
      continue;
    }
    size.container(outputs.size());
    for (const auto& [output, entry] : outputs) {
      size.key(output);
      count_manifest_entry(size, entry);
    }
  }
  // The copied runs of entries stand among the written ones; an empty run
  // takes no comma.
  size_t runs = 0;
  // The copied runs are counted first; their place among the entries does not change the total.
  if (earlier.bundles) {
    for (const std::string& locale : *earlier.bundles) {
      const size_t run =
          earlier_part(earlier, earlier.bundles, earlier.parts->source_maps, locale)->size();
      size.add(run);
      // Only non-empty runs become array elements, since an empty run writes no comma.
      runs += run > 0 ? 1 : 0;
    }
  }
  // For example, 2 written entries and 1 non-empty run make 3 elements: 2 brackets and 2 commas.
  size.container(result.source_maps.size() + runs);
  for (const SourceMapEntry& entry : result.source_maps) count_source_map_entry(size, entry);
  // The "stats" key is counted in the result frame; this frame covers the stats object's own
  // braces and keys.
  size.add(record_frame(kStatsFields));
  const CompileStats& stats = result.stats;
  for (size_t number : {stats.parsed_catalogs, stats.reused_catalogs, stats.invalidated_catalogs,
                        stats.evicted_catalogs, stats.linked_outputs})
    size.number(number);
  count_formats(size, result.formats);
  size.string(result.formats_revision);
  size.container(result.diagnostics.size());
  for (const CompilerDiagnostic& diagnostic : result.diagnostics)
    count_diagnostic(size, diagnostic);
  // A lower bound on the written length, since written strings may still gain escapes.
  return size.total();
}

}  // namespace

size_t unescaped_result_size(const CompileResult& result, const EarlierParts& earlier) {
  // Applies the same substitution as the writer, so a size taken here matches the count the writer
  // makes.
  return unescaped_size(result, or_no_parts(earlier));
}

json::Result<MarkedCompileResult> write_marked_compile_result(const CompileResult& result,
                                                              const EarlierParts& earlier,
                                                              std::string buffer) {
  const EarlierParts from = or_no_parts(earlier);
  ResultParts parts;
  // Growing the buffer from a small start would copy the text again and
  // again, each time into memory not touched before. Escapes, which only a
  // scan of every string would count, rarely add an eighth. A buffer kept
  // from an earlier text serves while it has half of that to spare: texts
  // a few bytes longer than the last then need no fresh one.
  const size_t unescaped = unescaped_size(result, from);
  // The kept buffer is reused if it has a sixteenth to spare; otherwise an eighth is added. For
  // 1600 unescaped bytes, a capacity of at least 1700 is kept, and below that 1800 is reserved.
  const size_t capacity = buffer.capacity() >= unescaped + unescaped / 16
                              ? buffer.capacity()
                              : unescaped + unescaped / 8;
  // The buffer is moved in, so the caller's string is given up whether or not the buffer was big
  // enough.
  Writer writer(std::move(buffer), capacity);
  // Writes a member, noting where its value stands.
  auto member = [&](std::string_view name, auto&& write_value) {
    writer.key(name);
    const size_t begin = writer.size();
    write_value();
    // Member ranges cover the value only, keyed by member name, matching the per-locale ranges
    // inside the members.
    parts.members.emplace(name, Range{begin, writer.size()});
  };
  writer.begin_object();
  // schema_version gets no recorded range.
  writer.uint_field("schema_version", result.schema_version);
  member("compiler_version", [&] { writer.string(result.compiler_version); });
  member("revision", [&] { writer.string(result.revision); });
  member("artifacts", [&] { write_artifacts_member(writer, result.artifacts, from, parts); });
  member("manifest", [&] { write_manifest_member(writer, result.manifest, from, parts); });
  member("source_maps", [&] { write_source_maps_member(writer, result.source_maps, from, parts); });
  // The stats span is taken around the key and its value, plus whatever the writer puts before the
  // key, not as a member range. write_stats_member returns text of that shape, beginning with a
  // comma.
  const size_t stats_begin = writer.size();
  write_compile_stats(writer, result.stats);
  const size_t stats_end = writer.size();
  member("formats", [&] { serialize_format_registry_spec(result.formats, writer); });
  member("formats_revision", [&] { writer.string(result.formats_revision); });
  member("diagnostics", [&] { write_diagnostics_json(writer, result.diagnostics); });
  writer.end_object();
  // Finishing can fail, and that failure is passed on unchanged; the parts are returned only with
  // a finished text.
  auto text = std::move(writer).finish();
  if (!text) return std::unexpected(std::move(text.error()));
  return MarkedCompileResult{std::move(*text), stats_begin, stats_end, std::move(parts)};
}

json::Result<std::string> write_compile_result(const CompileResult& result) {
  // Called with only the result, so it uses the defaults for the earlier parts and the buffer.
  auto marked = write_marked_compile_result(result);
  if (!marked) return std::unexpected(std::move(marked.error()));
  return std::move(marked->text);
}

std::string write_stats_member(const CompileStats& stats) {
  Writer writer;
  writer.begin_object();
  write_compile_stats(writer, stats);
  writer.end_object();
  // {"stats":{...}} holds only numbers, so writing cannot fail.
  std::string object = *std::move(writer).finish();
  // Drops the outer braces and puts a comma in front: {"stats":{...}} becomes ,"stats":{...}.
  return "," + object.substr(1, object.size() - 2);
}

json::Result<std::string> artifact_semantic_json(std::string_view compiler_version,
                                                 const StringMap& artifacts,
                                                 const Manifest& manifest,
                                                 const std::vector<SourceMapEntry>& source_maps,
                                                 const std::vector<CompilerDiagnostic>& diagnostics,
                                                 const FormatRegistrySpec& formats,
                                                 std::string_view formats_revision) {
  // A fixed-order array of the compiler version, artifacts, manifest, source maps, diagnostics,
  // formats and formats revision. The schema version, the revision itself and stats are left out,
  // so changing stats does not change the hash taken over this array.
  Writer writer(128);
  writer.begin_array();
  writer.string(compiler_version);
  write_string_map_field(writer, std::nullopt, artifacts);
  write_manifest_json(writer, manifest);
  write_source_maps_json(writer, source_maps);
  write_diagnostics_json(writer, diagnostics);
  serialize_format_registry_spec(formats, writer);
  writer.string(formats_revision);
  writer.end_array();
  return std::move(writer).finish();
}

// ---- readers ----------------------------------------------------------------

Status deserialize_parameter_declaration_metadata(Reader& reader,
                                                  ParameterDeclarationMetadata& out) {
  // read_record passes each field's position in kDeclarationSpec; the default case is position 6,
  // annotated.
  return json::read_record(reader, kDeclarationSpec, [&](size_t field) -> Status {
    switch (field) {
      case 0: return read_text(reader, out.path);
      case 1: return read_size(reader, out.start);
      case 2: return read_size(reader, out.end);
      case 3: return read_size(reader, out.line);
      case 4: return read_size(reader, out.column);
      case 5: return read_optional_text(reader, out.description);
      default: return read_flag(reader, out.annotated);
    }
  });
}

Status deserialize_parameter_metadata(Reader& reader, ParameterMetadata& out) {
  return json::read_record(reader, kParameterSpec, [&](size_t field) -> Status {
    switch (field) {
      case 0: return read_text(reader, out.type_name);
      case 1: return read_flag(reader, out.direct);
      // The default case is declarations, each read as a full declaration record.
      default: return read_list(reader, out.declarations, deserialize_parameter_declaration_metadata);
    }
  });
}

Status deserialize_manifest_entry(Reader& reader, ManifestEntry& out) {
  return json::read_record(reader, kManifestSpec, [&](size_t field) -> Status {
    switch (field) {
      case 0: return read_text(reader, out.owner);
      case 1: return read_text(reader, out.owner_source_locale);
      case 2: return read_text(reader, out.definition_path);
      case 3: return read_size(reader, out.definition_start);
      case 4: return read_size(reader, out.definition_end);
      case 5: return read_size(reader, out.definition_line);
      case 6: return read_size(reader, out.definition_column);
      case 7: return read_text(reader, out.bundle_locale);
      case 8: return read_text(reader, out.internal_id);
      case 9: return read_string_map(reader, out.contract);
      // Interface values are nested parameter records read through the generic map reader.
      case 10: return read_map(reader, out.interface, deserialize_parameter_metadata);
      case 11: return read_text(reader, out.selected_layer);
      default: return read_text(reader, out.selected_path);
    }
  });
}

Status deserialize_source_map_entry(Reader& reader, SourceMapEntry& out) {
  return json::read_record(reader, kSourceMapSpec, [&](size_t field) -> Status {
    switch (field) {
      case 0: return read_text(reader, out.output);
      case 1: return read_text(reader, out.internal_id);
      case 2: return read_text(reader, out.authored_path);
      case 3: return read_size(reader, out.authored_start);
      case 4: return read_size(reader, out.authored_end);
      case 5: return read_size(reader, out.authored_line);
      case 6: return read_size(reader, out.authored_column);
      case 7: return read_text(reader, out.generated_locale);
      case 8: return read_size(reader, out.generated_start);
      case 9: return read_size(reader, out.generated_end);
      case 10: return read_size(reader, out.generated_line);
      case 11: return read_size(reader, out.generated_column);
      case 12: return read_text(reader, out.kind);
      default: return read_optional_text(reader, out.detail);
    }
  });
}

Status deserialize_compile_stats(Reader& reader, CompileStats& out) {
  return json::read_record(reader, kStatsSpec, [&](size_t field) -> Status {
    switch (field) {
      case 0: return read_size(reader, out.parsed_catalogs);
      case 1: return read_size(reader, out.reused_catalogs);
      case 2: return read_size(reader, out.invalidated_catalogs);
      case 3: return read_size(reader, out.evicted_catalogs);
      default: return read_size(reader, out.linked_outputs);
    }
  });
}

Status deserialize_compiler_diagnostic(Reader& reader, CompilerDiagnostic& out) {
  return json::read_record(reader, kDiagnosticSpec, [&](size_t field) -> Status {
    switch (field) {
      case 0: return read_text(reader, out.code);
      case 1: return read_text(reader, out.severity);
      case 2: return read_text(reader, out.message);
      case 3: return read_text(reader, out.path);
      case 4: return read_size(reader, out.start);
      case 5: return read_size(reader, out.end);
      case 6: return read_size(reader, out.line);
      case 7: return read_size(reader, out.column);
      default: return read_text(reader, out.message_id);
    }
  });
}

// Reads one whole document into a fresh result; on an error, no partial result is returned.
json::Result<CompileResult> read_compile_result(std::string_view text, ResultMembers members) {
  Reader reader(text);
  CompileResult result;
  // With anything but kAll, source maps and diagnostics are skipped unread and left empty.
  const bool all = members == ResultMembers::kAll;
  DRAVO_JSON_TRY(json::read_record(reader, kResultSpec, [&](size_t field) -> Status {
    switch (field) {
      case 0: {
        // read_u32 refuses values past 32 bits, which the schema_version field holds.
        auto version = reader.read_u32();
        if (!version) return std::unexpected(std::move(version.error()));
        result.schema_version = *version;
        return {};
      }
      case 1: return read_text(reader, result.compiler_version);
      case 2: return read_text(reader, result.revision);
      case 3: return read_string_map(reader, result.artifacts);
      case 4:
        // Two levels: locale to output map, then output to entry, each read through the generic
        // map reader.
        return read_map(reader, result.manifest, [](Reader& r, LocaleManifest& outputs) {
          return read_map(r, outputs, deserialize_manifest_entry);
        });
      case 5:
        if (!all) return reader.skip_value();
        return read_list(reader, result.source_maps, deserialize_source_map_entry);
      case 6: return deserialize_compile_stats(reader, result.stats);
      case 7: {
        auto formats = deserialize_format_registry_spec(reader);
        if (!formats) return std::unexpected(std::move(formats.error()));
        result.formats = std::move(*formats);
        return {};
      }
      case 8: return read_text(reader, result.formats_revision);
      default:
        if (!all) return reader.skip_value();
        return read_list(reader, result.diagnostics, deserialize_compiler_diagnostic);
    }
  }));
  // Refuses anything but whitespace after the object; the tests show a trailing "x" reported as
  // trailing characters.
  DRAVO_JSON_TRY(reader.finish());
  return result;
}

}  // namespace dravo::i18n
