/*
 * Turns the grammar pairs of one tag into HtmlAttr records built in place, giving each a key
 * token, optional value tokens and a kind chosen from its key and value. Keys without the "d-"
 * prefix stay Static, "#d-" names are checked as Meta, and "d-" values are analysed as expressions
 * unless they are fragments or markup, which are parsed as nested templates. A nested template's
 * defined variables go into ctx.attribute_definitions, keyed by the attribute token's byte range,
 * and collect_defined_variables reads them back for enclosing nodes. Token slices keep absolute
 * byte indices and move their line and column over the removed prefix.
 */
#include "template/attributes.h"

#include <string>
#include <string_view>
#include <utility>

#include "common/template_tables.h"
#include "grammar/template_grammar.h"
#include "grammar/text_position.h"
#include "template/checks_text.h"
#include "template/expression_analysis.h"
#include "template/structural_bindings.h"
#include "template/tag_builder.h"
#include "template/tree_builder.h"

namespace dravo::template_parser {
namespace {

using grammar::Rule;
using grammar::RuleSpan;
using syntax_tree::HtmlAttr;
using syntax_tree::HtmlAttrKind;
using syntax_tree::Token;

bool starts_with_directive_prefix(std::string_view key) { return key.starts_with("d-"); }

// ASCII only, so a non-ASCII byte after '<' is never taken as the start of a tag name by
// is_markup_value.
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// `inner` set to slice_token(value, 1, -1) of a quoted value, whose quotes
// are single ASCII bytes: the inner text starts one column on, on the same
// line. The general slice is kept for a value of another shape.
void set_inside_quotes(Token& inner, const Token& value) {
  const std::string_view text = value.content();
  // A value shorter than two bytes, one starting with a newline, or one whose first or last
  // character is wider than one byte falls back to slice_token, which returns a one-byte value
  // unchanged because its end would precede its start.
  if (text.size() < 2 || text.front() == '\n' || !is_char_boundary(text, 1) ||
      !is_char_boundary(text, text.size() - 1)) {
    inner = slice_token(value, 1, -1);
    return;
  }
  const auto [line, column] = value.line_col();
  inner.set(text.substr(1, text.size() - 2), value.start_index() + 1,
            value.start_index() + text.size() - 1, {line, column + 1});
}

// The attribute's value tokens: with quotes, without, and the quote.
ParseStatus fill_value(const RuleSpan& value_pair, HtmlAttr& attr, const ParserContext& ctx) {
  // The pair's first child names the value's shape; an empty pair is a grammar mismatch, reported
  // at the pair.
  auto children = value_pair.children();
  if (children.empty()) {
    return parse_failure(pair_error(ctx,
                                    "html_attribute_value should contain double_quoted_value, "
                                    "single_quoted_value, or unquoted_value",
                                    value_pair));
  }
  RuleSpan value = *children.begin();
  // Made in their places in the attribute.
  Token& token = attr.value.emplace();
  make_pair_token(token, value, ctx);
  switch (value.rule()) {
    case Rule::double_quoted_value:
    case Rule::single_quoted_value:
      // The inner value is cut from the finished quoted token, so it can only be built after
      // make_pair_token has filled that token.
      set_inside_quotes(attr.inner_value.emplace(), token);
      attr.quote_char = value.rule() == Rule::double_quoted_value ? U'"' : U'\'';
      break;
    case Rule::unquoted_value:
      // An unquoted value has no quotes to strip: both tokens are the same, and quote_char is left
      // as it was.
      attr.inner_value = token;
      break;
    default:
      // Any other rule is reported with its name and byte range; the value token made above stays
      // in the attribute.
      return parse_failure(pair_error(
          ctx,
          "Expected double_quoted_value, single_quoted_value, or unquoted_value, got " +
              std::string(grammar::fmt_rule(value.rule())) + " at " + std::to_string(value.start()) +
              ".." + std::to_string(value.end()),
          value));
  }
  return {};
}

// Without `with_reads` only the failures and comments of the analysis count
// (see loop_reads_elsewhere).
ParseStatus set_expression(HtmlAttr& attr, const ParserContext& ctx, bool with_reads = true) {
  // On failure the analysis error is returned, and the attribute's reads and comments are left
  // untouched.
  auto facts = analyze_expression(*attr.inner_value, std::nullopt, ctx, with_reads);
  if (!facts) return parse_failure(std::move(facts).error());
  attr.used_variables = std::move(facts->used_variables);
  attr.comments = std::move(facts->comments);
  return {};
}

ParseStatus set_meta_kind(HtmlAttr& attr, const ParserContext& ctx) {
  const std::string_view key = attr.key.content();
  // The kind is set before the checks, so a refused metadata attribute still reads as Meta.
  attr.kind = HtmlAttrKind::Meta;
  if (key == "#d-key") {
    // A missing value and one that is only Unicode white space, such as #d-key=" ", are refused
    // alike.
    if (!attr.inner_value || trim_unicode_whitespace(attr.inner_value->content()).empty()) {
      return parse_failure(token_error(
          ctx,
          "'#d-key' must have an expression value whose result is the node's key, e.g. "
          "#d-key=\"item.id\".",
          attr.token));
    }
    return set_expression(attr, ctx);
  }
  if (key == "#d-ignore") {
    // Any value, even an empty quoted one, is refused: the check is on the value token's presence,
    // not on its content.
    if (attr.value) {
      return parse_failure(token_error(ctx,
                                       "'#d-ignore' takes no value. Write the bare marker "
                                       "('#d-ignore') to opt the element subtree or component "
                                       "range out of morphing.",
                                       attr.token));
    }
    return {};
  }
  // This error points at the key, while the value errors above point at the whole attribute.
  return parse_failure(token_error(ctx,
                                   "Unknown '#d-*' attribute '" + std::string(key) +
                                       "'. The '#d-*' channel is reserved for framework "
                                       "metadata about the node, and has exactly two members: "
                                       "'#d-key' and '#d-ignore'.",
                                   attr.key));
}

// An attribute that defines nothing is not recorded: its readers treat a
// missing entry as an empty one, and a template whose table stays empty
// skips the search for every tag.
void record_attribute_definitions(const ParserContext& ctx, std::size_t start, std::size_t end,
                                  syntax_tree::List<Token> variables) {
  // Erasing, rather than skipping, means no earlier entry for the same byte range survives an
  // attribute that now defines nothing.
  if (variables.empty()) {
    ctx.attribute_definitions->erase({start, end});
    return;
  }
  (*ctx.attribute_definitions)[{start, end}] = std::move(variables);
}

// A "d-" attribute with a value: a template or an expression.
ParseStatus set_directive_kind(HtmlAttr& attr, std::string_view tag_name,
                               syntax_tree::List<syntax_tree::StaticNamedSlot>& slots,
                               const ParserContext& ctx) {
  const Token& inner = *attr.inner_value;
  // Both a fragment and markup start with "<" after white space: a value
  // whose first byte is neither (nearly every expression) is not parsed
  // for either.
  const auto first = inner.content().empty() ? 0 : static_cast<unsigned char>(inner.content()[0]);
  // Plain means the first byte is printable ASCII other than '<'; e.g. item.id skips both parses.
  // A value starting with white space, '<' or a non-ASCII byte is checked, since both checks trim
  // Unicode white space first. An empty value counts as plain.
  const bool plain_start = inner.content().empty() || (first > ' ' && first < 0x80 && first != '<');
  std::optional<FragmentRange> fragment =
      plain_start ? std::nullopt : parse_fragment_value(inner.content());
  // A value that starts with '<' but is neither a fragment nor markup still ends up an Expression.
  if (!fragment && (plain_start || !is_markup_value(inner.content()))) {
    attr.kind = HtmlAttrKind::Expression;
    // A loop clause's reads replace the expression's (bind_structural_attributes):
    // copying them first would only make a list to throw away.
    return set_expression(attr, ctx, !binds_loop_attribute(tag_name, attr));
  }
  const std::string_view key = attr.key.content();
  // Conditions and loop clauses are checked only once the value is known to be a template; an
  // expression value has already gone to set_expression above.
  if (key == "d-if" || key == "d-elif") {
    return parse_failure(token_error(
        ctx, "'" + std::string(key) + "' condition must be an expression; template values are not allowed.",
        attr.token));
  }
  if (key == "d-for") {
    return parse_failure(token_error(ctx,
                                     "'d-for' must contain a for-loop clause expression; "
                                     "template values are not allowed.",
                                     attr.token));
  }
  // For a fragment, the slice keeps only the text between "<>" and "</>", with its end given from
  // the end; e.g. inner " <>x</> " (8 bytes) yields the range 3..4, end_from_end 4 - 8 = -4, and
  // the source x.
  Token source = fragment ? slice_token(inner, static_cast<std::ptrdiff_t>(fragment->start),
                                        static_cast<std::ptrdiff_t>(fragment->end) -
                                            static_cast<std::ptrdiff_t>(inner.content().size()))
                          : inner;
  auto nested = parse_attribute_template(source, ctx);
  if (!nested) return parse_failure(std::move(nested).error());
  // The nested parse must come first: its elements are what collect_defined_variables reads, and
  // it looks up their own template attributes in the same table.
  record_attribute_definitions(ctx, attr.token.start_index(), attr.token.end_index(),
                               collect_defined_variables(nested->elements, ctx));
  attr.kind = HtmlAttrKind::Template;
  // Built through the iterators, the list holds copies of the tokens, so it stays valid after the
  // local nested template is destroyed when this function returns.
  attr.used_variables = syntax_tree::List<Token>(nested->used_variables.begin(), nested->used_variables.end());
  attr.comments = std::move(nested->comments);
  // The nested template's slots are moved onto the end of the tag's list, after those of earlier
  // attributes.
  slots.insert(slots.end(), std::make_move_iterator(nested->slots.begin()),
               std::make_move_iterator(nested->slots.end()));
  return {};
}

// Builds into `attr`, a fresh record already in its place in the tag.
ParseStatus build_one(const RuleSpan& pair, std::string_view tag_name, HtmlAttr& attr,
                      syntax_tree::List<syntax_tree::StaticNamedSlot>& slots, const ParserContext& ctx) {
  if (auto ok = expect_rule(pair, Rule::html_attribute, ctx); !ok) return ok;
  // The whole pair becomes the attribute token first, because the key below may reuse its
  // position.
  make_pair_token(attr.token, pair, ctx);
  auto children = pair.children();
  auto it = children.begin();
  if (it == children.end()) {
    return parse_failure(
        token_error(ctx, "html_attribute should contain html_attribute_name", attr.token));
  }
  if (auto ok = expect_one_of_rules(*it, {Rule::html_attribute_name, Rule::html_meta_attribute_name},
                                    ctx);
      !ok) {
    return parse_failure(std::move(ok).error());
  }
  const RuleSpan name = *it;
  const bool meta = name.rule() == Rule::html_meta_attribute_name;
  // The name starts the attribute, at the position just found for it.
  if (name.start() == pair.start()) {
    attr.key.set(name.text(), attr.token.start_index(),
                 attr.token.start_index() + (name.end() - name.start()), attr.token.line_col());
  } else {
    make_pair_token(attr.key, name, ctx);
  }
  // A second child, when present, is the value; an attribute without one leaves value and
  // inner_value empty.
  if (++it != children.end()) {
    if (auto ok = fill_value(*it, attr, ctx); !ok) return parse_failure(std::move(ok).error());
  }

  const std::string_view key = attr.key.content();
  // This is checked before the kind is chosen, so these markers are refused with a value whatever
  // else their key would imply.
  if (attr.value && (key == "d-else" || key == "d-empty")) {
    return parse_failure(token_error(
        ctx, "'" + std::string(key) + "' takes no value. Write it as a bare control-flow marker.", attr.token));
  }
  if (meta) return set_meta_kind(attr, ctx);
  // A key without the "d-" prefix is kept verbatim: its value, if any, is not analysed.
  if (!starts_with_directive_prefix(key)) {
    attr.kind = HtmlAttrKind::Static;
    return {};
  }
  // A bare "d-" attribute, such as d-else, is an Expression with no value and no reads.
  if (!attr.inner_value) {
    attr.kind = HtmlAttrKind::Expression;
    return {};
  }
  return set_directive_kind(attr, tag_name, slots, ctx);
}

}  // namespace

ParseStatus build_attributes(std::span<const RuleSpan> pairs, std::string_view tag_name,
                             syntax_tree::List<HtmlAttr>& attrs,
                             syntax_tree::List<syntax_tree::StaticNamedSlot>& slots,
                             const ParserContext& ctx) {
  // attrs starts empty, so one slot per pair is enough; spacing pairs only leave some of it
  // unused.
  attrs.reserve(pairs.size());
  for (const RuleSpan& pair : pairs) {
    if (pair.rule() == Rule::spacing || pair.rule() == Rule::spacing_with_whitespace) continue;
    // emplace_back makes the record in place before it is built; on a failure, that partly built
    // record stays in attrs and the later pairs are not built.
    if (auto ok = build_one(pair, tag_name, attrs.emplace_back(), slots, ctx); !ok) return ok;
  }
  return {};
}

syntax_tree::Token slice_token(const Token& token, std::ptrdiff_t start,
                               std::ptrdiff_t end_from_end) {
  const std::string_view text = token.content();
  const auto size = static_cast<std::ptrdiff_t>(text.size());
  // end_from_end counts back from the end: 0 keeps the tail, and -1 drops the last byte.
  const std::ptrdiff_t end = size + end_from_end;
  if (start < 0 || end < start || end > size ||
      !is_char_boundary(text, static_cast<std::size_t>(start)) ||
      !is_char_boundary(text, static_cast<std::size_t>(end))) {
    // A reversed or out-of-range cut, or one that splits a multi-byte character, gives back the
    // whole token instead of failing.
    return token;
  }
  auto [line, column] = token.line_col();
  for (std::size_t i = 0; i < static_cast<std::size_t>(start);) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
    std::size_t length = grammar::char_length_at(text, i);
    // A zero length would stall the loop, so the walk always moves at least one byte.
    i += length > 0 ? length : 1;
  }
  return Token{text.substr(start, end - start), token.start_index() + static_cast<std::size_t>(start),
               token.start_index() + static_cast<std::size_t>(end), {line, column}};
}

