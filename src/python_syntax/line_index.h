// Line and column lookup over a text.
#ifndef DRAVO_PYTHON_SYNTAX_LINE_INDEX_H_
#define DRAVO_PYTHON_SYNTAX_LINE_INDEX_H_

#include <cstdint>
#include <string_view>
#include <vector>

namespace dravo::python_syntax {

struct LineColumn {
  uint32_t line = 1;    // 1-based
  uint32_t column = 1;  // 1-based, in characters (Unicode scalar values)
};

// Lines end at a line feed, a carriage return plus line feed, or a lone
// carriage return, as in Python source. The index refers to the text; it
// must outlive the index.
class LineIndex {
 public:
  explicit LineIndex(std::string_view text);

  // The line and column of a byte offset (clamped to the text's length); an
  // offset inside a character counts that character as begun.
  LineColumn line_column(uint32_t offset) const;

 private:
  std::string_view text_;
  std::vector<uint32_t> line_starts_;
};

}  // namespace dravo::python_syntax

#endif  // DRAVO_PYTHON_SYNTAX_LINE_INDEX_H_
