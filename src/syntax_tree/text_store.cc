/*
 * Appends each copy to the end of the newest block and opens a new block when the text does not
 * fit.
 */
#include "syntax_tree/text_store.h"

#include <algorithm>
#include <cstring>

namespace dravo::syntax_tree {

std::string_view TextStore::keep(std::string_view text) {
  if (text.empty()) return {};
  if (text.size() > left_) {
    // A text larger than a block gets a block of exactly its size, and the rest of the old block
    // is left unused.
    const std::size_t size = std::max(kBlockSize, text.size());
    free_ = blocks_.emplace_back(std::make_unique_for_overwrite<char[]>(size)).get();
    left_ = size;
  }
  char* at = free_;
  std::memcpy(at, text.data(), text.size());
  free_ += text.size();
  left_ -= text.size();
  return {at, text.size()};
}

}  // namespace dravo::syntax_tree
