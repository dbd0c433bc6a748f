/*
 * Checks SortedTable against std::map, which serves as the reference for order and lookups.
 * fill_as_a_map drives insert_or_assign, emplace, operator[] and merge from one seeded generator
 * on both containers and compares their pairs and their answers for a probe key after every step.
 * Two tests feed it key alphabets, one of them chosen so that lookups must fall back from heads to
 * lengths or full keys. The table-driven cases pin down merge keeping the last of equal keys and
 * bytewise order, and the rest cover at, equality and moves.
 */
#include "catalog/sorted_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dravo::i18n {
namespace {

using Table = SortedTable<int>;
using Reference = std::map<std::string, int, std::less<>>;
using Added = std::vector<std::pair<std::string, int>>;

// Copies the pairs in iteration order, so a comparison checks their order as well as their
// content.
std::vector<std::pair<std::string, int>> pairs_of(const Table& table) {
  return {table.begin(), table.end()};
}
std::vector<std::pair<std::string, int>> pairs_of(const Reference& map) {
  return {map.begin(), map.end()};
}

// Every way of filling the table, driven by one seeded generator, against a
// std::map filled the same way: the same pairs in the same order, and the
// same answers to lookups of a key `make_key` gives, after every step.
template <typename MakeKey>
void fill_as_a_map(std::mt19937& random, MakeKey make_key, int rounds, int steps) {
  for (int round = 0; round < rounds; ++round) {
    Table table;
    Reference reference;
    for (int step = 0; step < steps; ++step) {
      // The value is drawn before the operation, so a seed replays the same steps and a failure
      // reported by round and step can be reproduced.
      const int value = int(random() % 1000);
      switch (random() % 4) {
        case 0: {
          std::string k = make_key();
          // The iterator must point at the key whether the pair was entered or only reassigned.
          auto [at, entered] = table.insert_or_assign(k, value);
          EXPECT_EQ(entered, reference.insert_or_assign(k, value).second);
          EXPECT_EQ(at->first, k);
          break;
        }
        case 1: {
          std::string k = make_key();
          // emplace leaves a held value untouched, as the map's does, so the value at the iterator
          // must equal the map's after both calls.
          auto [at, entered] = table.emplace(k, value);
          EXPECT_EQ(entered, reference.emplace(k, value).second);
          EXPECT_EQ(at->second, reference.at(k));
          break;
        }
        case 2: {
          std::string k = make_key();
          // On a missing key operator[] first enters a zero value, which exercises entry in the
          // middle of the table.
          table[k] += value;
          reference[k] += value;
          break;
        }
        default: {
          std::vector<std::pair<std::string, int>> run;
          // A run holds 0 to 7 pairs, so empty merges occur and keys may repeat within one run;
          // the map applies them in order, so the last one wins, as merge promises.
          for (size_t n = random() % 8; n > 0; --n) run.emplace_back(make_key(), int(random() % 1000));
          for (const auto& [k, v] : run) reference.insert_or_assign(k, v);
          table.merge(std::move(run));
          break;
        }
      }
      // ASSERT returns from fill_as_a_map on the first mismatch, because the later checks of that
      // round would only repeat it.
      ASSERT_EQ(pairs_of(table), pairs_of(reference)) << "round " << round << " step " << step;
      const std::string probe = make_key();
      EXPECT_EQ(table.contains(probe), reference.contains(probe));
      EXPECT_EQ(table.find(probe) == table.end(), !reference.contains(probe));
      if (reference.contains(probe)) {
        EXPECT_EQ(table.at(probe), reference.at(probe));
      }
      // lower_bound is compared as a position, which also covers probes that are missing.
      EXPECT_EQ(table.lower_bound(probe) - table.begin(),
                std::distance(reference.begin(), reference.lower_bound(probe)));
    }
  }
}

// Keys from a small alphabet, so that repeats, prefixes and bytes above
// 0x7f (ordered as unsigned) all turn up.
TEST(SortedTableTest, FillsAndFindsAsAnOrderedMap) {
  std::mt19937 random(66);
  // Keys of 0 to 3 bytes, the empty key included; 0xc3 must sort after 0x7f and '.', because
  // std::string compares bytes as unsigned char.
  const std::string letters = std::string("ab.-") + char(0xc3) + char(0x7f);
  auto key = [&] {
    std::string made;
    for (size_t n = random() % 4; n > 0; --n) made += letters[random() % letters.size()];
    return made;
  };
  fill_as_a_map(random, key, 200, 30);
}

// Keys that share their first eight bytes, or all but the zeros a short
// key's head is padded with ("m1" and "m1\0"), or are prefixes of one
// another, with bytes 0x80 and above and "\0" in them: the lookups that
// the heads cannot decide alone.
TEST(SortedTableTest, FindsKeysWhoseHeadsAreEqualAsAMapDoes) {
  std::mt19937 random(69);
  // Two 8-byte stems have heads that differ only in one byte, a 15-byte stem is a long key, eight
  // 0xff bytes give the largest possible head, and the seven 0x80 bytes reach past eight bytes
  // once letters are added.
  const std::string stems[] = {"",
                               "m1",
                               std::string("nav\0menu", 8),
                               "nav.menu",
                               "nav.menu.",
                               "nav.menu.open.x",
                               std::string(8, char(0xff)),
                               std::string(7, char(0x80))};
  // With '\0' among the letters, keys such as "m1" and "m1\0" get equal heads, so only their
  // lengths tell them apart.
  const std::string letters = std::string("a.") + char(0x80) + char(0xff) + char(0);
  auto key = [&] {
    std::string made = stems[random() % std::size(stems)];
    for (size_t n = random() % 4; n > 0; --n) made += letters[random() % letters.size()];
    return made;
  };
  fill_as_a_map(random, key, 200, 60);
}

// A long run of equal heads, with keys around it.
TEST(SortedTableTest, FindsEveryKeyOfALongRunOfEqualHeads) {
  Added added;
  Reference reference;
  // Every key here has at least nine bytes and the head "nav.menu", so all of them are ordered by
  // full comparison; i * 7 runs up to 2093.
  for (int i = 0; i < 300; ++i) added.emplace_back("nav.menu" + std::to_string(i * 7), i);
  // "nav.menu", with eight bytes, sorts just before the run, and "nav.men" and "nav.menv" lie on
  // either side of it.
  for (const char* around : {"nav.men", "nav.menv", "nav.menu", "a", "z"}) added.emplace_back(around, -1);
  for (const auto& [k, v] : added) reference.insert_or_assign(k, v);
  SortedTable<int> table;
  table.merge(added);
  ASSERT_EQ(pairs_of(table), pairs_of(reference));
  // Probes 0 to 2099 hit one held key in seven and land inside the run otherwise.
  for (int i = 0; i < 2100; ++i) {
    const std::string probe = "nav.menu" + std::to_string(i);
    EXPECT_EQ(table.contains(probe), reference.contains(probe)) << probe;
    EXPECT_EQ(table.lower_bound(probe) - table.begin(),
              std::distance(reference.begin(), reference.lower_bound(probe)))
        << probe;
  }
  for (const auto& [k, v] : reference) EXPECT_EQ(table.at(k), v) << k;
}

TEST(SortedTableTest, MergeKeepsTheLastOfEqualKeys) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, int>> held, merged, expected;
  };
  // "over held keys" has a merged "c" replacing a held one, and "nothing" merges an empty vector
  // into a non-empty table.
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
    // Held pairs make merge append to a non-empty table rather than take the vector over.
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
  // The non-const at returns a writable reference into the table.
  table.at("b") = 2;
  EXPECT_EQ(table.at("b"), 2);
  EXPECT_EQ(table.count("b"), 1u);
  // The empty key is looked up like any other and is missing here.
  EXPECT_EQ(table.count(""), 0u);
}

