/*
 * Maps byte positions in source text to character columns, line bounds and indentation, and checks
 * that the layout spans of a start tag are ordered and separated only by whitespace. TextIndex
 * precomputes a character count per fixed-size block and the sorted positions of every CR and LF
 * byte, so a column query needs a binary search and a partial count. layout_column is the uncached
 * fallback that also rejects positions inside a character. Failures are Invariant errors carrying
 * the offending byte range.
 */
#include "formatter/span_checks.h"

#include <algorithm>
#include <string>

#include "formatter/text_util.h"

namespace dravo::formatter {
namespace {

FormatError invariant(std::string message, uint32_t start, uint32_t end) {
  return FormatError::make(FormatErrorKind::Invariant, std::move(message), ByteRange{start, end});
}

}  // namespace

std::expected<uint32_t, FormatError> layout_column(std::string_view text, size_t position) {
  if (!is_char_boundary(text, position)) {
    const auto at = static_cast<uint32_t>(position);
    return std::unexpected(invariant("layout position is not valid UTF-8 source", at, at));
  }
  // Searching from the byte before `position` finds the break that ends the previous line: for
  // "ab\ncd" and position 4 the break at 2 gives from 3 and column 1.
  const size_t line_start = text.find_last_of("\r\n", position == 0 ? 0 : position - 1);
  const size_t from = (position == 0 || line_start == std::string_view::npos) ? 0 : line_start + 1;
  return static_cast<uint32_t>(count_chars(text.substr(from, position - from)));
}

TextIndex::TextIndex(std::string_view text) : text_(text) {
  // block_chars_[i] holds the character count of every byte before i * kBlock.
  block_chars_.reserve(text.size() / kBlock + 1);
  size_t count = 0;
  for (size_t block = 0; block < text.size(); block += kBlock) {
    block_chars_.push_back(static_cast<uint32_t>(count));
    count += count_chars(text.substr(block, kBlock));
  }
  // Equal character and byte counts mean each byte is one character, which lets chars() subtract
  // positions directly.
  ascii_ = count == text.size();
  // The line breaks in order, each byte value found with memchr: of the
  // next LF and the next CR the earlier one comes first.
  size_t lf = text.find('\n');
  size_t cr = text.find('\r');
  while (lf != std::string_view::npos || cr != std::string_view::npos) {
    const size_t at = std::min(lf, cr);
    breaks_.push_back(static_cast<uint32_t>(at));
    // A CRLF pair yields two entries, the CR then the LF.
    if (at == lf) lf = text.find('\n', at + 1);
    else cr = text.find('\r', at + 1);
  }
}

size_t TextIndex::chars_before(size_t position) const {
  const size_t block = position / kBlock;
  // A position in or past the block after the last one counts the whole text, which covers a
  // position equal to the size when the size is a multiple of kBlock.
  if (block >= block_chars_.size()) return count_chars(text_);
  return block_chars_[block] + count_chars(text_.substr(block * kBlock, position - block * kBlock));
}

size_t TextIndex::chars(size_t from, size_t to) const {
  // Positions past the end count as the end.
  from = std::min(from, text_.size());
  to = std::min(to, text_.size());
  if (ascii_) return to - from;
  // Spans shorter than one block are counted directly, longer ones as the difference of two prefix
  // counts; `from` must not lie after `to`.
  if (to - from < kBlock) return count_chars(text_.substr(from, to - from));
  return chars_before(to) - chars_before(from);
}

size_t TextIndex::line_end(size_t position) const {
  // A position on a break byte returns that position, so the break is the end of its line.
  auto next = std::lower_bound(breaks_.begin(), breaks_.end(), position);
  return next == breaks_.end() ? text_.size() : *next;
}

size_t TextIndex::line_start(size_t position) const {
  auto next = std::lower_bound(breaks_.begin(), breaks_.end(), position);
  // The line starts one past the last break strictly before `position`, or at 0; for "\r\n" the
  // LF's own position reports a line starting at itself.
  return next == breaks_.begin() ? 0 : *std::prev(next) + 1;
}

std::expected<uint32_t, FormatError> TextIndex::column(size_t position) const {
  // Positions inside a character go to layout_column only to produce its error.
  if (!is_char_boundary(text_, position)) return layout_column(text_, position);
  return static_cast<uint32_t>(chars(line_start(position), position));
}

uint32_t TextIndex::indentation(size_t position) const {
  // Positions past the end are clamped, and the result is capped at the distance from the line
  // start, so a position inside the leading spaces reports only those before it.
  position = std::min(position, text_.size());
  const size_t start = line_start(position);
  // A one-line cache keyed by line start spares rescanning the same line on repeated calls; the
  // method is const yet updates it.
  if (start != indented_line_) {
    indented_line_ = start;
    indented_length_ = leading_indentation(text_.substr(start));
  }
  // The indentation is ASCII: its bytes are its characters.
  return static_cast<uint32_t>(std::min(indented_length_, position - start));
}

FormatError token_span_mismatch(const syntax_tree::Token& token, uint32_t base,
                                std::string_view name) {
  // The reported range is the token's span shifted by `base` into document positions.
  return invariant(std::string(name) + " span does not match its source content",
                   static_cast<uint32_t>(token.start_index() + base),
                   static_cast<uint32_t>(token.end_index() + base));
}

Span item_span(const StartTagLayoutItem& item) {
  return std::visit(
      [](const auto& v) -> Span {
        using T = std::decay_t<decltype(v)>;
        // Comments yield their comment span; every other alternative yields its attribute span.
        if constexpr (std::is_same_v<T, TagComment>) {
          return v.comment;
        } else {
          return v.attribute;
        }
      },
      item);
}

std::expected<void, FormatError> validate_start_tag_items(std::string_view text, Span tag,
                                                          Span name, Span delimiter,
                                                          const std::vector<StartTagLayoutItem>& items) {
  // The name must lie inside the tag and the delimiter between the name end and the tag end, with
  // neither span reversed.
  if (name.start < tag.start || name.end > tag.end || name.start > name.end ||
      delimiter.start < name.end || delimiter.end > tag.end || delimiter.start > delimiter.end) {
    return std::unexpected(
        invariant("start tag child span lies outside its tag", tag.start, tag.end));
  }
  uint32_t previous = name.end;
  for (const StartTagLayoutItem& item : items) {
    const Span span = item_span(item);
    // Items must ascend without overlap, end at or before the delimiter start, and may touch,
    // since a start equal to the previous end passes.
    if (span.end > delimiter.start || span.start < previous || span.start > span.end) {
      return std::unexpected(
          invariant("start tag items overlap or are out of order", span.start, span.end));
    }
    if (!all_html_space(text.substr(previous, span.start - previous))) {
      return std::unexpected(invariant("start tag item gap contains non-whitespace source",
                                       previous, span.start));
    }
    previous = span.end;
  }
  // With no items this single check covers the whole stretch from the name end to the delimiter.
  if (!all_html_space(text.substr(previous, delimiter.start - previous))) {
    return std::unexpected(invariant("start tag delimiter gap contains non-whitespace source",
                                     previous, delimiter.start));
  }
  return {};
}

FragmentValue split_fragment_value(std::string_view value) {
  const std::string_view trimmed = trim_html_space(value);
  // The trimmed value must hold at least "<></>"; the inner slice is not trimmed, so "  <>ab</>"
  // gives "ab" at offset 4, two bytes of leading space plus the "<>".
  if (trimmed.size() >= 5 && trimmed.starts_with("<>") && trimmed.ends_with("</>")) {
    const size_t leading = static_cast<size_t>(trimmed.data() - value.data());
    return {trimmed.substr(2, trimmed.size() - 5), static_cast<uint32_t>(leading + 2), true};
  }
  // Anything else comes back whole with offset 0 and the flag false.
  return {value, 0, false};
}

}  // namespace dravo::formatter
