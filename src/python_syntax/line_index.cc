/*
 * Builds a table of line start offsets once, then maps a byte offset to a line by binary search
 * and to a column by counting UTF-8 lead bytes.
 */
#include "python_syntax/line_index.h"

#include <algorithm>

namespace dravo::python_syntax {

LineIndex::LineIndex(std::string_view text) : text_(text) {
  line_starts_.push_back(0);
  for (size_t i = 0; i < text.size(); ++i) {
    // A CRLF pair is stepped over as one break, so it adds one start, just past the LF.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    if (text[i] == '\n' || text[i] == '\r') line_starts_.push_back(static_cast<uint32_t>(i + 1));
  }
}

LineColumn LineIndex::line_column(uint32_t offset) const {
  offset = std::min<uint32_t>(offset, static_cast<uint32_t>(text_.size()));
  const auto it = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
  // upper_bound counts the starts at or before offset; start 0 makes this 1-based line at least 1.
  const size_t line = static_cast<size_t>(it - line_starts_.begin());
  uint32_t column = 1;
  for (uint32_t i = line_starts_[line - 1]; i < offset; ++i) {
    // Count lead bytes only: continuation bytes belong to the character before.
    if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) ++column;
  }
  return LineColumn{static_cast<uint32_t>(line), column};
}

}  // namespace dravo::python_syntax
