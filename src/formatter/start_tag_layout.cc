#include "formatter/start_tag_layout.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <variant>

#include "formatter/line_width.h"
#include "formatter/source_scan.h"
#include "formatter/span_checks.h"
#include "formatter/text_util.h"

namespace dravo::formatter {
namespace {

constexpr size_t kLongItem = 50;

using Result = std::expected<void, FormatError>;

std::expected<size_t, FormatError> span_width(std::string_view text, uint32_t start, uint32_t end) {
  if (!is_valid_span(text, start, end)) {
    return std::unexpected(FormatError::make(FormatErrorKind::Invariant,
                                             "formatter source span is not on UTF-8 boundaries",
                                             ByteRange{start, end}));
  }
  return count_chars(text.substr(start, end - start));
}

// The characters of a piece of an item and whether it holds a line feed or
// a carriage return (count_chars and has_line_break at once), eight bytes
// at a time: a tag's items are short, and every tag of a page is measured.
struct PartMeasure {
  size_t chars = 0;
  bool breaks = false;
};

PartMeasure measure_part(std::string_view part) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kTopBits = 0x8080808080808080ull;
  // Whether some byte of `word` equals `byte`.
  const auto holds = [](uint64_t word, unsigned char byte) {
    const uint64_t x = word ^ (kOnes * byte);
    return ((x - kOnes) & ~x & kTopBits) != 0;
  };
  size_t continuations = 0;
  bool breaks = false;
  size_t i = 0;
  for (; i + 8 <= part.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, part.data() + i, 8);
    // A continuation byte (10xxxxxx) keeps its top bit here.
    continuations += static_cast<size_t>(std::popcount(word & ~(word << 1) & kTopBits));
    breaks = breaks || holds(word, '\n') || holds(word, '\r');
  }
  for (; i < part.size(); ++i) {
    const auto c = static_cast<unsigned char>(part[i]);
    continuations += (c & 0xC0) == 0x80;
    breaks = breaks || c == '\n' || c == '\r';
  }
  return {part.size() - continuations, breaks};
}

// The one-line texts of a tag's items, as the layout measures them.
struct PieceMeasures {
  size_t count = 0;
  size_t chars = 0;        // of all items together
  bool long_item = false;  // some item is longer than kLongItem
  bool breaks = false;     // some item holds a line feed or a carriage return
};

// Decides whether a start tag goes on several lines.
std::expected<bool, FormatError> is_multi_line(std::string_view text, const StartTagSite& site,
                                               const PieceMeasures& pieces) {
  if (pieces.breaks) return true;
  if (pieces.count >= 2 && pieces.long_item) return true;
  auto head = span_width(text, site.tag_start, site.name_end);
  if (!head) return std::unexpected(head.error());
  auto delimiter = span_width(text, site.delimiter_start, site.delimiter_end);
  if (!delimiter) return std::unexpected(delimiter.error());
  size_t end_tag = 0;
  if (site.end_tag) {
    auto width = span_width(text, site.end_tag->start, site.end_tag->end);
    if (!width) return std::unexpected(width.error());
    end_tag = *width;
  }
  // The tag is a piece of the layout whose broken lines go from the
  // indentation of its line: there its one-line form is measured.
  const size_t width = *head + pieces.count + pieces.chars + *delimiter + end_tag;
  return !PieceIndent(site.indent).fits(width);
}

// A line break followed by `indent` spaces.
std::string line_gap(std::string_view newline, size_t indent) {
  std::string gap;
  gap.reserve(newline.size() + indent);
  gap.append(newline);
  gap.append(indent, ' ');
  return gap;
}

// Whether the tag closes with "/>" right after an unquoted attribute value,
// which would take the "/" in if nothing stood between them.
bool ends_with_unquoted_value(std::string_view text, const StartTagSite& site) {
  if (site.items.empty() || site.delimiter_end - site.delimiter_start != 2) return false;
  const auto* valued = std::get_if<ValuedAttribute>(&site.items.back());
  if (!valued || valued->value.start >= valued->value.end || valued->value.start >= text.size()) {
    return false;
  }
  const char first = text[valued->value.start];
  return first != '"' && first != '\'';
}

}  // namespace

Result lay_out_start_tag(std::string_view text, const std::vector<ProtectedRange>& protect,
                         std::string_view newline, const StartTagSite& site,
                         std::vector<SourceEdit>& edits) {
  PieceMeasures pieces;
  for (const StartTagLayoutItem& item : site.items) {
    auto parts = start_tag_item_parts(text, protect, item);
    if (!parts) return std::unexpected(std::move(parts).error());
    size_t chars = 0;
    for (size_t i = 0; i < parts->count; ++i) {
      const PartMeasure part = measure_part(parts->parts[i]);
      chars += part.chars;
      pieces.breaks = pieces.breaks || part.breaks;
    }
    ++pieces.count;
    pieces.chars += chars;
    pieces.long_item = pieces.long_item || chars > kLongItem;
  }
  auto multi = is_multi_line(text, site, pieces);
  if (!multi) return std::unexpected(multi.error());

  const auto push = [&](uint32_t start, uint32_t end, std::string_view replacement) {
    return push_source_edit(text, protect, edits, start, end, replacement);
  };
  for (const StartTagLayoutItem& item : site.items) {
    if (const auto* valued = std::get_if<ValuedAttribute>(&item)) {
      if (auto done = push(valued->key.end, valued->value.start, "="); !done) return done;
    }
  }
  if (site.items.empty()) return push(site.name_end, site.delimiter_start, "");
  const std::string item_gap = *multi ? line_gap(newline, PieceIndent(site.indent).nested().column()) : " ";
  const std::string closing_gap = *multi                                 ? line_gap(newline, site.indent)
                                  : ends_with_unquoted_value(text, site) ? " "
                                                                         : "";
  uint32_t previous = site.name_end;
  for (const StartTagLayoutItem& item : site.items) {
    const Span span = item_span(item);
    if (auto done = push(previous, span.start, item_gap); !done) return done;
    previous = span.end;
  }
  return push(previous, site.delimiter_start, closing_gap);
}

}  // namespace dravo::formatter
