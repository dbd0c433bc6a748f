// Byte ranges into the parsed text.
#ifndef DRAVO_PYTHON_SYNTAX_TEXT_RANGE_H_
#define DRAVO_PYTHON_SYNTAX_TEXT_RANGE_H_

#include <cstdint>

namespace dravo::python_syntax {

// A half-open range [start, end) of UTF-8 byte offsets into the text that was
// parsed.
struct TextRange {
  uint32_t start = 0;
  uint32_t end = 0;

  uint32_t length() const { return end - start; }
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

}  // namespace dravo::python_syntax

#endif  // DRAVO_PYTHON_SYNTAX_TEXT_RANGE_H_
