#include "catalog_compiler/number_index.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>
#include <vector>

namespace dravo::i18n {
namespace {

// Keys numbered as first met, looked up against std::unordered_map. The
// hashes are drawn from a small range, and some are pointers' (multiples
// of 16, as the pattern numbers hash), so that keys share hashes, slots
// and tags, and probes run across the end of the array and through growth.
TEST(NumberIndexTest, FindsWhatAMapFindsWhateverTheHashes) {
  for (uint32_t seed = 0; seed < 40; ++seed) {
    std::mt19937 random(seed);
    const size_t range = 1 + random() % 4000;
    const bool aligned = seed % 2 == 0;
    NumberIndex index;
    if (seed % 3 == 0) index.reserve(random() % 300);
    std::vector<uint64_t> keys;  // by number
    std::unordered_map<uint64_t, uint32_t> reference;
    auto hash_of = [&](uint64_t key) -> size_t {
      return aligned ? 0x7f0000000000 + 16 * (key % range) : key % range;
    };
    const size_t steps = 1 + random() % 3000;
    for (size_t step = 0; step < steps; ++step) {
      const uint64_t key = random() % (2 * steps + 1);
      const uint32_t found =
          index.find(hash_of(key), [&](uint32_t number) { return keys[number] == key; });
      auto expected = reference.find(key);
      if (expected == reference.end()) {
        ASSERT_EQ(found, NumberIndex::kNone) << "seed " << seed << " key " << key;
        const uint32_t number = static_cast<uint32_t>(keys.size());
        index.add(hash_of(key), number);
        keys.push_back(key);
        reference.emplace(key, number);
      } else {
        ASSERT_EQ(found, expected->second) << "seed " << seed << " key " << key;
      }
      ASSERT_EQ(index.size(), keys.size());
    }
    index.clear();
    EXPECT_EQ(index.size(), 0u);
    if (!keys.empty()) {
      EXPECT_EQ(index.find(hash_of(keys[0]), [](uint32_t) { return true; }), NumberIndex::kNone);
    }
  }
}

}  // namespace
}  // namespace dravo::i18n