std::optional<FragmentRange> parse_fragment_value(std::string_view value) {
  std::size_t lead = 0;
  std::string_view trimmed = trim_unicode_whitespace(value, &lead);
  // Five bytes is the least that holds both markers, "<></>", which yields an empty range; lead is
  // the length of the trimmed leading white space, so the range is in bytes of the untrimmed
  // value.
  if (trimmed.size() < 5 || !trimmed.starts_with("<>") || !trimmed.ends_with("</>")) {
    return std::nullopt;
  }
  return FragmentRange{lead + 2, lead + trimmed.size() - 3};
}

bool is_markup_value(std::string_view value) {
  std::string_view trimmed = trim_unicode_whitespace(value);
  // A cheap check before the full grammar parse: markup must start with '<' and an ASCII letter,
  // so "<>", "< a" and "<1" are rejected at once.
  if (trimmed.size() < 2 || trimmed[0] != '<' || !is_ascii_letter(trimmed[1])) return false;
  auto tree = grammar::TemplateGrammar::parse(Rule::template_, trimmed);
  if (!tree || tree->empty()) return false;
  std::optional<RuleSpan> last;
  // Only the last template element decides, so earlier elements may be of any kind.
  for (RuleSpan child : tree->root().children()) {
    if (child.rule() == Rule::template_element) last = child;
  }
  if (!last || last->children().empty()) return false;
  RuleSpan element = *last->children().begin();
  switch (element.rule()) {
    case Rule::html_raw:
    case Rule::html_text_container:
      return true;
    case Rule::html_tag: {
      if (element.children().empty()) return false;
      RuleSpan tag = *element.children().begin();
      // End tags and self-closing tags count as markup outright.
      if (tag.rule() == Rule::html_end_tag || tag.rule() == Rule::html_self_closing_tag) {
        return true;
      }
      if (tag.rule() != Rule::html_start_tag) return false;
      for (RuleSpan child : tag.children()) {
        // A start tag counts only through its first tag name and only when that is a void element,
        // e.g. "<br>"; a lone "<div>" is not markup.
        if (child.rule() == Rule::html_tag_name) return is_html_void_element(child.text());
      }
      return false;
    }
    default:
      return false;
  }
}

