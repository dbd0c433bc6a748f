// Reads and writes a large compile-result-shaped JSON document.
//
//   json_bench [document.json]
//
// Without an argument the document is generated (200 messages in 4 locales,
// with manifest entries, source maps and diagnostics). Prints, for each of
// skim (validate and skip every value), typed read (source maps and
// manifest entries into records, the rest skipped) and write (the records
// back to compact JSON), the best time of several rounds and the throughput.
// bench/compare.py runs this beside Python's json module on one document.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "catalog/compile_result.h"
#include "common/json_reader.h"
#include "common/json_record.h"
#include "common/json_writer.h"

namespace {

using dravo::i18n::SourceMapEntry;
using dravo::json::FieldSpec;
using dravo::json::Presence;
using dravo::json::Reader;
using dravo::json::RecordSpec;
using dravo::json::Status;
using dravo::json::UnknownKeys;
using dravo::json::Writer;

// Only source_maps must be present; the other top-level keys of the document are skipped through
// UnknownKeys::kSkip.
constexpr FieldSpec kResultFields[] = {{"source_maps", Presence::kRequired}};
constexpr RecordSpec kResultSpec{"struct CompileResult", "struct CompileResult with 1 elements",
                                 kResultFields, UnknownKeys::kSkip};

// Reads the document as one record whose source_maps value must be an array, deserializing each
// element into a new entry; next_element yields an error, false at the end of the array, or true
// for another element. Any failure, including a failing finish after the record, prints the
// message and exits the process with status 1, so a caller only ever gets a complete list.
std::vector<SourceMapEntry> read_source_maps(std::string_view text) {
  std::vector<SourceMapEntry> entries;
  Reader reader(text);
  auto status = dravo::json::read_record(reader, kResultSpec, [&](size_t) -> Status {
    DRAVO_JSON_TRY(reader.begin_array("a sequence"));
    while (true) {
      auto more = reader.next_element();
      if (!more) return std::unexpected(more.error());
      if (!*more) break;
      // The entry is appended before it is filled, so it is deserialized in place without a copy.
      DRAVO_JSON_TRY(dravo::i18n::deserialize_source_map_entry(reader, entries.emplace_back()));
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
  dravo::i18n::write_source_maps_json(w, entries);
  // value() on a failed finish throws rather than returning text.
  return std::move(w).finish().value();
}

// A generated document of the compile result's shape.
std::string generate() {
  // Four locales of 200 messages each; the artifact text, manifest and source maps all use these
  // same locales.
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
      // The double quotes in every line must be escaped in the JSON string, and the accented
      // letters are non-ASCII, so string writing and reading handle both.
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
  // 2400 entries in all; i / 12 gives twelve consecutive entries the same output name, from
  // message-0 for i 0 to 11 up to message-199 for i 2388 to 2399, and i % 4 cycles the generated
  // locale.
  for (int i = 0; i < 4 * 200 * 3; ++i) {
    w.begin_object();
    w.string_field("output", "message-" + std::to_string(i / 12));
    w.string_field("internal_id", "dravo-" + std::to_string(1000000 + i));
    w.string_field("authored_path", "app/locales/en/main.ftl");
    for (const char* key : {"authored_start", "authored_end", "authored_line", "authored_column"}) {
      // All four authored fields share one value, 17 * i, so at i = 3 each is 51.
      w.uint_field(key, 17 * i);
    }
    w.string_field("generated_locale", locales[i % 4]);
    for (const char* key : {"generated_start", "generated_end", "generated_line", "generated_column"}) {
      w.uint_field(key, 13 * i);
    }
    w.string_field("kind", "scalar");
    // Every third entry, 800 in all, carries a null detail, so the reader's null branch is timed
    // too.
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

// Keeps the fastest of 20 rounds, so one slow round on a busy machine does not count.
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

// The write report passes the size of the written output, not of the input document, so its MB/s
// is measured against the compact text it produced.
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
           // An invalid value, or one that finish rejects, ends the run with status 1.
           if (!reader.skip_value() || !reader.finish()) std::exit(1);
         }),
         text.size());
  // Declared outside the timed lambda so that the write phase below reuses the entries of the last
  // read; the write must therefore run after the typed read.
  std::vector<SourceMapEntry> entries;
  report("typed read", best_seconds([&] { entries = read_source_maps(text); }), text.size());
  std::string written;
  // `written` keeps the output of the last round, whose size serves as the byte count for the
  // write throughput.
  const double write_seconds = best_seconds([&] { written = write_source_maps(entries); });
  report("write", write_seconds, written.size());
  return 0;
}
