#include "template/parser_context.h"

namespace dravo::template_parser {

ParserContext ParserContext::nested_at(const syntax_tree::Token& value) const {
  ParserContext nested{rules, language, source_text, attribute_definitions};
  nested.byte_offset = value.start_index;
  nested.line_offset = value.line_col.first > 0 ? value.line_col.first - 1 : 0;
  nested.column_offset = value.line_col.second > 0 ? value.line_col.second - 1 : 0;
  return nested;
}

TemplateParseError span_error(const ParserContext& ctx, std::string message, std::size_t start,
                              std::size_t end) {
  return span_error_in(ctx.source(), std::move(message), start, end);
}

TemplateParseError pair_error(const ParserContext& ctx, std::string message,
                              const grammar::RuleSpan& pair) {
  return span_error(ctx, std::move(message), saturating_add(pair.start(), ctx.byte_offset),
                    saturating_add(pair.end(), ctx.byte_offset));
}

TemplateParseError token_error(const ParserContext& ctx, std::string message,
                               const syntax_tree::Token& token) {
  return span_error(ctx, std::move(message), token.start_index, token.end_index);
}

syntax_tree::Token pair_token(const grammar::RuleSpan& pair, const ParserContext& ctx) {
  grammar::LineColumn at =
      ctx.grammar_lines ? ctx.grammar_lines->at(pair.start()) : pair.start_position();
  std::size_t column = at.line == 1 ? at.column + ctx.column_offset : at.column;
  return syntax_tree::Token{std::string(pair.text()), pair.start() + ctx.byte_offset,
                            pair.end() + ctx.byte_offset,
                            {at.line + ctx.line_offset, column}};
}

}  // namespace dravo::template_parser
