#include "template/parser_context.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

namespace dravo::template_parser {
namespace {

// The word steps of LineCursor read the text's bytes in order from the low
// end of a word.
constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// Advances `position` over the first `count` (1 to 8) bytes of the eight at
// `bytes` when they are all ASCII, and tells whether they were.
bool step_ascii_word(const char* bytes, std::size_t count, grammar::LineColumn& position) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  if (count < 8) word &= (std::uint64_t{1} << (8 * count)) - 1;
  if ((word & 0x8080808080808080u) != 0) return false;
  // The high bit of each byte that is a line feed: exact for ASCII bytes,
  // whose high bits are clear (masked off bytes are zero, not feeds).
  const std::uint64_t feeds = word ^ 0x0a0a0a0a0a0a0a0au;
  const std::uint64_t low7 = 0x7f7f7f7f7f7f7f7fu;
  const std::uint64_t marks = ~(((feeds & low7) + low7) | feeds | low7);
  if (marks == 0) {
    position.column += count;
    return true;
  }
  // Lines end at each feed; the column counts the bytes after the last.
  position.line += static_cast<std::size_t>(std::popcount(marks));
  position.column = count - static_cast<std::size_t>(63 - std::countl_zero(marks)) / 8;
  return true;
}

}  // namespace

const grammar::LineIndex& LineCursor::index() {
  if (!index_) index_.emplace(text_);
  return *index_;
}

void LineCursor::classify() {
  // Eight bytes at a time, then the rest: the first high bit makes a text
  // other.
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  std::uint64_t high = 0;
  std::size_t at = 0;
  // Four words a step while they last, as nearly every text is all ASCII.
  for (; text_.size() - at >= 32 && (high & kHighBits) == 0; at += 32) {
    std::uint64_t words[4];
    std::memcpy(words, text_.data() + at, sizeof words);
    high |= words[0] | words[1] | words[2] | words[3];
  }
  for (; text_.size() - at >= 8 && (high & kHighBits) == 0; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, text_.data() + at, sizeof word);
    high |= word;
  }
  for (; at < text_.size() && (high & kHighBits) == 0; ++at) {
    high |= static_cast<unsigned char>(text_[at]);
  }
  if ((high & kHighBits) != 0) {
    kind_ = Kind::kOther;
    return;
  }
  kind_ = Kind::kAscii;
  std::size_t feed = text_.find('\n');
  if (feed == std::string_view::npos) return;
  line_starts_.push_back(0);
  for (; feed != std::string_view::npos; feed = text_.find('\n', feed + 1)) {
    line_starts_.push_back(feed + 1);
  }
  line_starts_.push_back(std::numeric_limits<std::size_t>::max());
}

grammar::LineColumn LineCursor::ascii_at(std::size_t offset) {
  offset = std::min(offset, text_.size());
  offset_ = offset;
  if (line_starts_.empty()) {
    position_ = {1, offset + 1};
    return position_;
  }
  // The closing largest offset ends every step forward.
  const std::size_t* starts = line_starts_.data();
  std::size_t line = line_;
  std::size_t steps = 0;
  if (offset >= starts[line]) {
    while (starts[line + 1] <= offset && steps < kMaxLineSteps) {
      ++line;
      ++steps;
    }
  }
  if (offset < starts[line] || starts[line + 1] <= offset) {
    // The last line whose start is at or before the offset.
    line = static_cast<std::size_t>(
               std::upper_bound(starts, starts + line_starts_.size() - 1, offset) - starts) -
           1;
  }
  line_ = line;
  position_ = {line + 1, offset - starts[line] + 1};
  return position_;
}

grammar::LineColumn LineCursor::move_to(std::size_t offset) {
  if (kind_ == Kind::kUnknown) classify();
  if (kind_ == Kind::kAscii) return ascii_at(offset);
  return scan_to(offset);
}

grammar::LineColumn LineCursor::scan_to(std::size_t offset) {
  // Most steps go a few ASCII bytes forward: one word read, masked to them.
  if (kLittleEndian && offset > offset_ && offset - offset_ < 8 && text_.size() - offset_ >= 8) {
    grammar::LineColumn position = position_;
    const std::size_t distance = offset - offset_;
    if (step_ascii_word(text_.data() + offset_, distance, position)) {
      scan_budget_ -= std::min(distance, scan_budget_);
      offset_ = offset;
      position_ = position;
      return position;
    }
  }
  offset = std::min(offset, text_.size());
  const bool ahead = offset >= offset_;
  const std::size_t distance = ahead ? offset - offset_ : 0;
  if (!ahead || (distance > kMaxScan && distance > scan_budget_)) {
    offset_ = offset;
    position_ = index().at(offset);
    return position_;
  }
  scan_budget_ -= std::min(distance, scan_budget_);
  std::size_t at = offset_;
  grammar::LineColumn position = position_;
  // ASCII runs, eight bytes at a time: one character per byte, and a line
  // feed starts a line.
  while (kLittleEndian && offset - at >= 8) {
    if (!step_ascii_word(text_.data() + at, 8, position)) break;
    at += 8;
  }
  while (at < offset) {
    const auto byte = static_cast<unsigned char>(text_[at]);
    if (byte == '\n') {
      ++position.line;
      position.column = 1;
    } else {
      ++position.column;
    }
    const std::size_t length = byte < 0x80 ? 1 : grammar::char_length_at(text_, at);
    at += length > 0 ? length : 1;
  }
  offset_ = offset;
  position_ = at == offset ? position : index().at(offset);
  return position_;
}

ParserContext ParserContext::nested_at(const syntax_tree::Token& value) const {
  ParserContext nested{rules, expressions, text, attribute_definitions};
  nested.byte_offset = value.start_index();
  nested.line_offset = value.line_col().first > 0 ? value.line_col().first - 1 : 0;
  nested.column_offset = value.line_col().second > 0 ? value.line_col().second - 1 : 0;
  return nested;
}

TemplateParseError span_error(const ParserContext& ctx, std::string message, std::size_t start,
                              std::size_t end) {
  return span_error_in(ctx.source(), std::move(message), start, end);
}

TemplateParseError pair_error(const ParserContext& ctx, std::string message,
                              const grammar::RuleSpan& pair) {
  return span_error(ctx, std::move(message), saturating_add(pair.start(), ctx.byte_offset),
                    saturating_add(pair.end(), ctx.byte_offset));
}

TemplateParseError token_error(const ParserContext& ctx, std::string message,
                               const syntax_tree::Token& token) {
  return span_error(ctx, std::move(message), token.start_index(), token.end_index());
}

}  // namespace dravo::template_parser
