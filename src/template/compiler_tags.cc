#include "template/compiler_tags.h"

#include <algorithm>
#include <array>

#include "template/compiler_text.h"

namespace dravo::template_compiler {
namespace {

constexpr std::array<std::string_view, 5> kControlFlowTags = {"d-if", "d-elif", "d-else",
                                                              "d-for", "d-empty"};

// "d-" + `suffix` with the suffix in any ASCII case.
bool is_prefixed_keyword(std::string_view name, std::string_view suffix) {
  return name.size() == 2 + suffix.size() && name.starts_with("d-") &&
         equals_ignoring_ascii_case(name.substr(2), suffix);
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool is_control_flow_tag(std::string_view name) {
  return std::find(kControlFlowTags.begin(), kControlFlowTags.end(), name) !=
         kControlFlowTags.end();
}

bool is_element_tag(std::string_view name) { return is_prefixed_keyword(name, "element"); }
bool is_component_keyword_tag(std::string_view name) {
  return is_prefixed_keyword(name, "component");
}

bool is_is_attribute(std::string_view tag, std::string_view attribute) {
  if (is_element_tag(tag)) return equals_ignoring_ascii_case(attribute, "is");
  if (is_component_keyword_tag(tag)) return attribute == "is";
  return false;
}

bool is_d_is_attribute(std::string_view tag, std::string_view attribute) {
  if (is_element_tag(tag)) return is_prefixed_keyword(attribute, "is");
  if (is_component_keyword_tag(tag)) return attribute == "d-is";
  return false;
}

bool is_valid_html_tag_name(std::string_view name) {
  if (name.empty() || !is_ascii_letter(name.front())) return false;
  return std::all_of(name.begin() + 1, name.end(), [](char c) {
    return is_ascii_letter(c) || is_ascii_digit(c) || c == '-' || c == '.' || c == '_';
  });
}

std::optional<syntax_tree::TagRules> control_flow_tag_rules(std::string_view tag) {
  if (!is_control_flow_tag(tag)) return std::nullopt;
  syntax_tree::TagRules rules;
  rules.allowed_attrs.emplace();
  if (tag == "d-if" || tag == "d-elif") rules.allowed_attrs->push_back({"cond"});
  if (tag == "d-for") rules.allowed_attrs->push_back({"each"});
  return rules;
}

}  // namespace dravo::template_compiler