ParseResult<syntax_tree::Template> parse_attribute_template(const Token& value,
                                                            const ParserContext& ctx) {
  // The nested template is built from the value's text alone, with ctx.nested_at given the value's
  // token.
  return build_template(value.content(), ctx.nested_at(value));
}

syntax_tree::List<Token> collect_defined_variables(
    const syntax_tree::List<syntax_tree::TemplateElement>& elements, const ParserContext& ctx) {
  syntax_tree::List<Token> defined;
  for (const syntax_tree::TemplateElement& element : elements) {
    // Elements that are not nodes define nothing and are skipped.
    const auto* node = element.node();
    if (!node) continue;
    const syntax_tree::Template* body = nullptr;
    const syntax_tree::List<Token>* introduced = nullptr;
    // Every node variant carries introduced_variables; only the variants that have a body member
    // set body, which the requires clause checks at compile time.
    std::visit(
        [&](const auto& variant) {
          introduced = &variant.introduced_variables;
          if constexpr (requires { variant.body; }) body = &variant.body;
        },
        node->variant);
    defined.insert(defined.end(), introduced->begin(), introduced->end());
    for (const HtmlAttr& attr : node->start_tag().attrs) {
      if (attr.kind != HtmlAttrKind::Template) continue;  // only those record definitions
      // Looked up by the attribute token's byte range, the same key that
      // record_attribute_definitions stored; a missing entry means no definitions.
      auto found = ctx.attribute_definitions->find({attr.token.start_index(), attr.token.end_index()});
      if (found != ctx.attribute_definitions->end()) {
        defined.insert(defined.end(), found->second.begin(), found->second.end());
      }
    }
    if (body) {
      // The body is walked recursively and its variables come last; duplicates across levels are
      // kept, not merged.
      syntax_tree::List<Token> inner = collect_defined_variables(body->elements, ctx);
      defined.insert(defined.end(), std::make_move_iterator(inner.begin()),
                     std::make_move_iterator(inner.end()));
    }
  }
  return defined;
}

}  // namespace dravo::template_parser
