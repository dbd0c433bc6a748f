// Text helpers of the template compiler: Unicode white space, NFKC names and
// ASCII case folding.
#ifndef DRAVO_TEMPLATE_COMPILER_TEXT_H_
#define DRAVO_TEMPLATE_COMPILER_TEXT_H_

#include <string>
#include <string_view>

namespace dravo::template_compiler {

// The text without the characters of the Unicode White_Space property at
// either end. Bytes that are not valid UTF-8 count as non-space.
std::string_view trim_unicode_white_space(std::string_view text);

// The byte length of the white space at the start of `text`.
std::size_t leading_unicode_white_space(std::string_view text);

// The NFKC normalisation of a variable name, the form in which the parser
// compares names. ASCII text is returned unchanged without a round trip
// through ICU; text that is not valid UTF-8 is returned unchanged.
std::string nfkc_name(std::string_view text);

// Only A-Z and a-z fold; every other byte compares exactly.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);
std::string ascii_lowercase(std::string_view text);

}  // namespace dravo::template_compiler

#endif  // DRAVO_TEMPLATE_COMPILER_TEXT_H_
