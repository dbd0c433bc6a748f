/*
 * Views token text inside the tree's source when its range holds those bytes, and in a kept copy
 * otherwise.
 */
#include "syntax_tree/tree_text.h"

namespace dravo::syntax_tree {

std::string_view TreeText::anchor(std::string_view text, std::size_t start, std::size_t end) {
  if (text.empty()) return {};
  // Checking start <= end first keeps end - start from wrapping around.
  if (start <= end && end <= source_.size() && end - start == text.size()) {
    const std::string_view own(source_.data() + start, text.size());
    if (own.data() == text.data() || own == text) return own;
  }
  return keep(text);
}

}  // namespace dravo::syntax_tree
