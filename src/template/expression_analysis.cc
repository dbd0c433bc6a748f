#include "template/expression_analysis.h"

#include <string>
#include <utility>

namespace dravo::template_parser {

void shift_into(syntax_tree::Token& token, const syntax_tree::Token& base,
                const ParserContext& ctx) {
  token.start_index += base.start_index;
  token.end_index += base.start_index;
  auto& [line, column] = token.line_col;
  if (line == 1) column += base.line_col.second > 0 ? base.line_col.second - 1 : 0;
  line += base.line_col.first > 0 ? base.line_col.first - 1 : 0;
  ctx.anchor(token);
}

ParseResult<ExpressionFacts> analyze_expression(const syntax_tree::Token& expr,
                                                std::optional<ByteSpan> span,
                                                const ParserContext& ctx, bool with_reads) {
  auto analysis = ctx.expressions->take_expression(expr.content);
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
