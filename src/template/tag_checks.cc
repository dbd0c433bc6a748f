#include "template/tag_checks.h"

#include <utility>

namespace dravo::template_parser {

using syntax_tree::Node;

ParseStatus check_component_structure(Node node, std::vector<syntax_tree::StaticNamedSlot> slots,
                                      std::span<const OpenTag> /*open_tags*/,
                                      syntax_tree::Template& target, const ParserContext& ctx) {
  if (auto checked = check_directive_case(node, ctx); !checked) return checked;
  if (auto checked = check_tag_rules(node, *ctx.rules, ctx); !checked) return checked;
  if (auto checked = check_meta_attributes(node, ctx); !checked) return checked;

  // Attach: the start tag's slots, then the body's; the node's comments;
  // then the node itself.
  target.slots.insert(target.slots.end(), std::make_move_iterator(slots.begin()),
                      std::make_move_iterator(slots.end()));
  const std::vector<syntax_tree::Comment>* comments = nullptr;
  if (auto* with_body = std::get_if<Node::WithBody>(&node.variant)) {
    target.slots.insert(target.slots.end(), with_body->body.slots.begin(),
                        with_body->body.slots.end());
    comments = &with_body->comments;
  } else {
    comments = &std::get<Node::SelfClosing>(node.variant).comments;
  }
  target.comments.insert(target.comments.end(), comments->begin(), comments->end());
  target.elements.push_back(syntax_tree::TemplateElement{std::move(node)});
  return {};
}

// The tag-rule checks proper are not built yet: these accept every node.
ParseStatus check_directive_case(const Node& /*node*/, const ParserContext& /*ctx*/) {
  return {};
}

ParseStatus check_tag_rules(const Node& /*node*/, const TagRulesMap& /*rules*/,
                            const ParserContext& /*ctx*/) {
  return {};
}

ParseStatus check_meta_attributes(const Node& /*node*/, const ParserContext& /*ctx*/) {
  return {};
}

}  // namespace dravo::template_parser
