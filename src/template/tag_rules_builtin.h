// The built-in tags of the template language: their rules, the control-flow
// tables, the predicates that classify tag and attribute names, and the
// lookup that picks the rules of a tag.
//
// Tag-name classes: the reserved structural tags (d-if, d-slot, ...; the
// "d-" prefix exact, the rest ASCII case-insensitive), the element tag
// "d-element", component tags (any other name with the exact prefix "d-"),
// control-flow tags (exact names) and plain elements.
//
// Built-in rules always win: a caller's rules are consulted only for names
// that have no built-in rules.
#ifndef DRAVO_TEMPLATE_TAG_RULES_BUILTIN_H_
#define DRAVO_TEMPLATE_TAG_RULES_BUILTIN_H_

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "syntax_tree/tag_rules.h"

namespace dravo::template_parser {

// The caller's tag rules, keyed by tag name as written.
using TagRulesMap = std::map<std::string, syntax_tree::TagRules, std::less<>>;

// The two control-flow groups, the if group then the for group; the first
// name of each is its leader.
inline constexpr std::array<std::string_view, 3> kIfGroup = {"d-if", "d-elif", "d-else"};
inline constexpr std::array<std::string_view, 2> kForGroup = {"d-for", "d-empty"};
inline constexpr std::array<std::span<const std::string_view>, 2> kControlFlowGroups = {
    kIfGroup, kForGroup};

// The tags that a follow-up control-flow tag ("d-elif", "d-else",
// "d-empty") must directly follow, in table order; empty for any other name.
// Exact, case-sensitive lookup.
std::span<const std::string_view> control_flow_predecessors(std::string_view tag);

// The rules of a built-in tag under its lookup key (exact), or null.
const syntax_tree::TagRules* builtin_tag_rules(std::string_view key);

// The key of a tag name in the built-in rules: "d-component" or "d-element"
// for the exact prefix "d-" followed by "component" or "element" in any ASCII
// case, otherwise the name as written.
std::string_view builtin_rules_key(std::string_view tag_name);

// The rules that govern a tag: the built-in ones under builtin_rules_key,
// else the caller's under the name lowered to ASCII lower case (caller keys
// compare exactly), else null (no rules).
const syntax_tree::TagRules* find_tag_rules(std::string_view tag_name,
                                            const TagRulesMap& caller_rules);

// False for a name that find_tag_rules finds no rules for without looking:
// every built-in key starts with "d-", so only caller rules can govern
// other names.
inline bool may_have_tag_rules(std::string_view tag_name, const TagRulesMap& caller_rules) {
  return tag_name.starts_with("d-") || !caller_rules.empty();
}

// Equal to one of the HTML void elements ignoring ASCII case.
bool is_void_element(std::string_view tag_name);
// Exact prefix "d-", the whole name one of the reserved tag names ignoring
// ASCII case: "d-Raw" is reserved, "D-if" is not.
bool is_reserved_tag_name(std::string_view tag_name);
// The reserved tag name equal to `tag_name` ignoring ASCII case, whatever
// its prefix ("d-if" for "D-IF"); empty when there is none.
std::string_view reserved_tag_name_folded(std::string_view tag_name);
// "d-" followed by "element" in any ASCII case.
bool is_element_tag(std::string_view tag_name);
// "d-" followed by "component" in any ASCII case.
bool is_component_keyword_tag(std::string_view tag_name);
// Exact prefix "d-", neither the element tag nor reserved (the bare "d-"
// included).
bool is_component_tag(std::string_view tag_name);
// Whether `text` is exactly the short constant `name`: compared byte by
// byte once the sizes agree, which the compiler unrolls, where a view
// comparison of unknown size calls memcmp. Names are compared in every check
// of every node.
template <std::size_t N>
constexpr bool is_name(std::string_view text, const char (&name)[N]) {
  if (text.size() != N - 1) return false;
  for (std::size_t i = 0; i + 1 < N; ++i) {
    if (text[i] != name[i]) return false;
  }
  return true;
}

// The number of a control-flow name in the groups' order (the if group,
// then the for group), or kControlFlowNames for any other name. Exact, and
// told apart by the size first, as the checks ask it of nearly every tag and
// attribute.
inline constexpr std::size_t kControlFlowNames = kIfGroup.size() + kForGroup.size();
constexpr std::size_t control_flow_rank(std::string_view name) {
  if (name.size() < 4 || name[0] != 'd' || name[1] != '-') return kControlFlowNames;
  switch (name.size()) {
    case 4:
      return is_name(name, "d-if") ? 0 : kControlFlowNames;
    case 5:
      return is_name(name, "d-for") ? 3 : kControlFlowNames;
    case 6:
      return is_name(name, "d-elif") ? 1 : is_name(name, "d-else") ? 2 : kControlFlowNames;
    case 7:
      return is_name(name, "d-empty") ? 4 : kControlFlowNames;
    default:
      return kControlFlowNames;
  }
}
// The name of a control-flow rank.
constexpr std::string_view control_flow_name(std::size_t rank) {
  return rank < kIfGroup.size() ? kIfGroup[rank] : kForGroup[rank - kIfGroup.size()];
}
static_assert([] {
  for (std::size_t rank = 0; rank < kControlFlowNames; ++rank) {
    if (control_flow_rank(control_flow_name(rank)) != rank) return false;
  }
  return control_flow_rank("d-iF") == kControlFlowNames &&
         control_flow_rank("d-fill") == kControlFlowNames &&
         control_flow_rank("") == kControlFlowNames;
}());

// Exactly one of "d-if", "d-elif", "d-else", "d-for", "d-empty".
constexpr bool is_control_flow_tag(std::string_view tag_name) {
  return control_flow_rank(tag_name) < kControlFlowNames;
}
static_assert(is_control_flow_tag("d-empty") && !is_control_flow_tag("D-if"));
// Exactly "d-fill", or a control-flow tag.
constexpr bool is_fill_or_control_flow_tag(std::string_view tag_name) {
  return is_name(tag_name, "d-fill") || is_control_flow_tag(tag_name);
}
// After one leading "d-" is removed: non-empty and beginning with "@" or
// "x-on:" (an event listener, such as "@click" or "d-x-on:submit").
bool is_event_listener_name(std::string_view attribute_name);
// "$d-props", "d-$d-props" or an event listener name.
bool is_client_attribute_name(std::string_view attribute_name);
// The static "is" attribute of "d-element" (any ASCII case) or of
// "d-component" (exactly "is").
bool is_is_attribute(std::string_view tag_name, std::string_view attribute_name);
// The dynamic "d-is" attribute of "d-element" (exact "d-", "is" in any
// ASCII case) or of "d-component" (exactly "d-is").
bool is_d_is_attribute(std::string_view tag_name, std::string_view attribute_name);

}  // namespace dravo::template_parser

#endif  // DRAVO_TEMPLATE_TAG_RULES_BUILTIN_H_
