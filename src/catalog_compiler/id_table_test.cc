/*
 * Tests IdTable against what a std::map given the same entries would hold. table_of adds entries
 * in the given order and calls sort() once before any read, which the table requires. map_of
 * builds the expected contents with insert_or_assign, so the last value added for an id wins, the
 * rule sort() must match. The tests cover bytewise ordering, duplicate ids, lookups of absent ids,
 * values keeping their addresses when the table moves, and random agreement with a map.
 */
#include "catalog_compiler/id_table.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace dravo::i18n {
namespace {

using Added = std::vector<std::pair<std::string, int>>;

IdTable<int> table_of(const Added& added) {
  IdTable<int> table;
  for (const auto& [id, value] : added) table.add(id, value);
  table.sort();
  return table;
}

// What a map given the same entries holds, in its order.
Added map_of(const Added& added) {
  std::map<std::string, int> map;
  for (const auto& [id, value] : added) map.insert_or_assign(id, value);
  return Added(map.begin(), map.end());
}

TEST(IdTableTest, SortsAndKeepsTheLastOfAnId) {
  struct Case {
    Added added;
    Added held;
  };
  // Example: adding b=1, a=2, b=3, c=4, a=5 must hold a=5, b=3, c=4, the last value of each
  // repeated id, in id order.
  const Case cases[] = {
      {{}, {}},
      {{{"a", 1}}, {{"a", 1}}},
      {{{"b", 1}, {"a", 2}}, {{"a", 2}, {"b", 1}}},
      {{{"a", 1}, {"a", 2}, {"a", 3}}, {{"a", 3}}},
      {{{"b", 1}, {"a", 2}, {"b", 3}, {"c", 4}, {"a", 5}}, {{"a", 5}, {"b", 3}, {"c", 4}}},
      // Bytewise order: upper case and "-" before lower case, a prefix first.
      {{{"ab", 1}, {"a", 2}, {"B", 3}, {"a-b", 4}}, {{"B", 3}, {"a", 2}, {"a-b", 4}, {"ab", 1}}},
      {{{std::string("a\0b", 3), 1}, {"a", 2}}, {{"a", 2}, {std::string("a\0b", 3), 1}}},
  };
  for (const Case& c : cases) {
    IdTable<int> table = table_of(c.added);
    EXPECT_EQ(Added(table.begin(), table.end()), c.held);
    EXPECT_EQ(table.size(), c.held.size());
    EXPECT_EQ(table.empty(), c.held.empty());
  }
}

TEST(IdTableTest, LooksUpWhatItHoldsOnly) {
  IdTable<int> table = table_of({{"b", 1}, {"d", 2}, {"bb", 3}});
  EXPECT_EQ(table.at("b"), 1);
  EXPECT_EQ(table.at("bb"), 3);
  EXPECT_EQ(table.find("d")->second, 2);
  // These ids fall before, between or after held ids ("ba" lies between "b" and "bb"; "B" sorts
  // before all lower case). lower_bound lands on a neighbour, so find's equality check must refuse
  // it.
  for (std::string_view absent : {"", "a", "c", "ba", "e", "B"}) {
    EXPECT_FALSE(table.contains(absent)) << absent;
    EXPECT_EQ(table.find(absent), table.end()) << absent;
    EXPECT_THROW((void)table.at(absent), std::out_of_range) << absent;
  }
}

TEST(IdTableTest, ValuesKeepTheirAddressesWhenTheTableMoves) {
  IdTable<std::string> table;
  for (int i = 0; i < 100; ++i) table.add(std::to_string(i), std::string(40, 'x'));
  table.sort();
  // The 40-character strings sit in heap buffers, so comparing data() shows the characters stay
  // put as well as the string objects.
  const std::string* before = &table.at("42");
  const char* text = table.at("42").data();
  IdTable<std::string> moved = std::move(table);
  EXPECT_EQ(&moved.at("42"), before);
  EXPECT_EQ(moved.at("42").data(), text);
}

// Random entries from a small alphabet, so that ids repeat and share
// prefixes: the table holds, finds and orders what a map would.
TEST(IdTableTest, AgreesWithAMap) {
  std::mt19937 random(66);
  for (int round = 0; round < 300; ++round) {
    Added added;
    const int count = static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) {
      // Ids have 0 to 3 characters drawn from "ab-", so empty ids, repeats and shared prefixes are
      // common.
      std::string id(random() % 4, 'a');
      for (char& c : id) c = "ab-"[random() % 3];
      added.emplace_back(std::move(id), i);
    }
    // Sorting the pairs orders equal ids by value, which is their add order here, so the last
    // added still wins. Such rounds take sort()'s already-sorted path.
    if (round % 3 == 0) std::sort(added.begin(), added.end());
    IdTable<int> table = table_of(added);
    const Added expected = map_of(added);
    ASSERT_EQ(Added(table.begin(), table.end()), expected);
    for (const auto& [id, value] : added) {
      // id + "a" may or may not be held, so contains is checked against the map on near misses.
      std::string other = id + "a";
      EXPECT_EQ(table.contains(other),
                std::any_of(expected.begin(), expected.end(),
                            [&](const auto& entry) { return entry.first == other; }));
    }
  }
}

}  // namespace
}  // namespace dravo::i18n
