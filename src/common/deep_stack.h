// Room on the stack for deeply nested input.
//
// The parsers, the compiler and the formatter recurse once per level of
// nesting, up to their nesting limits. At those limits the deepest inputs
// need megabytes of stack: more than a thread started with a small stack
// has (threading.stack_size(), musl and macOS threads, a server's worker
// pools). Such a call would overflow its stack and end the process.
//
// run_with_stack_room() runs the work where its stack fits: on the calling
// thread when that thread has the room (the usual case, which costs a
// subtraction and a comparison once the thread's stack is known), otherwise
// on a short-lived thread with a stack large enough for the deepest input,
// which the caller waits for. The work's result is the same either way.
//
//   auto formatted = run_with_stack_room(kFormatStack, source.size(),
//                                        [&] { return format(source); });
//   if (!formatted) ...  // no thread could be started
//
// The work must not depend on which thread runs it: it must not touch the
// calling thread's thread_local objects (a thread_local named inside the
// work is the helper thread's own) nor anything that only the calling thread
// may use. An exception it throws reaches the caller.
#ifndef DRAVO_COMMON_DEEP_STACK_H_
#define DRAVO_COMMON_DEEP_STACK_H_

#include <cstddef>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace dravo {

// Builds with sanitizers or without optimisation use several times more
// stack per frame; every figure below is multiplied by this factor there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(__OPTIMIZE__)
inline constexpr std::size_t kStackFactor = 10;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
inline constexpr std::size_t kStackFactor = 10;
#else
inline constexpr std::size_t kStackFactor = 1;
#endif
#else
inline constexpr std::size_t kStackFactor = 1;
#endif

// The stack one recursive operation may need, in bytes of an optimised build.
// The input's length bounds its nesting, so a short input needs little
// whatever its shape; `deepest` bounds what any accepted input needs (twice
// or more what the deepest inputs were measured to use).
struct StackNeed {
  std::size_t base = 0;
  std::size_t per_input_byte = 0;
  std::size_t deepest = 0;

  // The need for an input of `input_bytes` bytes, with kStackFactor applied.
  std::size_t for_input(std::size_t input_bytes) const;
  // The stack of a thread that runs any input, with kStackFactor applied.
  std::size_t thread_stack() const;
};

// Bytes of stack left below the caller's frame on the current thread; 0 when
// the thread's stack cannot be found or the caller runs on another stack (a
// coroutine's). The thread's stack bounds are read once per thread.
std::size_t stack_room();

// Whether the current thread has room for `need` on an input of `input_bytes`.
inline bool has_stack_room(const StackNeed& need, std::size_t input_bytes) {
  return stack_room() >= need.for_input(input_bytes);
}

// Calls run(context) on a new thread with a stack of `stack_bytes` and waits
// for it. False when no such thread could be started.
bool run_on_thread_with_stack(std::size_t stack_bytes, void (*run)(void*), void* context);

// Returns work()'s result, computed on a stack with room for `need` (see the
// top of the file); nullopt only when the calling thread lacks the room and
// no thread could be started.
template <typename Work>
std::optional<std::invoke_result_t<Work&>> run_with_stack_room(const StackNeed& need,
                                                               std::size_t input_bytes,
                                                               Work&& work) {
  using Result = std::invoke_result_t<Work&>;
  if (has_stack_room(need, input_bytes)) return std::optional<Result>(work());
  struct Call {
    Work& work;
    std::optional<Result> result;
    std::exception_ptr thrown;
  } call{work, std::nullopt, nullptr};
  auto run = [](void* context) {
    Call& c = *static_cast<Call*>(context);
    try {
      c.result.emplace(c.work());
    } catch (...) {
      c.thrown = std::current_exception();
    }
  };
  if (!run_on_thread_with_stack(need.thread_stack(), run, &call)) return std::nullopt;
  if (call.thrown) std::rethrow_exception(call.thrown);
  return std::move(call.result);
}

}  // namespace dravo

#endif  // DRAVO_COMMON_DEEP_STACK_H_
