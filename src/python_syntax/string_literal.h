// Decoding of string literal bodies (escapes, line breaks, doubled braces).
#ifndef DRAVO_PYTHON_SYNTAX_STRING_LITERAL_H_
#define DRAVO_PYTHON_SYNTAX_STRING_LITERAL_H_

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "python_syntax/ast.h"
#include "python_syntax/syntax_error.h"

namespace dravo::python_syntax {

// Reads a string prefix ("rb", "F", "" ...) into `flags` (quote fields left
// alone); false if it is not a valid prefix.
bool parse_string_prefix(std::string_view prefix, StringFlags* flags);

// The flags of a literal from its opening text (prefix and quotes, which
// must be there); stores the opening's length in `*length`.
StringFlags opening_flags(std::string_view opening, size_t* length);

// Decodes `body`, the text between the quotes of a literal with `flags`
// (or one literal piece of an f- or t-string when `interpolated` is set,
// where "{{" and "}}" stand for one brace), which starts at byte `offset` of
// the source. Line breaks of any style become "\n", as in the language.
// Lone surrogates from escapes are encoded WTF-8 style.
std::expected<std::string, SyntaxError> decode_string_body(std::string_view body,
                                                           uint32_t offset,
                                                           const StringFlags& flags,
                                                           bool interpolated);

}  // namespace dravo::python_syntax

#endif  // DRAVO_PYTHON_SYNTAX_STRING_LITERAL_H_
