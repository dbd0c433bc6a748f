// Parses one Python expression, as `ast.parse(source, mode="eval")` does.
#ifndef DRAVO_PYTHON_SYNTAX_PARSER_H_
#define DRAVO_PYTHON_SYNTAX_PARSER_H_

#include <cstddef>
#include <expected>
#include <string_view>
#include <vector>

#include "python_syntax/ast.h"
#include "python_syntax/syntax_error.h"
#include "python_syntax/token.h"

namespace dravo::python_syntax {

// Sub-expressions (brackets, operands of unary operators, lambda bodies,
// conditional branches ...) may nest this deep.
inline constexpr size_t kMaxNesting = 200;

struct ParsedExpression {
  Expr expression;
  // Every token of the source, comments and line breaks included, ending
  // with `kEndOfFile`.
  std::vector<Token> tokens;
};

// Parses `source` (UTF-8) as one expression in eval mode: an expression or
// an unparenthesised tuple, optionally followed by line breaks. Whatever
// CPython refuses there is refused, with one exception: the target of an
// assignment expression may be any expression (callers that need a name
// check it themselves).
std::expected<ParsedExpression, SyntaxError> parse_expression(std::string_view source);

// The same parse with the tokens written to `tokens` (replacing what it
// held, in its storage), for callers that parse many sources in turn.
std::expected<Expr, SyntaxError> parse_expression_into(std::string_view source,
                                                      std::vector<Token>& tokens);

struct ParsedStatements {
  std::vector<Expr> statements;  // one per expression statement, in order
  std::vector<Token> tokens;     // as in `ParsedExpression`
};

// Parses `source` as a module made of expression statements only (such as
// "x((\n  a + b\n))\n"), separated by line breaks or semicolons: the module
// mode needed to read code that wraps one expression. Statements of any
// other kind are refused as syntax errors.
std::expected<ParsedStatements, SyntaxError> parse_expression_statements(
    std::string_view source);

}  // namespace dravo::python_syntax

#endif  // DRAVO_PYTHON_SYNTAX_PARSER_H_
