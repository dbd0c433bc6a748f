// Checks that the parser's spans and the text agree, before the body walk
// plans an edit around them. Every failure here means that the parser and
// the formatter disagree (kind Invariant), never that the author wrote
// something wrong.
#ifndef DRAVO_FORMATTER_SPAN_CHECKS_H_
#define DRAVO_FORMATTER_SPAN_CHECKS_H_

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "formatter/format_error.h"
#include "formatter/source_edit.h"
#include "formatter/text_util.h"
#include "syntax_tree/token.h"

namespace dravo::formatter {

// Characters between the start of the position's line (after the last LF or
// CR before it) and the position.
std::expected<uint32_t, FormatError> layout_column(std::string_view text, size_t position);

// Columns and line widths of one text, answered without rescanning its
// lines: the positions of its line breaks and the character counts of
// fixed-size blocks are taken once. The index views the text, which must
// outlive it; a temporary string is refused at compile time.
class TextIndex {
 public:
  explicit TextIndex(std::string_view text);
  explicit TextIndex(std::string&& text) = delete;
  std::string_view text() const { return text_; }
  // As layout_column.
  std::expected<uint32_t, FormatError> column(size_t position) const;
  // Characters of [from, to); both on character boundaries, from <= to.
  size_t chars(size_t from, size_t to) const;
  // The first LF or CR at or after `position`, or the text's length.
  size_t line_end(size_t position) const;
  // The indentation of the position's line (leading_indentation), counted
  // no further than the position. The last line asked for is remembered
  // (so an index serves one walk at a time), and a walk in document order
  // reads each line's indentation once.
  uint32_t indentation(size_t position) const;

 private:
  static constexpr size_t kBlock = 256;
  size_t chars_before(size_t position) const;
  size_t line_start(size_t position) const;
  std::string_view text_;
  std::vector<uint32_t> breaks_;       // offsets of LF and CR bytes
  std::vector<uint32_t> block_chars_;  // characters before each block
  bool ascii_ = false;                 // one byte per character throughout
  // The line that indentation() read last: its start and its indentation.
  mutable size_t indented_line_ = SIZE_MAX;
  mutable size_t indented_length_ = 0;
};

// Whether the token's span in `nested` holds exactly its text, and so does
// the span shifted by `base` in `outer`. The walk asks this of every token
// of a page, so it is answered inline.
[[gnu::always_inline]] inline bool token_span_matches(std::string_view outer,
                                                     std::string_view nested,
                                                     const syntax_tree::Token& token,
                                                     uint32_t base) {
  const size_t s = token.start_index(), e = token.end_index();
  const std::string_view t = token.content();
  if (!is_valid_span(nested, s, e) || e - s != t.size() || nested.substr(s, e - s) != t) {
    return false;
  }
  // A nested text that is the outer text's own bytes at `base` (the whole
  // document, or a fragment of it) matched already, and a position inside
  // it reads the same byte in both: only its two ends may fall inside a
  // character of `outer`.
  const bool same_bytes = base <= outer.size() && nested.size() <= outer.size() - base &&
                          nested.data() == outer.data() + base;
  if (same_bytes) {
    const auto boundary = [&](size_t p) {
      return (p != 0 && p != nested.size()) || is_char_boundary(outer, p + base);
    };
    return boundary(s) && boundary(e);
  }
  return is_valid_span(outer, s + base, e + base) && outer.substr(s + base, e - s) == t;
}

// "{name} span does not match its source content" over the token's span
// shifted by `base`.
FormatError token_span_mismatch(const syntax_tree::Token& token, uint32_t base,
                                std::string_view name);

// The token's span in `nested` holds exactly its text, and so does the span
// shifted by `base` in `outer`. `name` labels the failure (token_span_mismatch).
[[gnu::always_inline]] inline std::expected<void, FormatError> check_token_span(
    std::string_view outer, std::string_view nested, const syntax_tree::Token& token,
    uint32_t base, std::string_view name) {
  if (token_span_matches(outer, nested, token, base)) return {};
  return std::unexpected(token_span_mismatch(token, base, name));
}

// The name and delimiter lie inside the tag, the items (sorted by start) do
// not overlap, and only HTML whitespace lies between them. Outer offsets.
std::expected<void, FormatError> validate_start_tag_items(std::string_view text, Span tag,
                                                          Span name, Span delimiter,
                                                          const std::vector<StartTagLayoutItem>& items);

// The span of a start tag item.
Span item_span(const StartTagLayoutItem& item);

// A template-valued attribute written as a fragment "<>" ... "</>" (HTML
// whitespace around it allowed) yields the text between the delimiters.
struct FragmentValue {
  std::string_view content;
  uint32_t offset = 0;  // of `content` in the value
  bool is_fragment = false;
};
FragmentValue split_fragment_value(std::string_view value);

}  // namespace dravo::formatter

#endif  // DRAVO_FORMATTER_SPAN_CHECKS_H_
