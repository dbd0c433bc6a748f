// Feeds arbitrary templates to the parser with a fixed set of caller tag
// rules, so that the tag checks meet attribute groups, allowed and required
// slots and slot-data fields. Beyond "no crash, no hang", a failure's range
// must lie inside the text, and a parsed tree must obey the rules that the
// checks promise: no fill outside a component, no duplicate attribute other
// than "d-bind" on an element.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "template/parser.h"

namespace {

using namespace dravo;
using syntax_tree::Node;
using syntax_tree::TagRules;

std::shared_ptr<const template_parser::TagRulesMap> caller_rules() {
  auto rules = std::make_shared<template_parser::TagRulesMap>();
  TagRules& card = (*rules)["d-card"];
  card.allowed_attrs = std::vector<syntax_tree::AliasGroup>{{"title", "d-title"}, {"size"}};
  card.required_attrs = {{"title", "d-title"}};
  card.allowed_slots = std::vector<std::string>{"a", "b", "default"};
  card.required_slots = {"a"};
  card.slot_data_fields = {{"a", {"item", "index"}}, {"b", {}}};
  (*rules)["d-box"].allowed_slots = std::vector<std::string>{};
  (*rules)["div"].required_attrs = {{}};
  (*rules)["span"].allowed_attrs = std::vector<syntax_tree::AliasGroup>{};
  return rules;
}

void check_tree(const syntax_tree::Template& tree, bool in_component) {
  for (const syntax_tree::TemplateElement& element : tree.elements) {
    const Node* node = element.node();
    if (node == nullptr) continue;
    std::string_view name = node->start_tag().name.content();
    if (name == "d-fill" && !in_component) std::abort();
    std::set<std::string_view> keys;
    for (const auto& attr : node->start_tag().attrs) {
      if (attr.key.content() != "d-bind" && !keys.insert(attr.key.content()).second) std::abort();
    }
    const auto* with_body = std::get_if<Node::WithBody>(&node->variant);
    if (with_body == nullptr) continue;
    bool control_flow = name == "d-if" || name == "d-elif" || name == "d-else" ||
                        name == "d-for" || name == "d-empty";
    bool component = name.starts_with("d-") && name != "d-slot" && name != "d-fill" &&
                     name != "d-raw" && !control_flow;
    check_tree(with_body->body, component || (control_flow && in_component));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto rules = caller_rules();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto tree = template_parser::parse_template(text, template_parser::TemplateLanguage::kAbsent,
                                              rules);
  if (tree) {
    check_tree(*tree, false);
    return 0;
  }
  syntax_tree::ParseDiagnostic d = template_parser::parse_diagnostic_from_error(tree.error());
  if (d.start_index && (*d.start_index > *d.end_index || *d.end_index > text.size())) std::abort();
  return 0;
}
