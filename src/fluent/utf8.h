#ifndef DRAVO_FLUENT_UTF8_H_
#define DRAVO_FLUENT_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace dravo::fluent {

// The offset of the first byte that does not begin a well-formed UTF-8
// sequence (overlong forms, surrogates and values above U+10FFFF are not
// well-formed), or npos when the whole text is well-formed.
std::size_t find_invalid_utf8(std::string_view text);

// The length of the well-formed sequence that starts at `pos`.
std::size_t utf8_length_at(std::string_view text, std::size_t pos);

// Appends the UTF-8 encoding of a Unicode scalar value.
void append_utf8(char32_t code_point, std::string& out);

}  // namespace dravo::fluent

#endif  // DRAVO_FLUENT_UTF8_H_
