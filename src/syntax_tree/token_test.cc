/*
 * Checks that a token stays 32 bytes and that every value past 32 bits survives copying, moving
 * and reassignment through its wide record.
 */
#include "syntax_tree/token.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace dravo::syntax_tree {
namespace {

TEST(Token, KeepsEveryValueWhateverItsSize) {
  EXPECT_EQ(sizeof(Token), 32u);
  // kBig is the first value past the in-place range, so each token in the loop's list goes wide;
  // SIZE_MAX does so for the column.
  constexpr std::size_t kBig = std::size_t{UINT32_MAX} + 1;
  const Token small("ab", 1, 3, {1, 2});
  for (const Token& wide : {Token("ab", kBig, 3, {1, 2}), Token("ab", 1, kBig, {1, 2}),
                            Token("ab", 1, 3, {kBig, 2}), Token("ab", 1, 3, {1, SIZE_MAX})}) {
    EXPECT_NE(wide, small);
    Token copy = wide;  // A wide token's copy has a record of its own.
    EXPECT_EQ(copy, wide);
    Token moved = std::move(copy);
    EXPECT_EQ(moved, wide);
    moved = small;  // From wide to small, and back.
    EXPECT_EQ(moved, small);
    moved = wide;
    EXPECT_EQ(moved.content(), "ab");
    moved.set_positions(1, 3, {1, 2});
    EXPECT_EQ(moved, small);
  }
  Token changed = small;
  changed.set_content("xyz");
  EXPECT_EQ(changed.content(), "xyz");
  // set_content keeps the positions, so end_index stays 3 though the content grew.
  EXPECT_EQ(changed.end_index(), 3u);
}

}  // namespace
}  // namespace dravo::syntax_tree
