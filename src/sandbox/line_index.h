// Maps byte offsets of a text to 1-based lines and character columns.
#ifndef DRAVO_SANDBOX_LINE_INDEX_H_
#define DRAVO_SANDBOX_LINE_INDEX_H_

#include <cstdint>
#include <string_view>

#include "sandbox/records.h"

namespace dravo::sandbox {

// Lines end at LF, CR LF or a lone CR. A column counts the characters
// (UTF-8 lead bytes) from the start of its line, plus one.
//
// The sandbox looks offsets up in a few ascending runs (the names, then the
// comments), so the index keeps no table: each lookup counts on from the
// previous one, and only a lookup before it starts again from the top.
class LineIndex {
 public:
  explicit LineIndex(std::string_view text) : text_(text) {}

  // The line and column of `offset` (clamped to the text's length).
  LineColumn locate(uint32_t offset);

 private:
  std::string_view text_;
  // Where counting stopped and the position there.
  uint32_t offset_ = 0;
  LineColumn at_{1, 1};
};

}  // namespace dravo::sandbox

#endif  // DRAVO_SANDBOX_LINE_INDEX_H_
