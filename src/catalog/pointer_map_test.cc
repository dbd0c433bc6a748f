// The pointer map answers as a map from address to value, through growth
// from empty and from a reserved size, for addresses of one block and of
// blocks of their own.
#include "catalog/pointer_map.h"

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace dravo::i18n {
namespace {

TEST(PointerMapTest, AnswersAsAMapOfAddresses) {
  std::mt19937 random(62);
  for (size_t count : {0, 1, 7, 8, 9, 100, 5000}) {
    for (bool reserved : {false, true}) {
      std::vector<int> block(count);
      std::vector<std::unique_ptr<int>> own;
      std::vector<const int*> keys;
      for (size_t i = 0; i < count; ++i) {
        keys.push_back(&block[i]);
        own.push_back(std::make_unique<int>());
        keys.push_back(own.back().get());
      }
      std::shuffle(keys.begin(), keys.end(), random);
      PointerMap<int, std::vector<size_t>> map;
      if (reserved) map.reserve(keys.size());
      std::map<const int*, std::vector<size_t>> expected;
      for (size_t i = 0; i < keys.size() * 2; ++i) {
        const int* key = keys[random() % keys.size()];
        map.at(key).push_back(i);
        expected[key].push_back(i);
        ASSERT_EQ(map.size(), expected.size());
      }
      for (const int* key : keys) {
        const std::vector<size_t>* found = map.find(key);
        auto it = expected.find(key);
        if (it == expected.end()) {
          EXPECT_EQ(found, nullptr);
        } else {
          ASSERT_NE(found, nullptr);
          EXPECT_EQ(*found, it->second);
        }
      }
      int outside = 0;
      EXPECT_EQ(map.find(&outside), nullptr);
    }
  }
}

}  // namespace
}  // namespace dravo::i18n
