// Checks of the texts that message arguments and catalog text may hold,
// shared by the catalog runtime and the catalog compiler.
//
//   contains_bidi_control("a\u202Eb")       -> true
//   is_integer_literal("-0")                -> false (is_decimal_literal: true)
//   canonicalize_decimal_literal("-0.50")   -> "-0.5"
//   canonicalize_decimal_literal("012")     -> nothing
#ifndef DRAVO_CATALOG_CATALOG_VALUES_H_
#define DRAVO_CATALOG_CATALOG_VALUES_H_

#include <optional>
#include <string>
#include <string_view>

namespace dravo::i18n {

// True when the text holds a prohibited bidi control: U+061C, U+200E,
// U+200F, U+202A to U+202E, or U+2066 to U+2069.
bool contains_bidi_control(std::string_view text);

// True when the text holds a paragraph boundary: U+000A, U+000D, U+001C,
// U+001D, U+001E, U+0085 or U+2029 (U+2028, U+000B and U+000C are none).
bool contains_paragraph_boundary(std::string_view text);

// contains_bidi_control(text) || contains_paragraph_boundary(text), in one
// look at a text of printable ASCII, the common argument.
bool contains_bidi_control_or_paragraph_boundary(std::string_view text);

// Optional "-", then ASCII digits without a leading zero unless exactly "0";
// "-0" is refused.
bool is_integer_literal(std::string_view text);

// Optional "-", an integer part as above, then optionally "." and one or
// more digits; "-0" and "-0.5" are accepted, "1.", ".5", "+1", "1e3" not.
bool is_decimal_literal(std::string_view text);

// A decimal literal without trailing fraction zeros and without the sign of
// a zero ("-0.00" -> "0", "5.10" -> "5.1"); nothing for any other text.
std::optional<std::string> canonicalize_decimal_literal(std::string_view text);

// All ASCII, holds "T", and either ends in "Z" or has "+" or "-" after its
// first "T". Nothing else of the date or time is examined.
bool has_datetime_shape(std::string_view text);

// At least 13 bytes, begins with "__DRAVO_SLOT_" and ends with "__" (the two
// may overlap).
bool has_slot_marker_shape(std::string_view text);

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_CATALOG_VALUES_H_
