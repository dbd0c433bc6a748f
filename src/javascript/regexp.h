// Early validation of regular-expression literals: the flags and the pattern
// grammar (with the web-compatibility extensions when neither the u nor the
// v flag is set), group names, back references, quantifier bounds, class
// ranges, Unicode property escapes and the class set syntax of the v flag.
#ifndef DRAVO_JAVASCRIPT_REGEXP_H_
#define DRAVO_JAVASCRIPT_REGEXP_H_

#include <optional>
#include <string>
#include <string_view>

namespace dravo::javascript {

// Returns the reason when `pattern` with `flags` is not a valid regular
// expression, nothing when it is. Both are UTF-8 source text.
std::optional<std::string> validate_regexp(std::string_view pattern, std::string_view flags);

}  // namespace dravo::javascript

#endif  // DRAVO_JAVASCRIPT_REGEXP_H_
