// The stack each recursive entry point needs, and running its native work
// where that stack fits (common/deep_stack.h).
//
// The figures are for an optimised build; deep_stack.h scales them for
// sanitizer and unoptimised builds. `deepest` is at least twice what the
// deepest accepted input was measured to use (the formatter at 1024 open
// tags around an expression 1000 nodes high used under 3 MB, about 22 MB
// under AddressSanitizer; the template parser, the sandbox, the template
// compiler, the JavaScript analyses, the catalog compiler and the Fluent
// parser under 0.5 MB), and `per_input_byte` at least twice the most stack
// one byte of input could add ("<a>" adds a level of markup per three bytes).
//
// The work given to with_stack_room() may run on another thread while the
// calling thread waits holding the GIL: it must not call the Python API.
#ifndef DRAVO_BINDING_STACK_ROOM_H_
#define DRAVO_BINDING_STACK_ROOM_H_

#include <cstddef>
#include <limits>
#include <type_traits>
#include <utility>

#include "binding/errors.h"
#include "common/deep_stack.h"

namespace dravo::binding {

inline constexpr StackNeed kFormatterStack{
    .base = 128 * 1024, .per_input_byte = 2048, .deepest = 6 * 1024 * 1024};
inline constexpr StackNeed kParserStack{
    .base = 128 * 1024, .per_input_byte = 1024, .deepest = 2 * 1024 * 1024};
// The compiler reads a tree, not text: it is given the whole need, small
// enough that a 2 MB thread runs it in place.
inline constexpr StackNeed kCompilerStack{
    .base = 0, .per_input_byte = 1, .deepest = 1536 * 1024};
// Resolving a catalog message follows references up to 512 levels deep
// (under 0.2 MB); like the compiler, it is given the whole need.
inline constexpr StackNeed kResolverStack{
    .base = 0, .per_input_byte = 1, .deepest = 384 * 1024};
inline constexpr std::size_t kWholeNeed = std::numeric_limits<std::size_t>::max();

// work()'s result, or MemoryError when the calling thread lacks the room and
// no thread with a large enough stack could be started.
template <typename Work>
PyResult<std::invoke_result_t<Work&>> with_stack_room(const StackNeed& need,
                                                      std::size_t input_bytes, Work&& work) {
  auto result = run_with_stack_room(need, input_bytes, work);
  if (!result) {
    return std::unexpected(PythonError([] { return PyExc_MemoryError; },
                                       "no stack large enough for this deeply nested input"));
  }
  return std::move(*result);
}

}  // namespace dravo::binding

#endif  // DRAVO_BINDING_STACK_ROOM_H_
