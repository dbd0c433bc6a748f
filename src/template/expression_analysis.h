// Analysis of one expression of a template by the parse's expression
// language, with the language's expression-relative positions made absolute
// in the caller's template string.
#ifndef DRAVO_TEMPLATE_EXPRESSION_ANALYSIS_H_
#define DRAVO_TEMPLATE_EXPRESSION_ANALYSIS_H_

#include <cstddef>
#include <optional>
#include <vector>

#include "syntax_tree/list.h"
#include "syntax_tree/token.h"
#include "template/parser_context.h"

namespace dravo::template_parser {

// A byte range in the text the grammar ran over (without the byte offset).
struct ByteSpan {
  std::size_t start = 0;
  std::size_t end = 0;
};

struct ExpressionFacts {
  syntax_tree::List<syntax_tree::Token> used_variables;
  syntax_tree::List<syntax_tree::Comment> comments;
};

// Analyses `expr.content()`. A failure is "Failed to parse expression: " and
// the language's message, located at `span` (shifted by the byte offset)
// when given, else at the token. Without `with_reads` the facts hold the
// comments only: for a caller that takes the reads from another analysis.
ParseResult<ExpressionFacts> analyze_expression(const syntax_tree::Token& expr,
                                                std::optional<ByteSpan> span,
                                                const ParserContext& ctx, bool with_reads = true);

// Moves a token found at a position relative to `base`'s text to its place
// in the complete string: offsets shift by base's start, the column by base's
// column on the first line only, the line by base's line. Its content then
// views the tree's own bytes (see ParserContext::anchor).
void shift_into(syntax_tree::Token& token, const syntax_tree::Token& base,
                const ParserContext& ctx);

}  // namespace dravo::template_parser

#endif  // DRAVO_TEMPLATE_EXPRESSION_ANALYSIS_H_