TEST(SortedTableTest, EqualityComparesPairsInOrder) {
  Table one, other;
  // A merge of descending pairs equals two ascending inserts, because equality compares the pairs
  // alone.
  one.merge({{"b", 2}, {"a", 1}});
  other.insert_or_assign("a", 1);
  other.insert_or_assign("b", 2);
  EXPECT_EQ(one, other);
  other["b"] = 3;
  EXPECT_NE(one, other);
  other.clear();
  EXPECT_TRUE(other.empty());
  // clear empties all three arrays, and an empty table differs from a filled one.
  EXPECT_NE(one, other);
}

// A table filled by one merge of `added`, in the order given, as a
// parsed catalog is.
SortedTable<int> table_of(const Added& added) {
  SortedTable<int> table;
  table.merge(added);
  return table;
}

// What a map given the same entries holds, in its order.
Added map_of(const Added& added) {
  // std::map<std::string, int> with std::less, so the expected order is bytewise, as the table's.
  std::map<std::string, int> map;
  for (const auto& [id, value] : added) map.insert_or_assign(id, value);
  return Added(map.begin(), map.end());
}

TEST(SortedTableTest, SortsAndKeepsTheLastOfAnId) {
  struct Case {
    Added added;
    Added held;
  };
  // The cases run from empty to repeated ids; the last one puts "a" before "a\0b", a prefix before
  // its extensions.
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
    SortedTable<int> table = table_of(c.added);
    EXPECT_EQ(Added(table.begin(), table.end()), c.held);
    EXPECT_EQ(table.size(), c.held.size());
    EXPECT_EQ(table.empty(), c.held.empty());
  }
}

