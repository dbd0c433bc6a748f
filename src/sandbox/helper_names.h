// The names through which sandboxed source reaches its evaluator.
#ifndef DRAVO_SANDBOX_HELPER_NAMES_H_
#define DRAVO_SANDBOX_HELPER_NAMES_H_

#include <algorithm>
#include <iterator>
#include <string_view>

namespace dravo::sandbox {

// The nine helpers that every sandboxed operation calls, and the two names
// passed first to each of them. The evaluator binds all eleven.
inline constexpr std::string_view kContextName = "context";
inline constexpr std::string_view kSourceName = "source";
inline constexpr std::string_view kHelperNames[] = {
    "variable", "attribute", "subscript",     "slice", "call",
    "assign",   "format",    "template",      "interpolation",
};

// Whether binding `name` inside the expression (as a lambda parameter or a
// comprehension target) would shadow what the sandboxed source relies on.
inline bool is_reserved_name(std::string_view name) {
  return name == kContextName || name == kSourceName ||
         std::find(std::begin(kHelperNames), std::end(kHelperNames), name) !=
             std::end(kHelperNames);
}

}  // namespace dravo::sandbox

#endif  // DRAVO_SANDBOX_HELPER_NAMES_H_
