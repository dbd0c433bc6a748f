// Builders of the records of one grammar pair: start and end tags, text,
// `{{ }}` expressions and template comments. Every token they make is a pair
// token (parser_context.h), absolute in the caller's complete string.
#ifndef DRAVO_TEMPLATE_TAG_BUILDER_H_
#define DRAVO_TEMPLATE_TAG_BUILDER_H_

#include <vector>

#include "grammar/parse_tree.h"
#include "syntax_tree/template.h"
#include "template/parser_context.h"

namespace dravo::template_parser {

struct StartTagParts {
  syntax_tree::HtmlStartTag start_tag;
  syntax_tree::List<syntax_tree::Token> introduced_variables;  // from the structural bindings
  syntax_tree::List<syntax_tree::StaticNamedSlot> slots;       // from template-valued attributes
};

// Makes `blank`, a token that holds nothing yet (as a token is made by
// default, with no record of its own to free), the token of `pair`:
// pair_token makes it right in its place. A token copied from one that
// pair_token has just returned is read in wider loads than its fields were
// stored with, and such loads wait for the stores to complete, on nearly
// every token of a parse.
inline void make_pair_token(syntax_tree::Token& blank, const grammar::RuleSpan& pair,
                            const ParserContext& ctx) {
  ::new (static_cast<void*>(&blank)) syntax_tree::Token(pair_token(pair, ctx));
}

// An html_start_tag, an html_raw_start_tag or a text container's start tag.
ParseResult<StartTagParts> build_start_tag(const grammar::RuleSpan& pair, const ParserContext& ctx);
// The same built in place into the blank parts of a node: `tag` and
// `introduced` (the node's), and `slots`. With `self_closing`, an
// html_self_closing_tag (the same steps, with is_self_closing set).
ParseStatus build_start_tag_into(const grammar::RuleSpan& pair, const ParserContext& ctx,
                                 bool self_closing, syntax_tree::HtmlStartTag& tag,
                                 syntax_tree::List<syntax_tree::Token>& introduced,
                                 syntax_tree::List<syntax_tree::StaticNamedSlot>& slots);
// An html_end_tag, an html_raw_end_tag or a text container's end tag.
ParseResult<syntax_tree::HtmlEndTag> build_end_tag(const grammar::RuleSpan& pair,
                                                   const ParserContext& ctx);
// The same, built into the blank `end` in place.
ParseStatus build_end_tag_into(const grammar::RuleSpan& pair, const ParserContext& ctx,
                               syntax_tree::HtmlEndTag& end);
// Text, a directive, a processing instruction or a text container's text.
syntax_tree::Text build_text(const grammar::RuleSpan& pair, const ParserContext& ctx);
// A template_expression.
ParseResult<syntax_tree::Expr> build_expr(const grammar::RuleSpan& pair, const ParserContext& ctx);
// The same, built into the blank `expr` in place (an element of a template).
ParseStatus build_expr_into(const grammar::RuleSpan& pair, const ParserContext& ctx,
                            syntax_tree::Expr& expr);
// A template_comment inside a text container.
ParseResult<syntax_tree::Comment> build_comment(const grammar::RuleSpan& pair,
                                                const ParserContext& ctx);

}  // namespace dravo::template_parser

#endif  // DRAVO_TEMPLATE_TAG_BUILDER_H_
