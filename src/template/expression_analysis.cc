/*
 * Turns the analysis of an expression, made on the expression's text alone, into facts placed
 * within the template. Each reported token and comment is moved by the position of the
 * expression's own token, so its offsets, line and column refer to the whole template. A
 * remembered analysis is shared, so its tokens are copied while they are shifted. An analysis of
 * its own is moved in and then shifted in place.
 */
#include "template/expression_analysis.h"

#include <string>
#include <utility>

namespace dravo::template_parser {
namespace {

using syntax_tree::Comment;
using syntax_tree::List;
using syntax_tree::Token;

// Where the tokens of one analysed text move (see shift_into): base's start,
// line and column, read once for all of them.
struct Shift {
  // The base's line and column are stored as amounts to add, one less than their values, with 0
  // kept at 0.
  explicit Shift(const Token& base) : offset(base.start_index()) {
    const auto [base_line, base_column] = base.line_col();
    line = base_line > 0 ? base_line - 1 : 0;
    column = base_column > 0 ? base_column - 1 : 0;
  }
  Token operator()(const Token& token, const ParserContext& ctx) const {
    const std::size_t start = token.start_index() + offset;
    const std::size_t end = token.end_index() + offset;
    auto [token_line, token_column] = token.line_col();
    if (token_line == 1) token_column += column;
    // The content is anchored through the context at its new offsets, so the token refers to the
    // template's text.
    return Token(ctx.anchor(token.content(), start, end), start, end,
                 {token_line + line, token_column});
  }

  std::size_t offset;
  std::size_t line;
  std::size_t column;
};

List<Token> shifted(const List<Token>& tokens, const Shift& shift, const ParserContext& ctx) {
  List<Token> moved;
  moved.reserve(tokens.size());
  for (const Token& token : tokens) moved.push_back(shift(token, ctx));
  return moved;
}

List<Comment> shifted(const List<Comment>& comments, const Shift& shift,
                      const ParserContext& ctx) {
  List<Comment> moved;
  moved.reserve(comments.size());
  for (const Comment& comment : comments) {
    moved.push_back(Comment{shift(comment.token, ctx), shift(comment.value, ctx)});
  }
  return moved;
}

}  // namespace

void shift_into(Token& token, const Token& base, const ParserContext& ctx) {
  token = Shift(base)(token, ctx);
}

ParseResult<ExpressionFacts> analyze_expression(const Token& expr, std::optional<ByteSpan> span,
                                                const ParserContext& ctx, bool with_reads) {
  auto analysis = ctx.expressions->hand_expression(expr.content());
  if (!analysis) {
    std::string message = "Failed to parse expression: " + analysis.error();
    // With a span, the error points at the span moved by the context's byte offset. The sums
    // saturate instead of wrapping.
    if (span) {
      return parse_failure(span_error(ctx, std::move(message),
                                      saturating_add(span->start, ctx.byte_offset),
                                      saturating_add(span->end, ctx.byte_offset)));
    }
    // Without a span, the error is placed at the expression's token.
    return parse_failure(token_error(ctx, std::move(message), expr));
  }
  // The facts are copied from a remembered analysis straight to their
  // places, and an analysis handed over is moved in place; the assigned
  // names (and, without `with_reads`, the reads) are never copied.
  const Shift shift(expr);
  ExpressionFacts facts;
  if (const ExpressionAnalysis* remembered = analysis->remembered) {
    if (with_reads) facts.used_variables = shifted(remembered->variable_references, shift, ctx);
    facts.comments = shifted(remembered->comments, shift, ctx);
    return facts;
  }
  if (with_reads) facts.used_variables = std::move(analysis->own.variable_references);
  facts.comments = std::move(analysis->own.comments);
  // The tokens taken over still hold offsets within the expression, so they are shifted here one
  // by one.
  for (Token& name : facts.used_variables) name = shift(name, ctx);
  for (Comment& comment : facts.comments) {
    comment.token = shift(comment.token, ctx);
    comment.value = shift(comment.value, ctx);
  }
  return facts;
}

}  // namespace dravo::template_parser
