#include "common/deep_stack.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace dravo {
namespace {

// Room kept free below the work's frame for what a need does not count:
// library calls, signal frames, a sanitizer's own frames.
constexpr std::size_t kReserve = 64 * 1024;

// The current thread's stack: [low, high), empty when it cannot be found.
struct StackBounds {
  std::uintptr_t low = 0;
  std::uintptr_t high = 0;
};

StackBounds find_stack_bounds() {
#if defined(__APPLE__)
  pthread_t self = pthread_self();
  auto high = reinterpret_cast<std::uintptr_t>(pthread_get_stackaddr_np(self));
  std::size_t size = pthread_get_stacksize_np(self);
  return size < high ? StackBounds{high - size, high} : StackBounds{};
#else
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return {};
  void* low = nullptr;
  std::size_t size = 0;
  int failed = pthread_attr_getstack(&attr, &low, &size);
  pthread_attr_destroy(&attr);
  // For the main thread the size is the stack's limit, which the kernel
  // grows the stack to on demand: the low end is where it may reach.
  if (failed || size == 0) return {};
  auto begin = reinterpret_cast<std::uintptr_t>(low);
  return {begin, begin + size};
#endif
}

std::size_t scaled(std::size_t bytes) { return bytes * kStackFactor; }

}  // namespace

std::size_t StackNeed::for_input(std::size_t input_bytes) const {
  std::size_t by_length =
      input_bytes > deepest / std::max<std::size_t>(per_input_byte, 1)
          ? deepest
          : base + input_bytes * per_input_byte;
  return scaled(std::min(by_length, deepest) + kReserve);
}

std::size_t StackNeed::thread_stack() const {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::size_t bytes = scaled(deepest + 2 * kReserve);
  return (bytes + page - 1) / page * page;
}

std::size_t stack_room() {
  thread_local const StackBounds bounds = find_stack_bounds();
  auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  // A frame outside the thread's stack runs on a stack of someone else's
  // making (a coroutine's, a fiber's) whose size is unknown: no room.
  return here > bounds.low && here < bounds.high ? here - bounds.low : 0;
}

bool run_on_thread_with_stack(std::size_t stack_bytes, void (*run)(void*), void* context) {
  struct Start {
    void (*run)(void*);
    void* context;
  } start{run, context};
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_t thread;
  bool started = pthread_attr_setstacksize(&attr, stack_bytes) == 0 &&
                 pthread_create(
                     &thread, &attr,
                     [](void* s) -> void* {
                       auto* st = static_cast<Start*>(s);
                       st->run(st->context);
                       return nullptr;
                     },
                     &start) == 0;
  pthread_attr_destroy(&attr);
  if (!started) return false;
  pthread_join(thread, nullptr);
  return true;
}

}  // namespace dravo
