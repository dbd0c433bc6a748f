// The rules of the template grammar.
//
// Each rule has a fixed number (its position in the list below, 0 to 74); the
// number orders rules in error lists, and the name, as written here, is the
// rule's text form in every message.

#ifndef DRAVO_GRAMMAR_RULE_H_
#define DRAVO_GRAMMAR_RULE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dravo::grammar {

// X(enumerator, name, kind). Kinds: N normal, A atomic, C compound-atomic,
// S silent. `template` is a C++ keyword, hence the enumerator `template_`.
#define DRAVO_GRAMMAR_RULES(X)                                   \
  X(EOI, "EOI", N)                                               \
  X(template_, "template", C)                                    \
  X(template_element, "template_element", N)                     \
  X(html_comment, "html_comment", N)                             \
  X(html_comment_content, "html_comment_content", A)             \
  X(html_directive, "html_directive", A)                         \
  X(directive_content, "directive_content", A)                   \
  X(html_processing_instruction, "html_processing_instruction", A) \
  X(processing_instruction_content, "processing_instruction_content", A) \
  X(html_raw, "html_raw", N)                                     \
  X(html_raw_start_tag, "html_raw_start_tag", N)                 \
  X(html_raw_end_tag, "html_raw_end_tag", N)                     \
  X(html_raw_content, "html_raw_content", A)                     \
  X(html_raw_tag_name, "html_raw_tag_name", A)                   \
  X(html_text_container, "html_text_container", N)               \
  X(html_script, "html_script", N)                               \
  X(html_script_start_tag, "html_script_start_tag", N)           \
  X(html_script_end_tag, "html_script_end_tag", N)               \
  X(html_script_content, "html_script_content", N)               \
  X(html_script_text, "html_script_text", A)                     \
  X(html_script_tag_name, "html_script_tag_name", A)             \
  X(html_style, "html_style", N)                                 \
  X(html_style_start_tag, "html_style_start_tag", N)             \
  X(html_style_end_tag, "html_style_end_tag", N)                 \
  X(html_style_content, "html_style_content", N)                 \
  X(html_style_text, "html_style_text", A)                       \
  X(html_style_tag_name, "html_style_tag_name", A)               \
  X(html_textarea, "html_textarea", N)                           \
  X(html_textarea_start_tag, "html_textarea_start_tag", N)       \
  X(html_textarea_end_tag, "html_textarea_end_tag", N)           \
  X(html_textarea_content, "html_textarea_content", N)           \
  X(html_textarea_text, "html_textarea_text", A)                 \
  X(html_textarea_tag_name, "html_textarea_tag_name", A)         \
  X(html_title, "html_title", N)                                 \
  X(html_title_start_tag, "html_title_start_tag", N)             \
  X(html_title_end_tag, "html_title_end_tag", N)                 \
  X(html_title_content, "html_title_content", N)                 \
  X(html_title_text, "html_title_text", A)                       \
  X(html_title_tag_name, "html_title_tag_name", A)               \
  X(html_tag, "html_tag", N)                                     \
  X(html_start_tag, "html_start_tag", C)                         \
  X(html_end_tag, "html_end_tag", C)                             \
  X(html_self_closing_tag, "html_self_closing_tag", C)           \
  X(html_tag_name, "html_tag_name", A)                           \
  X(html_attribute, "html_attribute", N)                         \
  X(html_meta_attribute_name, "html_meta_attribute_name", A)     \
  X(html_attribute_name, "html_attribute_name", A)               \
  X(html_attribute_value, "html_attribute_value", N)             \
  X(double_quoted_value, "double_quoted_value", A)               \
  X(single_quoted_value, "single_quoted_value", A)               \
  X(unquoted_value, "unquoted_value", A)                         \
  X(template_expression, "template_expression", C)               \
  X(template_comment, "template_comment", A)                     \
  X(template_comment_content, "template_comment_content", A)     \
  X(text, "text", A)                                             \
  X(python_expr, "python_expr", C)                               \
  X(python_comment, "python_comment", A)                         \
  X(python_str_triple_double, "python_str_triple_double", A)     \
  X(python_str_triple_single, "python_str_triple_single", A)     \
  X(python_str_double, "python_str_double", A)                   \
  X(python_str_single, "python_str_single", A)                   \
  X(python_esc, "python_esc", S)                                 \
  X(python_nested_curly, "python_nested_curly", S)               \
  X(python_other_char, "python_other_char", N)                   \
  X(fill_data_pattern, "fill_data_pattern", C)                   \
  X(fill_data_destructure, "fill_data_destructure", N)           \
  X(fill_data_item, "fill_data_item", N)                         \
  X(fill_data_rest, "fill_data_rest", N)                         \
  X(fill_data_field, "fill_data_field", N)                       \
  X(fill_data_identifier, "fill_data_identifier", A)             \
  X(fill_data_ws, "fill_data_ws", S)                             \
  X(fill_data_ws_required, "fill_data_ws_required", S)           \
  X(spacing, "spacing", C)                                       \
  X(spacing_with_whitespace, "spacing_with_whitespace", C)       \
  X(WHITESPACE, "WHITESPACE", S)

