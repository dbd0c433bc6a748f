#include "catalog/sorted_table.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace dravo::i18n {
namespace {

using Table = SortedTable<int>;
using Reference = std::map<std::string, int, std::less<>>;

std::vector<std::pair<std::string, int>> pairs_of(const Table& table) {
  return {table.begin(), table.end()};
}
std::vector<std::pair<std::string, int>> pairs_of(const Reference& map) {
  return {map.begin(), map.end()};
}

// Every way of filling the table, driven by one seeded generator, against a
// std::map filled the same way: the same pairs in the same order, and the
// same answers to lookups, after every step. Keys come from a small
// alphabet so that repeats, prefixes and bytes above 0x7f (ordered as
// unsigned) all turn up.
TEST(SortedTableTest, FillsAndFindsAsAnOrderedMap) {
  std::mt19937 random(66);
  const std::string letters = std::string("ab.-") + char(0xc3) + char(0x7f);
  auto key = [&] {
    std::string made;
    for (size_t n = random() % 4; n > 0; --n) made += letters[random() % letters.size()];
    return made;
  };
  for (int round = 0; round < 200; ++round) {
    Table table;
    Reference reference;
    for (int step = 0; step < 30; ++step) {
      const int value = int(random() % 1000);
      switch (random() % 4) {
        case 0: {
          std::string k = key();
          auto [at, entered] = table.insert_or_assign(k, value);
          EXPECT_EQ(entered, reference.insert_or_assign(k, value).second);
          EXPECT_EQ(at->first, k);
          break;
        }
        case 1: {
          std::string k = key();
          auto [at, entered] = table.emplace(k, value);
          EXPECT_EQ(entered, reference.emplace(k, value).second);
          EXPECT_EQ(at->second, reference.at(k));
          break;
        }
        case 2: {
          std::string k = key();
          table[k] += value;
          reference[k] += value;
          break;
        }
        default: {
          std::vector<std::pair<std::string, int>> run;
          for (size_t n = random() % 8; n > 0; --n) run.emplace_back(key(), int(random() % 1000));
          for (const auto& [k, v] : run) reference.insert_or_assign(k, v);
          table.merge(std::move(run));
          break;
        }
      }
      ASSERT_EQ(pairs_of(table), pairs_of(reference)) << "round " << round << " step " << step;
      const std::string probe = key();
      EXPECT_EQ(table.contains(probe), reference.contains(probe));
      EXPECT_EQ(table.find(probe) == table.end(), !reference.contains(probe));
      if (reference.contains(probe)) EXPECT_EQ(table.at(probe), reference.at(probe));
    }
  }
}

TEST(SortedTableTest, MergeKeepsTheLastOfEqualKeys) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, int>> held, merged, expected;
  };
  const Case cases[] = {
      {"ascending, appended", {}, {{"a", 1}, {"b", 2}}, {{"a", 1}, {"b", 2}}},
      {"descending", {}, {{"c", 3}, {"b", 2}, {"a", 1}}, {{"a", 1}, {"b", 2}, {"c", 3}}},
      {"repeat in a sorted run", {}, {{"a", 1}, {"a", 2}, {"b", 3}}, {{"a", 2}, {"b", 3}}},
      {"repeat far apart", {}, {{"b", 1}, {"a", 2}, {"b", 3}, {"b", 4}, {"a", 5}},
       {{"a", 5}, {"b", 4}}},
      {"over held keys", {{"a", 1}, {"c", 3}}, {{"c", 4}, {"b", 2}}, {{"a", 1}, {"b", 2}, {"c", 4}}},
      {"after held keys", {{"a", 1}}, {{"b", 2}}, {{"a", 1}, {"b", 2}}},
      {"nothing", {{"a", 1}}, {}, {{"a", 1}}},
  };
  for (const Case& c : cases) {
    Table table;
    for (const auto& [k, v] : c.held) table.insert_or_assign(k, v);
    table.merge(c.merged);
    EXPECT_EQ(pairs_of(table), c.expected) << c.name;
  }
}

TEST(SortedTableTest, AtRefusesAMissingKeyAsAMapDoes) {
  Table table;
  table["b"] = 1;
  EXPECT_THROW(static_cast<void>(table.at("a")), std::out_of_range);
  EXPECT_THROW(static_cast<void>(std::as_const(table).at("c")), std::out_of_range);
  table.at("b") = 2;
  EXPECT_EQ(table.at("b"), 2);
  EXPECT_EQ(table.count("b"), 1u);
  EXPECT_EQ(table.count(""), 0u);
}

TEST(SortedTableTest, EqualityComparesPairsInOrder) {
  Table one, other;
  one.merge({{"b", 2}, {"a", 1}});
  other.insert_or_assign("a", 1);
  other.insert_or_assign("b", 2);
  EXPECT_EQ(one, other);
  other["b"] = 3;
  EXPECT_NE(one, other);
  other.clear();
  EXPECT_TRUE(other.empty());
  EXPECT_NE(one, other);
}

}  // namespace
}  // namespace dravo::i18n
