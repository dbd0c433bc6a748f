#include "syntax_tree/tree_text.h"

#include <gtest/gtest.h>

#include <string>

namespace dravo::syntax_tree {
namespace {

TEST(TreeText, AnchorsToItsOwnBytesWhenTheyMatch) {
  TreeText text(std::string_view("{{ a }} {{ a }}"));
  const std::string elsewhere = "a";
  // The same bytes at the given place: a view of the source, wherever the
  // given text lay.
  EXPECT_EQ(text.anchor(elsewhere, 11, 12).data(), text.source().data() + 11);
  // Other bytes, a range off the end, or a length that does not match: a
  // copy, equal to the text and not inside the source.
  for (auto [start, end] : {std::pair{0, 1}, {14, 16}, {3, 5}}) {
    const std::string_view kept = text.anchor(elsewhere, start, end);
    EXPECT_EQ(kept, "a");
    EXPECT_NE(kept.data(), elsewhere.data());
    EXPECT_FALSE(kept.data() >= text.source().data() &&
                 kept.data() < text.source().data() + text.source().size());
  }
  EXPECT_TRUE(text.anchor("", 2, 2).empty());
}

}  // namespace
}  // namespace dravo::syntax_tree
