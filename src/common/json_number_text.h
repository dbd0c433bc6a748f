// Number texts of the JSON reader's messages.
#ifndef DRAVO_COMMON_JSON_NUMBER_TEXT_H_
#define DRAVO_COMMON_JSON_NUMBER_TEXT_H_

#include <optional>
#include <string>
#include <string_view>

namespace dravo::json {

// The value of a JSON number lexeme rounded to the nearest double; values
// too small for a double become zero, values too large give nullopt.
std::optional<double> lexeme_to_double(std::string_view lexeme);

// The shortest text that reads back as `value`: plain digits with ".0" for
// integral values below 1e16 ("100000.0"), a decimal point inside or after
// "0." for magnitudes down to 1e-5 ("1.5", "0.0001"), and scientific form
// beyond ("1e16", "1.5e-7").
std::string shortest_float_text(double value);

}  // namespace dravo::json

#endif  // DRAVO_COMMON_JSON_NUMBER_TEXT_H_
