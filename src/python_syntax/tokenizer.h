// Splits Python source into tokens with byte ranges.
//
// The tokenizer follows Python 3.14's lexical rules: f-strings and t-strings
// are split into start, middle and end tokens with the tokens of their
// replacement fields in between (so nested quotes, nested format specs and
// multi-line fields work as in the language), and comments, line breaks,
// indentation and the end of the input are tokens too. Identifiers are
// checked against Unicode XID_Start / XID_Continue.
#ifndef DRAVO_PYTHON_SYNTAX_TOKENIZER_H_
#define DRAVO_PYTHON_SYNTAX_TOKENIZER_H_

#include <cstddef>
#include <expected>
#include <string_view>
#include <vector>

#include "python_syntax/syntax_error.h"
#include "python_syntax/token.h"

namespace dravo::python_syntax {

// Brackets (and replacement fields) may nest this deep.
inline constexpr size_t kMaxBracketNesting = 200;

// Tokenizes `source`, which must be UTF-8 and shorter than 4 GiB (offsets
// are 32-bit). The result always ends with a `kEndOfFile` token.
std::expected<std::vector<Token>, SyntaxError> tokenize(std::string_view source);

// The same tokens, written to `tokens` (replacing what it held, in its
// storage), for callers that tokenize many sources in turn. After a failure
// `tokens` is empty.
std::expected<void, SyntaxError> tokenize_into(std::string_view source,
                                               std::vector<Token>& tokens);

}  // namespace dravo::python_syntax

#endif  // DRAVO_PYTHON_SYNTAX_TOKENIZER_H_
