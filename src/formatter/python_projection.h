// The projection of an embedded Python expression: its comparable form and
// a description of each comment's text and place among the tokens. Layout
// does not change it; meaning and comment placement do.
#ifndef DRAVO_FORMATTER_PYTHON_PROJECTION_H_
#define DRAVO_FORMATTER_PYTHON_PROJECTION_H_

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formatter/projection.h"
#include "python_syntax/parser.h"
#include "python_syntax/text_range.h"
#include "python_syntax/token.h"

namespace dravo::formatter {

// Always the Python alternative, or "Python projection failed for {label}: ...".
// A text that closes the template parser's parentheses ("a) + (b"), which
// the formatter leaves as written, projects as that very text.
std::expected<AttrValueProjection, ProjectionError> project_python_expression(std::string_view text,
                                                                              std::string_view label);

// dump_attr_value_one_line of that projection.
std::expected<std::string, ProjectionError> project_python_expression_one_line(std::string_view text,
                                                                              std::string_view label);

// The projection of `text`, already parsed as a template expression.
PythonValue project_parsed_python(std::string_view text, const python_syntax::ParsedExpression& parsed);

// "text|before|same_line|after" for the comment token with exactly `range`,
// or nothing when there is no such comment token.
std::optional<std::string> describe_python_comment(std::string_view text,
                                                   const std::vector<python_syntax::Token>& tokens,
                                                   python_syntax::TextRange range);

}  // namespace dravo::formatter

#endif  // DRAVO_FORMATTER_PYTHON_PROJECTION_H_
