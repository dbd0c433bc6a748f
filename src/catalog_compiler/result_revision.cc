#include "catalog_compiler/result_revision.h"

#include <algorithm>
#include <array>
#include <vector>

#include "common/json_reader.h"
#include "common/panic.h"
#include "common/sha256.h"

namespace dravo::i18n {
namespace {

// The top-level members whose values the semantic JSON holds, in its order.
enum Member { kCompilerVersion, kArtifacts, kManifest, kSourceMaps, kDiagnostics, kFormats,
              kFormatsRevision, kRevision, kMemberCount };
constexpr std::array<std::string_view, kMemberCount> kMemberNames = {
    "compiler_version", "artifacts", "manifest", "source_maps", "diagnostics", "formats",
    "formats_revision", "revision"};

struct Span {
  size_t begin = 0, end = 0;
  bool found = false;
};
using Spans = std::array<Span, kMemberCount>;

// Notes the value range of every member the reader meets until `stop` (a
// member whose value is left unread) or the end of the object.
json::Status note_members(json::Reader& reader, Spans& spans, std::string_view stop) {
  std::string key;
  while (true) {
    auto more = reader.next_key(key);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) return {};
    size_t member = 0;
    while (member < kMemberCount && kMemberNames[member] != key) ++member;
    Span span{reader.offset(), 0, true};
    if (key == stop) {
      if (member < kMemberCount) spans[member] = span;
      return {};
    }
    if (auto skipped = reader.skip_value(); !skipped) return skipped;
    span.end = reader.offset();
    if (member < kMemberCount) spans[member] = span;
  }
}

// The source maps run from the manifest to the statistics. They are found
// from their end, the statistics: no text inside them can spell their key,
// since their keys are fixed field names and their strings escape quotes.
json::Status note_result(std::string_view text, size_t stats_begin, size_t stats_end,
                         Spans& spans) {
  json::Reader reader(text);
  if (auto begun = reader.begin_object("a compile result"); !begun) return begun;
  if (auto noted = note_members(reader, spans, "manifest"); !noted) return noted;
  constexpr std::string_view kSourceMapsKey = ",\"source_maps\":";
  const size_t key = text.rfind(kSourceMapsKey, stats_begin);
  DRAVO_CHECK(spans[kManifest].found && key != std::string_view::npos &&
              key >= spans[kManifest].begin);
  spans[kManifest].end = key;
  spans[kSourceMaps] = Span{key + kSourceMapsKey.size(), stats_begin, true};
  reader.restore(json::Reader::Checkpoint{stats_end, 1, false});
  return note_members(reader, spans, {});
}

I18nResult<Spans> note_written_result(const MarkedCompileResult& written) {
  Spans spans;
  // The writer noted them as it wrote.
  const ResultParts::Ranges& members = written.parts.members;
  for (size_t member = 0; member < kMemberCount; ++member) {
    auto range = members.find(kMemberNames[member]);
    if (range == members.end()) break;
    spans[member] = Span{range->second.first, range->second.second, true};
  }
  if (std::all_of(spans.begin(), spans.end(), [](const Span& span) { return span.found; }))
    return spans;
  spans = Spans();
  if (auto noted = note_result(written.text, written.stats_begin, written.stats_end, spans); !noted)
    return std::unexpected(internal_json_error(noted.error()));
  for (const Span& span : spans) DRAVO_CHECK(span.found);
  return spans;
}

// The pieces of the semantic JSON, in order: the member values of the
// text, between the brackets and commas of the array.
std::vector<std::string_view> semantic_pieces(std::string_view text, const Spans& spans) {
  std::vector<std::string_view> pieces{"["};
  for (size_t member = 0; member < kRevision; ++member) {
    if (member > 0) pieces.push_back(",");
    pieces.push_back(text.substr(spans[member].begin, spans[member].end - spans[member].begin));
  }
  pieces.push_back("]");
  return pieces;
}

std::string semantic_json(std::string_view text, const Spans& spans) {
  const std::vector<std::string_view> pieces = semantic_pieces(text, spans);
  size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  std::string semantic;
  semantic.reserve(size);
  for (std::string_view piece : pieces) semantic += piece;
  return semantic;
}

}  // namespace

I18nResult<std::string> semantic_json_of_written_result(const MarkedCompileResult& written) {
  auto spans = note_written_result(written);
  if (!spans) return std::unexpected(std::move(spans.error()));
  return semantic_json(written.text, *spans);
}

I18nResult<std::string> fill_result_revision(MarkedCompileResult& written) {
  auto spans = note_written_result(written);
  if (!spans) return std::unexpected(std::move(spans.error()));
  const Span& placeholder = (*spans)[kRevision];
  DRAVO_CHECK(placeholder.end - placeholder.begin == kRevisionPlaceholder.size() + 2);
  const std::string revision = sha256_hex(semantic_pieces(written.text, *spans));
  written.text.replace(placeholder.begin + 1, revision.size(), revision);
  return revision;
}

}  // namespace dravo::i18n
