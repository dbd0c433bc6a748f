// Parsing an expression that a caller has embedded in a wrapper text.
//
// Callers never parse their text directly: they embed it (the sandbox as
// "(\n{}\n)", so a text spread over lines is one expression) and parse the
// wrapper. Failures are then reported relative to the caller's own text.
#ifndef DRAVO_SANDBOX_PARSE_H_
#define DRAVO_SANDBOX_PARSE_H_

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "python_syntax/parser.h"

namespace dravo::sandbox {

// Parses `wrapped` as one expression. `inner` is the caller's text, which
// starts `prefix_len` bytes into `wrapped`. A failure is the message
// "Parse error: <description> at byte range S..E" with S and E relative to
// `inner` (see `shift_byte_ranges`).
std::expected<python_syntax::ParsedExpression, std::string> parse_python_expression(
    std::string_view wrapped, std::string_view inner, uint32_t prefix_len);

// The same parse with the tokens written to `tokens` (replacing what it
// held, in its storage), for callers that parse many texts in turn.
std::expected<python_syntax::Expr, std::string> parse_python_expression_into(
    std::string_view wrapped, std::string_view inner, uint32_t prefix_len,
    std::vector<python_syntax::Token>& tokens);

// "Parse error: <description> at byte range S..E" for a failure located in
// `wrapped`, with the range made relative to `inner` (see below).
std::string parse_error_message(const python_syntax::SyntaxError& error, std::string_view inner,
                                uint32_t prefix_len);

// Rewrites every "byte range S..E" of `message` (left to right, never
// overlapping) to offsets in `inner`: S - prefix_len and E - prefix_len, each
// floored at 0 (a number too large for 32 bits counts as 0). When the shifted
// range is non-empty, lies inside `inner` and starts and ends on character
// boundaries, the slice is quoted after it: "byte range 3..5: 'ab'".
std::string shift_byte_ranges(std::string_view message, std::string_view inner,
                              uint32_t prefix_len);

}  // namespace dravo::sandbox

#endif  // DRAVO_SANDBOX_PARSE_H_
