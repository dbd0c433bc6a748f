// The entry table answers as a map from id to the entry put last under it,
// through growth from empty and from a reserved size.
#include "fluent_runtime/entry_table.h"

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "fluent/parser.h"

namespace dravo::fluent_runtime {
namespace {

// Two resources defining the same ids, so that an entry of the second
// replaces the one of the first.
struct TwoVersions {
  fluent::Resource first, second;
  std::vector<const fluent::Message*> messages;  // first's, then second's
};

TwoVersions versions(int count, std::mt19937& random) {
  std::string source;
  for (int i = 0; i < count; ++i) {
    // Ids of every length around a word, sharing long prefixes.
    std::string id = "m" + std::string(random() % 20, 'x') + std::to_string(i);
    source += id + " = v\n";
  }
  TwoVersions out{fluent::parse_resource(source).resource, fluent::parse_resource(source).resource,
                  {}};
  for (const fluent::Resource* resource : {&out.first, &out.second})
    for (const fluent::Entry& entry : resource->body)
      out.messages.push_back(&std::get<fluent::Message>(entry));
  return out;
}

TEST(EntryTableTest, AnswersAsAMapOfTheLastEntryPut) {
  std::mt19937 random(62);
  for (int count : {0, 1, 7, 8, 9, 100, 1000}) {
    for (bool reserved : {false, true}) {
      TwoVersions made = versions(count, random);
      std::vector<const fluent::Message*> order = made.messages;
      std::shuffle(order.begin(), order.end(), random);
      EntryTable<fluent::Message> table;
      if (reserved) table.reserve(count);
      std::map<std::string, const fluent::Message*, std::less<>> expected;
      for (const fluent::Message* message : order) {
        table.put(message);
        expected[std::string(message->id.name.text())] = message;
        ASSERT_EQ(table.size(), expected.size());
      }
      for (const auto& [id, message] : expected) {
        EXPECT_EQ(table.find(id), message) << id;
        // Ids this few have no hash in common: the first entry a lookup
        // compares is the one it finds.
        const size_t hash = EntryTable<fluent::Message>::hash_of(id);
        EXPECT_EQ(table.candidate(hash), message) << id;
        table.prefetch_slot(hash);
      }
      for (std::string absent : {"", "m", "mx", "m0x", "nothing"}) {
        if (expected.contains(absent)) continue;
        EXPECT_EQ(table.find(absent), nullptr) << absent;
        table.prefetch_slot(EntryTable<fluent::Message>::hash_of(absent));
      }
      size_t visited = 0;
      table.each([&](const fluent::Message* message) {
        ++visited;
        EXPECT_EQ(expected.at(std::string(message->id.name.text())), message);
      });
      EXPECT_EQ(visited, expected.size());
    }
  }
}

}  // namespace
}  // namespace dravo::fluent_runtime
