// Reads and writes a large compile-result-shaped JSON document.
//
//   json_bench [document.json]
//
// Without an argument the document is generated (200 messages in 4 locales,
// with manifest entries, source maps and diagnostics). Prints, for each of
// skim (validate and skip every value), typed read (source maps and
// manifest entries into records, the rest skipped) and write (the records
// back to compact JSON), the best time of several rounds and the throughput.
// bench/json_bench.py runs this beside Python's json module on one document.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/json_reader.h"
#include "common/json_record.h"
#include "common/json_writer.h"

namespace {

using dravo::json::FieldSpec;
using dravo::json::Presence;
using dravo::json::Reader;
using dravo::json::RecordSpec;
using dravo::json::Status;
using dravo::json::UnknownKeys;
using dravo::json::Writer;

// A source-map entry: nine texts and integers as the compile result has them.
struct SourceMapEntry {
  std::string output, internal_id, authored_path;
  uint64_t authored_start = 0, authored_end = 0, authored_line = 0, authored_column = 0;
  std::string generated_locale;
  uint64_t generated_start = 0, generated_end = 0, generated_line = 0, generated_column = 0;
  std::string kind;
  std::optional<std::string> detail;
};

constexpr FieldSpec kSourceMapFields[] = {
    {"output", Presence::kRequired},           {"internal_id", Presence::kRequired},
    {"authored_path", Presence::kRequired},    {"authored_start", Presence::kRequired},
    {"authored_end", Presence::kRequired},     {"authored_line", Presence::kRequired},
    {"authored_column", Presence::kRequired},  {"generated_locale", Presence::kRequired},
    {"generated_start", Presence::kRequired},  {"generated_end", Presence::kRequired},
    {"generated_line", Presence::kRequired},   {"generated_column", Presence::kRequired},
    {"kind", Presence::kRequired},             {"detail", Presence::kOptional}};
constexpr RecordSpec kSourceMapSpec{"struct SourceMapEntry", "struct SourceMapEntry with 14 elements",
                                    kSourceMapFields, UnknownKeys::kSkip};

constexpr FieldSpec kResultFields[] = {{"source_maps", Presence::kRequired}};
constexpr RecordSpec kResultSpec{"struct CompileResult", "struct CompileResult with 1 elements",
                                 kResultFields, UnknownKeys::kSkip};

Status read_uint(Reader& reader, uint64_t& out) {
  auto value = reader.read_usize();
  if (!value) return std::unexpected(value.error());
  out = *value;
  return {};
}

Status read_entry(Reader& reader, SourceMapEntry& e) {
  std::string* texts[] = {&e.output, &e.internal_id, &e.authored_path};
  uint64_t* authored[] = {&e.authored_start, &e.authored_end, &e.authored_line, &e.authored_column};
  uint64_t* generated[] = {&e.generated_start, &e.generated_end, &e.generated_line, &e.generated_column};
  return dravo::json::read_record(reader, kSourceMapSpec, [&](size_t field) -> Status {
    if (field < 3) return reader.read_string(*texts[field], "a string");
    if (field < 7) return read_uint(reader, *authored[field - 3]);
    if (field == 7) return reader.read_string(e.generated_locale, "a string");
    if (field < 12) return read_uint(reader, *generated[field - 8]);
    if (field == 12) return reader.read_string(e.kind, "a string");
    if (reader.peek() == dravo::json::Next::kNull) {
      e.detail.reset();
      return reader.read_null("a string");
    }
    e.detail.emplace();
    return reader.read_string(*e.detail, "a string");
  });
}

std::vector<SourceMapEntry> read_source_maps(std::string_view text) {
  std::vector<SourceMapEntry> entries;
  Reader reader(text);
  auto status = dravo::json::read_record(reader, kResultSpec, [&](size_t) -> Status {
    DRAVO_JSON_TRY(reader.begin_array("a sequence"));
    while (true) {
      auto more = reader.next_element();
      if (!more) return std::unexpected(more.error());
      if (!*more) break;
      DRAVO_JSON_TRY(read_entry(reader, entries.emplace_back()));
    }
    return reader.end_array();
  });
  if (status) status = reader.finish();
  if (!status) {
    std::fprintf(stderr, "read failed: %s\n", status.error().message().c_str());
    std::exit(1);
  }
  return entries;
}

std::string write_source_maps(const std::vector<SourceMapEntry>& entries) {
  Writer w;
  w.begin_array();
  for (const SourceMapEntry& e : entries) {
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
  w.end_array();
  return std::move(w).finish().value();
}

// A generated document of the compile result's shape.
std::string generate() {
  const char* locales[] = {"de", "en", "fr-CA", "he"};
  Writer w;
  w.begin_object();
  w.uint_field("schema_version", 1);
  w.string_field("compiler_version", "0.1.0");
  w.string_field("revision", std::string(64, 'a'));
  w.key("artifacts");
  w.begin_object();
  for (const char* locale : locales) {
    std::string text;
    for (int i = 0; i < 200; ++i) {
      text += "dravo-" + std::to_string(1000000 + i) + " = Hallo { $name }, \u00e9t\u00e9 \"quoted\"\n";
    }
    w.string_field(locale, text);
  }
  w.end_object();
  w.key("manifest");
  w.begin_object();
  for (const char* locale : locales) {
    w.key(locale);
    w.begin_object();
    for (int i = 0; i < 200; ++i) {
      w.key("message-" + std::to_string(i));
      w.begin_object();
      w.string_field("owner", "app");
      w.string_field("definition_path", "app/locales/en/main.ftl");
      w.uint_field("definition_start", 40 * i);
      w.key("contract");
      w.begin_object();
      w.string_field("name", "str");
      w.end_object();
      w.end_object();
    }
    w.end_object();
  }
  w.end_object();
  w.key("source_maps");
  w.begin_array();
  for (int i = 0; i < 4 * 200 * 3; ++i) {
    w.begin_object();
    w.string_field("output", "message-" + std::to_string(i / 12));
    w.string_field("internal_id", "dravo-" + std::to_string(1000000 + i));
    w.string_field("authored_path", "app/locales/en/main.ftl");
    for (const char* key : {"authored_start", "authored_end", "authored_line", "authored_column"}) {
      w.uint_field(key, 17 * i);
    }
    w.string_field("generated_locale", locales[i % 4]);
    for (const char* key : {"generated_start", "generated_end", "generated_line", "generated_column"}) {
      w.uint_field(key, 13 * i);
    }
    w.string_field("kind", "scalar");
    if (i % 3 == 0) {
      w.key("detail");
      w.null();
    } else {
      w.string_field("detail", "name");
    }
    w.end_object();
  }
  w.end_array();
  w.key("diagnostics");
  w.begin_array();
  w.end_array();
  w.end_object();
  return std::move(w).finish().value();
}

template <typename F>
double best_seconds(F&& f) {
  double best = 1e9;
  for (int round = 0; round < 20; ++round) {
    const auto start = std::chrono::steady_clock::now();
    f();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    best = std::min(best, elapsed.count());
  }
  return best;
}

void report(const char* name, double seconds, size_t bytes) {
  std::printf("%-12s %9.3f ms %9.1f MB/s\n", name, seconds * 1e3, bytes / seconds / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
  std::string text;
  if (argc > 1) {
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
  } else {
    text = generate();
  }
  std::printf("document     %zu bytes\n", text.size());
  report("skim", best_seconds([&] {
           Reader reader(text);
           if (!reader.skip_value() || !reader.finish()) std::exit(1);
         }),
         text.size());
  std::vector<SourceMapEntry> entries;
  report("typed read", best_seconds([&] { entries = read_source_maps(text); }), text.size());
  std::string written;
  const double write_seconds = best_seconds([&] { written = write_source_maps(entries); });
  report("write", write_seconds, written.size());
  return 0;
}