// Values are positions in the list above, from EOI at 0 to WHITESPACE last, and fit in one byte.
// They index kNames in rule.cc, kKinds below and the reference parser's rule table. Reordering the
// list therefore renumbers rules and changes their order in error lists.
enum class Rule : std::uint8_t {
#define DRAVO_GRAMMAR_RULE_ENUM(id, name, kind) id,
  DRAVO_GRAMMAR_RULES(DRAVO_GRAMMAR_RULE_ENUM)
#undef DRAVO_GRAMMAR_RULE_ENUM
};

// Must equal the list's length. rule.cc checks that WHITESPACE is last and numbered one below
// this, and the tables sized by it reject extra initializers but would fill missing entries with
// default values. Adding a rule before WHITESPACE means raising this by one.
inline constexpr std::size_t kRuleCount = 75;

// How a rule treats atomicity, spans and implicit whitespace.
enum class RuleKind : std::uint8_t { kNormal, kAtomic, kCompoundAtomic, kSilent };

// The rule's name, e.g. "html_tag_name"; "template" for Rule::template_.
std::string_view fmt_rule(Rule rule);

namespace rule_internal {
// One-letter aliases so the kind column of the list can be written as N, A, C or S; the table
// below expands that column into these names.
inline constexpr RuleKind N = RuleKind::kNormal;
inline constexpr RuleKind A = RuleKind::kAtomic;
inline constexpr RuleKind C = RuleKind::kCompoundAtomic;
inline constexpr RuleKind S = RuleKind::kSilent;
// Indexed by rule number. In the reference parser, A rules skip no whitespace and record no inner
// spans or errors. C rules skip no whitespace but keep inner spans and errors, and S rules record
// no span or error for themselves. For example, html_start_tag is C, so in "<div  a>" the spaces
// must be matched by spacing_with_whitespace, which records its own span.
inline constexpr RuleKind kKinds[kRuleCount] = {
#define DRAVO_GRAMMAR_RULE_KIND(id, name, kind) kind,
    DRAVO_GRAMMAR_RULES(DRAVO_GRAMMAR_RULE_KIND)
#undef DRAVO_GRAMMAR_RULE_KIND
};
}  // namespace rule_internal

// Out-of-range values map to kSilent, the kind that gives neither a span nor an error entry, just
// as fmt_rule maps them to "?".
constexpr RuleKind rule_kind(Rule rule) {
  auto index = static_cast<std::size_t>(rule);
  return index < kRuleCount ? rule_internal::kKinds[index] : RuleKind::kSilent;
}

}  // namespace dravo::grammar

#endif  // DRAVO_GRAMMAR_RULE_H_
