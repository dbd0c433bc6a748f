/*
 * Tests of BoundedCache on string values whose builder returns std::expected<std::string, int>: a
 * hit skips the build, eviction is first in first out and a hit does not refresh it, errors and
 * over-long keys leave the cache empty, evicted handles stay valid, and concurrent callers get the
 * value for their own key.
 */
#include "common/bounded_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>


namespace dravo {
namespace {

using Built = std::expected<std::string, int>;

TEST(BoundedCache, BuildsOnceAndEvictsTheOldest) {
  BoundedCache<std::string> cache(2);
  int builds = 0;
  const auto get = [&](std::string key) {
    return **cache.get_or_build(key, [&]() -> Built { ++builds; return key + "!"; });
  };
  EXPECT_EQ(get("a"), "a!");
  EXPECT_EQ(get("a"), "a!");
  EXPECT_EQ(builds, 1);
  get("b");
  get("a");  // a hit does not refresh: "a" is still the oldest
  get("c");
  // Inserted a, then b; the hit on a changes nothing, so c evicts a and leaves b and c after three
  // builds.
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache.find("a"), nullptr);
  EXPECT_NE(cache.find("b"), nullptr);
  EXPECT_EQ(builds, 3);
}

TEST(BoundedCache, FailuresAreNotStored) {
  BoundedCache<std::string> cache(4);
  auto failed = cache.get_or_build("k", []() -> Built { return std::unexpected(7); });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), 7);
  EXPECT_EQ(cache.size(), 0u);
}

TEST(BoundedCache, LongKeysAreBuiltButNotStored) {
  BoundedCache<std::string> cache(4);
  // One byte over kMaxKeyBytes: the value is returned but never inserted.
  const std::string key(BoundedCache<std::string>::kMaxKeyBytes + 1, 'k');
  auto value = cache.get_or_build(key, []() -> Built { return std::string("v"); });
  ASSERT_TRUE(value);
  EXPECT_EQ(**value, "v");
  EXPECT_EQ(cache.size(), 0u);
}

TEST(BoundedCache, EvictedValuesLiveOnForTheirHolders) {
  BoundedCache<std::string> cache(1);
  auto held = cache.insert("a", "value");
  // With capacity 1, inserting b evicts a while the handle still holds it.
  cache.insert("b", "other");
  EXPECT_EQ(cache.find("a"), nullptr);
  EXPECT_EQ(*held, "value");
}

TEST(BoundedCache, ThreadsCallingInTurnSeeTheirOwnKeys) {
  BoundedCache<std::string> cache(3);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        const std::string key = std::to_string((i + t) % 7);
        auto value = cache.get_or_build(key, [&]() -> Built { return "v" + key; });
        if (!value || **value != "v" + key) ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  // Seven keys churn through three entries, yet the size never passes the capacity.
  EXPECT_LE(cache.size(), 3u);
}

}  // namespace
}  // namespace dravo