TEST(SortedTableTest, LooksUpWhatItHoldsOnly) {
  SortedTable<int> table = table_of({{"b", 1}, {"d", 2}, {"bb", 3}});
  EXPECT_EQ(table.at("b"), 1);
  EXPECT_EQ(table.at("bb"), 3);
  EXPECT_EQ(table.find("d")->second, 2);
  for (std::string_view absent : {"", "a", "c", "ba", "e", "B"}) {
    EXPECT_FALSE(table.contains(absent)) << absent;
    EXPECT_EQ(table.find(absent), table.end()) << absent;
    EXPECT_THROW((void)table.at(absent), std::out_of_range) << absent;
  }
}

TEST(SortedTableTest, ValuesKeepTheirAddressesWhenTheTableMoves) {
  std::vector<std::pair<std::string, std::string>> added;
  // Values of 40 characters, longer than the short-string buffers of common libraries, so data()
  // points into separate storage.
  for (int i = 0; i < 100; ++i) added.emplace_back(std::to_string(i), std::string(40, 'x'));
  SortedTable<std::string> table;
  table.merge(std::move(added));
  const std::string* before = &table.at("42");
  const char* text = table.at("42").data();
  // A moved vector keeps its buffer, so the value and its characters stay at the same addresses.
  SortedTable<std::string> moved = std::move(table);
  EXPECT_EQ(&moved.at("42"), before);
  EXPECT_EQ(moved.at("42").data(), text);
}

// Random entries from a small alphabet, so that ids repeat and share
// prefixes: the table holds, finds and orders what a map would.
TEST(SortedTableTest, AgreesWithAMap) {
  std::mt19937 random(66);
  for (int round = 0; round < 300; ++round) {
    Added added;
    const int count = static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) {
      // Ids of 0 to 3 characters from "ab-", so ids repeat often and share prefixes.
      std::string id(random() % 4, 'a');
      for (char& c : id) c = "ab-"[random() % 3];
      added.emplace_back(std::move(id), i);
    }
    // Every third round is sorted first, which takes merge's early return whenever no id repeats.
    if (round % 3 == 0) std::sort(added.begin(), added.end());
    SortedTable<int> table = table_of(added);
    const Added expected = map_of(added);
    ASSERT_EQ(Added(table.begin(), table.end()), expected);
    for (const auto& [id, value] : added) {
      // id + "a" may or may not be held; the table's answer is checked against a linear search of
      // the expected pairs.
      std::string other = id + "a";
      EXPECT_EQ(table.contains(other),
                std::any_of(expected.begin(), expected.end(),
                            [&](const auto& entry) { return entry.first == other; }));
    }
  }
}

}  // namespace
}  // namespace dravo::i18n
