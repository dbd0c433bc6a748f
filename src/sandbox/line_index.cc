#include "sandbox/line_index.h"

#include <algorithm>

namespace dravo::sandbox {

LineColumn LineIndex::locate(uint32_t offset) {
  offset = std::min<uint32_t>(offset, static_cast<uint32_t>(text_.size()));
  if (offset < offset_) {
    offset_ = 0;
    at_ = {1, 1};
  }
  for (uint32_t i = offset_; i < offset; ++i) {
    const char c = text_[i];
    // A CR followed by LF ends its line at the LF.
    if (c == '\n' || (c == '\r' && (i + 1 >= text_.size() || text_[i + 1] != '\n'))) {
      ++at_.line;
      at_.column = 1;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++at_.column;
    }
  }
  offset_ = offset;
  return at_;
}

}  // namespace dravo::sandbox
