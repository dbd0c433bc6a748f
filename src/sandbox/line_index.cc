#include "sandbox/line_index.h"

#include <algorithm>

namespace dravo::sandbox {

LineIndex::LineIndex(std::string_view text) : text_(text) {
  line_starts_.push_back(0);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      line_starts_.push_back(static_cast<uint32_t>(i + 1));
    } else if (text[i] == '\n') {
      line_starts_.push_back(static_cast<uint32_t>(i + 1));
    }
  }
}

LineColumn LineIndex::locate(uint32_t offset) {
  offset = std::min<uint32_t>(offset, static_cast<uint32_t>(text_.size()));
  auto after = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
  const auto line = static_cast<uint32_t>(after - line_starts_.begin());  // >= 1
  uint32_t from = line_starts_[line - 1];
  uint32_t column = 1;
  if (last_.line == line && last_offset_ >= from && last_offset_ <= offset) {
    from = last_offset_;
    column = last_.column;
  }
  for (uint32_t i = from; i < offset; ++i) {
    if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) ++column;
  }
  last_offset_ = offset;
  last_ = {line, column};
  return last_;
}

}  // namespace dravo::sandbox
