// The static names of property keys, as the component analysis compares and
// reports them.
#ifndef DRAVO_TEMPLATE_BROWSER_KEY_NAME_H_
#define DRAVO_TEMPLATE_BROWSER_KEY_NAME_H_

#include <optional>
#include <string>

#include "javascript/ast.h"

namespace dravo::browser {

// The static name of the key of a Property: an identifier's name unless
// computed; for a literal key, plain or in brackets, a string's value, a
// number in decimal without exponent from its shortest round-trip digits
// ("1", "0.5", 1e23 as "100000000000000000000000", "Infinity" beyond the
// range of doubles), a BigInt's decimal value, "null", a regular expression
// as "/pattern/flags"; a template literal without substitutions in brackets
// gives its cooked text. Private names, booleans in brackets ("[true]") and
// other computed keys have none.
std::optional<std::string> property_key_name(const javascript::Node& property);

}  // namespace dravo::browser

#endif  // DRAVO_TEMPLATE_BROWSER_KEY_NAME_H_
