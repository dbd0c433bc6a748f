// Feeds arbitrary bytes to the template parser. The first byte picks the
// expression language; the rest is the template. Beyond "no crash, no hang",
// it checks that a failure's diagnostic range lies inside the text and that
// every element of a parsed tree lies inside it too, in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "template/parser.h"

namespace {

using namespace dravo;

void check_tree(const syntax_tree::Template& tree, std::size_t size) {
  std::size_t previous_end = 0;
  for (const syntax_tree::TemplateElement& element : tree.elements) {
    const syntax_tree::Token* token = nullptr;
    const syntax_tree::Template* body = nullptr;
    if (auto* text = std::get_if<syntax_tree::Text>(&element.variant)) token = &text->token;
    if (auto* expr = element.expr()) token = &expr->token;
    if (auto* node = element.node()) {
      token = &node->start_tag().token;
      if (auto* with_body = std::get_if<syntax_tree::Node::WithBody>(&node->variant)) {
        body = &with_body->body;
      }
    }
    if (token->start_index() < previous_end || token->end_index() > size) std::abort();
    previous_end = token->end_index();
    if (body) check_tree(*body, size);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  auto language = static_cast<template_parser::TemplateLanguage>(data[0] % 6);
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  auto tree = template_parser::parse_template(text, language, nullptr);
  if (tree) {
    check_tree(*tree, text.size());
    return 0;
  }
  syntax_tree::ParseDiagnostic d = template_parser::parse_diagnostic_from_error(tree.error());
  if (d.start_index && (*d.start_index > *d.end_index || *d.end_index > text.size())) std::abort();
  return 0;
}
