/*
 * Turns one grammar pair into a syntax-tree record: a start or end tag, text, a `{{ }}` expression
 * or a template comment. Most builders first write the pair's own token in place, split the pair
 * into rule children and comments with split_children, and check that the expected child comes
 * first. They stop at the first failing step by returning its status. Start tags then go through
 * build_attributes and bind_structural_attributes, whose introduced variables reach the caller,
 * and each ParseResult form wraps its in-place `_into` form.
 */
#include "template/tag_builder.h"

#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "template/attributes.h"
#include "template/expression_analysis.h"
#include "template/structural_bindings.h"
#include "template/tree_builder.h"

namespace dravo::template_parser {
namespace {

using grammar::Rule;
using grammar::RuleSpan;
using syntax_tree::Token;

// The rules a start or end tag's first child may have; a self-closing tag accepts only
// html_tag_name.
constexpr std::initializer_list<Rule> kTagNameRules = {
    Rule::html_tag_name,        Rule::html_raw_tag_name,      Rule::html_script_tag_name,
    Rule::html_style_tag_name,  Rule::html_textarea_tag_name, Rule::html_title_tag_name,
};

// Kept out of line so that the message string is built only when the check fails.
ParseStatus reserved_name_failure(const Token& name, const ParserContext& ctx) {
  return parse_failure(token_error(ctx,
                                   "Tag name '" + std::string(name.content()) +
                                       "' is reserved and cannot be used as a regular HTML "
                                       "tag. Use the special syntax instead.",
                                   name));
}

// "d-raw" is written only through the raw-block syntax; as an ordinary tag
// name (e.g. a raw block whose end tag is missing) it is refused. Tested
// for every tag: the test is inline, the failure out of line.
inline ParseStatus check_reserved_name(const RuleSpan& name_pair, const Token& name,
                                       const ParserContext& ctx) {
  // The comparison is exact and limited to html_tag_name, so a name under another rule of
  // kTagNameRules, or spelt in another case, passes here.
  if (name_pair.rule() == Rule::html_tag_name && std::string_view(name.content()) == "d-raw") {
    return reserved_name_failure(name, ctx);
  }
  return {};
}

// `to` set to the token of a tag's name: it follows the "<" or "</" that
// opens the tag, on the tag's line, so its position is the tag's moved on by
// those bytes.
void set_tag_name_token(Token& to, const RuleSpan& tag, const Token& tag_token,
                        const RuleSpan& name, const ParserContext& ctx) {
  // The count of bytes between the tag's start and its name's start: 1 after "<", 2 after "</".
  const std::size_t skipped = name.start() - tag.start();
  const std::string_view opening = tag_token.content();
  // Any other layout, such as a gap of 3 or a first byte other than '<', falls back to the name
  // pair's own token. Example: a token "</div>" at index 40, column 5, with the name pair 2 bytes
  // after the tag pair gives a name spanning 42..45 at column 7.
  if (name.start() < tag.start() || skipped == 0 || skipped > 2 || opening.size() < skipped ||
      opening[0] != '<' || (skipped == 2 && opening[1] != '/')) {
    return make_pair_token(to, name, ctx);
  }
  const auto [line, column] = tag_token.line_col();
  const std::size_t start = tag_token.start_index() + skipped;
  to.set(name.text(), start, start + (name.end() - name.start()), {line, column + skipped});
}

}  // namespace

ParseStatus build_start_tag_into(const RuleSpan& pair, const ParserContext& ctx, bool self_closing,
                                 syntax_tree::HtmlStartTag& tag,
                                 syntax_tree::List<Token>& introduced_variables,
                                 syntax_tree::List<syntax_tree::StaticNamedSlot>& slots) {
  // The tag's token is made first so that every error below can point at it.
  make_pair_token(tag.token, pair, ctx);
  const Token& token = tag.token;
  SplitChildren split;
  if (auto ok = split_children(pair, ctx, split); !ok) return ok;
  if (split.children.empty()) {
    return parse_failure(token_error(ctx,
                                     self_closing
                                         ? "html_self_closing_tag should contain html_tag_name"
                                         : "html_start_tag should contain html_tag_name",
                                     token));
  }
  // The name is always the first child; the children after it are passed on as the attributes.
  const RuleSpan& name_pair = split.children.front();
  ParseStatus name_rule = self_closing ? expect_rule(name_pair, Rule::html_tag_name, ctx)
                                       : expect_one_of_rules(name_pair, kTagNameRules, ctx);
  if (!name_rule) return name_rule;
  set_tag_name_token(tag.name, pair, token, name_pair, ctx);
  if (auto ok = check_reserved_name(name_pair, tag.name, ctx); !ok) return ok;
  if (auto ok = build_attributes(split.children.view().subspan(1), tag.name.content(), tag.attrs,
                                 slots, ctx);
      !ok) {
    return ok;
  }
  // Runs after build_attributes, on the attributes it built, which it may rewrite in place; it is
  // given the whole start tag's byte range from the tag's token.
  auto introduced = bind_structural_attributes(tag.name.content(), token.start_index(),
                                               token.end_index(), tag.attrs, ctx);
  if (!introduced) return parse_failure(std::move(introduced).error());
  // Set only on success; after a failure, the token, name and attributes may already be written.
  tag.is_self_closing = self_closing;
  tag.comments = std::move(split.comments);
  introduced_variables = std::move(*introduced);
  return {};
}

ParseResult<StartTagParts> build_start_tag(const RuleSpan& pair, const ParserContext& ctx) {
  StartTagParts parts;
  if (auto ok = build_start_tag_into(pair, ctx, /*self_closing=*/false, parts.start_tag,
                                     parts.introduced_variables, parts.slots);
      !ok) {
    return parse_failure(std::move(ok).error());
  }
  return parts;
}

ParseStatus build_end_tag_into(const RuleSpan& pair, const ParserContext& ctx,
                               syntax_tree::HtmlEndTag& end) {
  // A lambda so the rule's name is formatted only when an error message needs it.
  const auto rule = [&] { return std::string(grammar::fmt_rule(pair.rule())); };
  make_pair_token(end.token, pair, ctx);
  SplitChildren split;
  if (auto ok = split_children(pair, ctx, split); !ok) return ok;
  if (split.children.empty()) {
    return parse_failure(token_error(ctx, rule() + " should contain tag name", end.token));
  }
  const RuleSpan& name_pair = split.children.front();
  if (auto ok = expect_one_of_rules(name_pair, kTagNameRules, ctx); !ok) return ok;
  set_tag_name_token(end.name, pair, end.token, name_pair, ctx);
  if (auto ok = check_reserved_name(name_pair, end.name, ctx); !ok) return ok;
  // Any child after the name is refused, and the error points at the first such child.
  if (split.children.size() > 1) {
    return parse_failure(
        pair_error(ctx, rule() + " must not contain any attributes", split.children[1]));
  }
  end.comments = std::move(split.comments);
  return {};
}

ParseResult<syntax_tree::HtmlEndTag> build_end_tag(const RuleSpan& pair, const ParserContext& ctx) {
  syntax_tree::HtmlEndTag end;
  if (auto ok = build_end_tag_into(pair, ctx, end); !ok) return parse_failure(std::move(ok).error());
  return end;
}

syntax_tree::Text build_text(const RuleSpan& pair, const ParserContext& ctx) {
  return syntax_tree::Text{pair_token(pair, ctx)};
}

ParseStatus build_expr_into(const RuleSpan& pair, const ParserContext& ctx, syntax_tree::Expr& expr) {
  make_pair_token(expr.token, pair, ctx);
  SplitChildren split;
  if (auto ok = split_children(pair, ctx, split); !ok) return ok;
  if (split.children.empty()) {
    return parse_failure(pair_error(ctx, "python_expr should contain python_expr", pair));
  }
  // The first child holds the expression's source; its span goes to analyze_expression, whose used
  // variables become the record's.
  const RuleSpan& source = split.children.front();
  make_pair_token(expr.value, source, ctx);
  auto analysis = analyze_expression(expr.value, ByteSpan{source.start(), source.end()}, ctx);
  if (!analysis) return parse_failure(std::move(analysis).error());
  expr.used_variables = std::move(analysis->used_variables);
  // The pair's own comments come first, and those the analysis found inside the expression are
  // moved onto the end.
  expr.comments = std::move(split.comments);
  expr.comments.insert(expr.comments.end(), std::make_move_iterator(analysis->comments.begin()),
                       std::make_move_iterator(analysis->comments.end()));
  return {};
}

ParseResult<syntax_tree::Expr> build_expr(const RuleSpan& pair, const ParserContext& ctx) {
  syntax_tree::Expr expr;
  if (auto ok = build_expr_into(pair, ctx, expr); !ok) return parse_failure(std::move(ok).error());
  return expr;
}

ParseResult<syntax_tree::Comment> build_comment(const RuleSpan& pair, const ParserContext& ctx) {
  Token token = pair_token(pair, ctx);
  auto children = pair.children();
  // With a child, the comment's value is that child's token, and the child must be
  // template_comment_content.
  if (!children.empty()) {
    if (auto ok = expect_rule(*children.begin(), Rule::template_comment_content, ctx); !ok) {
      return parse_failure(std::move(ok).error());
    }
    Token value = pair_token(*children.begin(), ctx);
    return syntax_tree::Comment{std::move(token), std::move(value)};
  }
  // With no child, the value is a slice of the whole comment token, taken with offsets 2 and -2.
  Token value = slice_token(token, 2, -2);
  return syntax_tree::Comment{std::move(token), std::move(value)};
}

}  // namespace dravo::template_parser
