// Maps byte offsets of a text to 1-based lines and character columns.
#ifndef DRAVO_SANDBOX_LINE_INDEX_H_
#define DRAVO_SANDBOX_LINE_INDEX_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "sandbox/records.h"

namespace dravo::sandbox {

// Lines end at LF, CR LF or a lone CR. A column counts the characters
// (UTF-8 lead bytes) from the start of its line, plus one.
class LineIndex {
 public:
  explicit LineIndex(std::string_view text);

  // The line and column of `offset` (clamped to the text's length). Lookups
  // in ascending order cost only the bytes between them.
  LineColumn locate(uint32_t offset);

 private:
  std::string_view text_;
  std::vector<uint32_t> line_starts_;
  // The last lookup, where counting can resume.
  uint32_t last_offset_ = 0;
  LineColumn last_{1, 1};
};

}  // namespace dravo::sandbox

#endif  // DRAVO_SANDBOX_LINE_INDEX_H_
