/*
 * Checks that List behaves like std::vector while its object is one pointer. The tests cover empty
 * lists with no block, growth (including appending one of the list's own items), insertion,
 * erasure, resizing and shrinking, and copies and moves keeping values.
 */
#include "syntax_tree/list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dravo::syntax_tree {
namespace {

// The list is copied into a vector so that EXPECT_EQ can compare it and print it on failure.
std::vector<std::string> items(const List<std::string>& list) { return {list.begin(), list.end()}; }

TEST(List, EmptyListsHoldNoBlock) {
  List<std::string> list;
  EXPECT_EQ(sizeof(list), sizeof(void*));
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.begin(), list.end());
  list.clear();
  list.shrink_to_fit();
  EXPECT_EQ(list.capacity(), 0u);
  EXPECT_EQ(list, List<std::string>{});
}

TEST(List, GrowsLikeAVector) {
  List<std::string> list;
  std::vector<std::string> expected;
  for (int i = 0; i < 100; ++i) {
    // Long texts, so that a moved-from item would show.
    list.push_back(std::string(30, 'a' + i % 26));
    expected.push_back(std::string(30, 'a' + i % 26));
  }
  EXPECT_EQ(items(list), expected);
  // An item of the list itself, appended while the list grows.
  List<std::string> self{"first"};
  // Each push that fills the block passes a reference into the old block. It works only because
  // `emplace_back` builds the new item before moving and freeing the old items.
  for (int i = 0; i < 10; ++i) self.push_back(self.front());
  EXPECT_EQ(items(self), std::vector<std::string>(11, "first"));
}

TEST(List, InsertsAndErasesInPlace) {
  List<std::string> list{"a", "d"};
  list.insert(list.begin() + 1, "b");
  const std::vector<std::string> more{"c"};
  list.insert(list.begin() + 2, more.begin(), more.end());
  list.insert(list.end(), more.begin(), more.begin());  // Nothing.
  EXPECT_EQ(items(list), (std::vector<std::string>{"a", "b", "c", "d"}));
  list.erase(list.begin());
  list.erase(list.begin() + 1, list.begin() + 1);  // Nothing.
  EXPECT_EQ(items(list), (std::vector<std::string>{"b", "c", "d"}));
  EXPECT_EQ(erase_if(list, [](const std::string& s) { return s != "c"; }), 2u);
  EXPECT_EQ(items(list), (std::vector<std::string>{"c"}));
  list.resize(3);
  EXPECT_EQ(items(list), (std::vector<std::string>{"c", "", ""}));
  list.pop_back();
  list.shrink_to_fit();
  // Capacity went 2, then 4 on the first insert. After the pop two items remain, so shrinking
  // moves them to a block of exactly 2.
  EXPECT_EQ(list.capacity(), 2u);
}

TEST(List, CopiesAndMovesKeepValues) {
  List<std::string> list(std::vector<std::string>{"x", "y"});
  List<std::string> copy = list;
  copy.push_back("z");
  EXPECT_EQ(items(list), (std::vector<std::string>{"x", "y"}));
  List<std::string> moved = std::move(copy);
  // The move constructor swaps in a null block, so the source is left empty and not in an
  // unspecified state.
  EXPECT_TRUE(copy.empty());  // NOLINT: a moved-from list is empty
  EXPECT_EQ(items(moved), (std::vector<std::string>{"x", "y", "z"}));
  moved = list;
  EXPECT_EQ(moved, list);
  moved = std::move(list);
  EXPECT_EQ(items(moved), (std::vector<std::string>{"x", "y"}));
}

}  // namespace
}  // namespace dravo::syntax_tree
