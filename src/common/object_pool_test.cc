/*
 * Tests the pool's lending rules. One test checks that a key already lent out gets a freshly built
 * object, that returned objects are reused, and that the idle count stays bounded. The others
 * check that over-long keys are lent but never kept, and that concurrent borrowers never hold the
 * same object.
 */
#include "common/object_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <expected>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace dravo {
namespace {

using Built = std::expected<std::string, int>;

TEST(ObjectPool, LendsOneObjectAtATimeAndKeepsItForTheNextCall) {
  ObjectPool<std::string> pool(2);
  int builds = 0;
  const auto build = [&]() -> Built { ++builds; return std::string("x"); };
  {
    auto first = pool.borrow("k", build);
    auto second = pool.borrow("k", build);  // the first is lent out: a new one
    ASSERT_TRUE(first && second);
    EXPECT_NE(&**first, &**second);
    EXPECT_EQ(builds, 2);
  }
  // Both loans ended with the scope and gave their objects back, which fills the pool's capacity
  // of two.
  EXPECT_EQ(pool.idle_count(), 2u);
  { auto again = pool.borrow("k", build); }
  // The idle "k" object was taken instead of calling build.
  EXPECT_EQ(builds, 2);
  { auto other = pool.borrow("other", build); }
  // "other" was built and returned to a full pool, so the oldest idle "k" object was dropped.
  EXPECT_EQ(pool.idle_count(), 2u);  // bounded: the oldest idle object went
}

TEST(ObjectPool, LongKeysAreLentButNotKept) {
  ObjectPool<std::string> pool(2);
  const std::string key(ObjectPool<std::string>::kMaxKeyBytes + 1, 'k');
  {
    auto loan = pool.borrow(key, []() -> Built { return std::string("x"); });
    ASSERT_TRUE(loan);
    EXPECT_EQ(**loan, "x");
  }
  EXPECT_EQ(pool.idle_count(), 0u);
}

TEST(ObjectPool, ThreadsNeverShareAnObject) {
  using Flag = std::unique_ptr<std::atomic<int>>;
  // The flag sits behind a unique_ptr because borrow moves the built value into the pool's object,
  // and std::atomic cannot be moved.
  ObjectPool<Flag> pool(4);
  std::atomic<int> shared{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        auto loan = pool.borrow("k", []() -> std::expected<Flag, int> {
          return std::make_unique<std::atomic<int>>(0);
        });
        if (!loan) continue;
        // The first star opens the expected, the second the Loan, and the third the unique_ptr.
        std::atomic<int>& users = ***loan;
        // A count that was already nonzero means another thread was using this same object at that
        // moment.
        if (users.fetch_add(1) != 0) ++shared;
        users.fetch_sub(1);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(shared.load(), 0);
}

}  // namespace
}  // namespace dravo
