#include "common/deep_stack.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace dravo {
namespace {

// About 4 KB of stack per level, which the optimiser cannot drop.
[[gnu::noinline]] std::string nested(int levels) {
  volatile char frame[4096];
  std::memset(const_cast<char*>(frame), levels & 0x7f, sizeof frame);
  if (levels == 0) return "";
  std::string text = nested(levels - 1);
  text += static_cast<char>('a' + frame[levels % sizeof frame] % 26);
  return text;
}

// Runs `body` on a thread with a stack of `bytes` and waits for it.
template <typename Body>
void on_small_thread(std::size_t bytes, Body body) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr,
                           [](void* b) -> void* {
                             (*static_cast<Body*>(b))();
                             return nullptr;
                           },
                           &body),
            0);
  pthread_attr_destroy(&attr);
  pthread_join(thread, nullptr);
}

// 400 levels of 4 KB: 1.6 MB, more than the small threads below have. The
// need is given whole (as for an input whose length says nothing).
constexpr StackNeed kNestedNeed{.base = 0, .per_input_byte = 1, .deepest = 4 * 1024 * 1024};
constexpr std::size_t kWhole = ~std::size_t{0};

TEST(DeepStack, RoomIsWithinTheThreadsStack) {
  EXPECT_GT(stack_room(), std::size_t{64 * 1024});
  std::size_t room = 0;
  on_small_thread(256 * 1024, [&] { room = stack_room(); });
  EXPECT_GT(room, std::size_t{0});
  EXPECT_LE(room, std::size_t{256 * 1024});
}

TEST(DeepStack, DeepWorkOnASmallThreadGivesTheSameResult) {
  const std::string expected =
      *run_with_stack_room(kNestedNeed, kWhole, [] { return nested(400); });
  std::optional<std::string> got;
  on_small_thread(128 * 1024, [&] {
    EXPECT_FALSE(has_stack_room(kNestedNeed, kWhole));
    got = run_with_stack_room(kNestedNeed, kWhole, [] { return nested(400); });
  });
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, expected);
}

TEST(DeepStack, ShortInputNeedsLittle) {
  constexpr StackNeed need{.base = 1024, .per_input_byte = 1024, .deepest = 64 * 1024 * 1024};
  EXPECT_TRUE(has_stack_room(need, 10));
  EXPECT_FALSE(has_stack_room(need, std::size_t{1} << 40));
  EXPECT_EQ(need.for_input(std::size_t{1} << 62), need.for_input(std::size_t{1} << 40));
}

TEST(DeepStack, AnExceptionReachesTheCaller) {
  bool caught = false;
  on_small_thread(128 * 1024, [&] {
    try {
      run_with_stack_room(kNestedNeed, kWhole, []() -> int { throw std::runtime_error("deep"); });
    } catch (const std::runtime_error& error) {
      caught = std::string(error.what()) == "deep";
    }
  });
  EXPECT_TRUE(caught);
}

}  // namespace
}  // namespace dravo
