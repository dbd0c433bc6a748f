// The static names of property keys and the text forms of numeric literals.
#ifndef DRAVO_JAVASCRIPT_STATIC_NAME_H_
#define DRAVO_JAVASCRIPT_STATIC_NAME_H_

#include <optional>
#include <string>
#include <string_view>

#include "javascript/ast.h"

namespace dravo::javascript {

// A number in decimal without exponent, in the shortest form that reads
// back as the same number: "1", "0.5", "1000000000000000000000".
// Not-a-number and the infinities read "NaN", "Infinity" and "-Infinity".
std::string number_to_decimal(double value);

// The decimal digits of a BigInt literal's value, from the digits that the
// parser keeps ("123", "0x1F", "0o17" or "0b101"; no separators, no 'n').
// Conversion from another radix takes quadratic time, so literals with more
// than kMaxRadixBigIntDigits digits get no result.
constexpr size_t kMaxRadixBigIntDigits = 20000;
std::optional<std::string> bigint_to_decimal(std::string_view digits);

// The static name of the key of a Property, MethodDefinition or
// PropertyDefinition: an identifier's name (unless computed); for a literal
// key, plain or in brackets, a string's value, a number in decimal
// (number_to_decimal), a BigInt's decimal value (if bigint_to_decimal gives
// one), "null", a regular
// expression as "/pattern/flags"; for a template literal without
// substitutions in brackets, its cooked text. Other keys (private names,
// booleans and other computed expressions) have none. ("{ true: 1 }" has
// the identifier key "true".)
std::optional<std::string> static_key_name(const Node& owner);

}  // namespace dravo::javascript

#endif  // DRAVO_JAVASCRIPT_STATIC_NAME_H_
