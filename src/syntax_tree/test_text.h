#ifndef DRAVO_SYNTAX_TREE_TEST_TEXT_H_
#define DRAVO_SYNTAX_TREE_TEST_TEXT_H_

// For tests that build records by hand: a copy of `text` that lives as long
// as the test program, for a token to view.

#include <string_view>

#include "syntax_tree/text_store.h"

namespace dravo::syntax_tree {

inline std::string_view test_text(std::string_view text) {
  static TextStore store;
  return store.keep(text);
}

}  // namespace dravo::syntax_tree

#endif  // DRAVO_SYNTAX_TREE_TEST_TEXT_H_
