// Lines, columns and characters of a template text.
//
// Offsets are UTF-8 byte offsets. Lines end at LF (a CR is an ordinary
// character of its line); lines and columns are 1-based, and a column counts
// characters (Unicode scalar values). Malformed UTF-8 never stops these
// functions: each byte that does not begin a well-formed sequence counts as
// one character of its own, so every ASCII byte is always a character.

#ifndef DRAVO_GRAMMAR_TEXT_POSITION_H_
#define DRAVO_GRAMMAR_TEXT_POSITION_H_

#include <cstddef>
#include <string_view>
#include <vector>

namespace dravo::grammar {

struct LineColumn {
  std::size_t line = 1;
  std::size_t column = 1;
  friend bool operator==(const LineColumn&, const LineColumn&) = default;
};

// Length in bytes of the character that begins at `offset` (0 at the end).
std::size_t char_length_at(std::string_view text, std::size_t offset);

// Offset of the character that ends at `offset` (0 when offset is 0).
std::size_t previous_char_start(std::string_view text, std::size_t offset);

// The code point that begins at `offset`, or -1 when the bytes there are not a
// well-formed UTF-8 sequence (or offset is the end of the text).
int decode_code_point(std::string_view text, std::size_t offset);

// Number of characters in `text`.
std::size_t count_chars(std::string_view text);

// Line and column of `offset`; an offset past the end is taken as the end.
// Scans the text before the offset: for many lookups use a LineIndex.
LineColumn line_column(std::string_view text, std::size_t offset);

// Line and column lookups in one text after a single pass over it, in
// logarithmic time (plus at most one short block of bytes). Gives the same
// result as line_column for offsets on character boundaries. The text must
// outlive the index.
class LineIndex {
 public:
  explicit LineIndex(std::string_view text);
  LineColumn at(std::size_t offset) const;

 private:
  static constexpr std::size_t kBlock = 64;
  // Number of characters that begin before `offset`.
  std::size_t chars_before(std::size_t offset) const;

  struct Checkpoint {
    std::size_t offset;  // first character start at or after the block start
    std::size_t chars;   // characters that begin before it
  };
  std::string_view text_;
  std::vector<std::size_t> line_starts_;
  std::vector<Checkpoint> checkpoints_;  // one per block
};

}  // namespace dravo::grammar

#endif  // DRAVO_GRAMMAR_TEXT_POSITION_H_
