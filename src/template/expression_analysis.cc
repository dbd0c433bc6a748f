#include "template/expression_analysis.h"

#include <string>
#include <utility>

namespace dravo::template_parser {

void shift_into(syntax_tree::Token& token, const syntax_tree::Token& base,
                const ParserContext& ctx) {
  const std::size_t start = token.start_index() + base.start_index();
  const std::size_t end = token.end_index() + base.start_index();
  auto [line, column] = token.line_col();
  const auto [base_line, base_column] = base.line_col();
  if (line == 1) column += base_column > 0 ? base_column - 1 : 0;
  line += base_line > 0 ? base_line - 1 : 0;
  token.set(ctx.anchor(token.content(), start, end), start, end, {line, column});
}

ParseResult<ExpressionFacts> analyze_expression(const syntax_tree::Token& expr,
                                                std::optional<ByteSpan> span,
                                                const ParserContext& ctx, bool with_reads) {
  auto analysis = ctx.expressions->take_expression(expr.content());
  if (!analysis) {
    std::string message = "Failed to parse expression: " + analysis.error();
    if (span) {
      return parse_failure(span_error(ctx, std::move(message),
                                      saturating_add(span->start, ctx.byte_offset),
                                      saturating_add(span->end, ctx.byte_offset)));
    }
    return parse_failure(token_error(ctx, std::move(message), expr));
  }
  ExpressionFacts facts;
  if (with_reads) facts.used_variables = std::move(analysis->variable_references);
  facts.comments = std::move(analysis->comments);
  for (syntax_tree::Token& name : facts.used_variables) shift_into(name, expr, ctx);
  for (syntax_tree::Comment& comment : facts.comments) {
    shift_into(comment.token, expr, ctx);
    shift_into(comment.value, expr, ctx);
  }
  return facts;
}

}  // namespace dravo::template_parser
