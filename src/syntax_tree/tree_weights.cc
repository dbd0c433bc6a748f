#include "syntax_tree/tree_weights.h"

#include <algorithm>
#include <functional>
#include <variant>

namespace dravo::syntax_tree {
namespace {

constexpr std::size_t kNoParent = static_cast<std::size_t>(-1);

const Template* body_of(const TemplateElement& element) {
  const Node* node = element.node();
  if (node == nullptr) return nullptr;
  const auto* with_body = std::get_if<Node::WithBody>(&node->variant);
  return with_body == nullptr ? nullptr : &with_body->body;
}

// What a template weighs apart from the bodies nested in it.
std::size_t own_weight(const Template& t) {
  std::size_t weight = 1 + t.elements.size();
  for (const TemplateElement& element : t.elements) {
    if (const Node* node = element.node()) weight += node->start_tag().attrs.size();
  }
  return weight;
}

}  // namespace

TreeWeights::TreeWeights(const Node& root) {
  if (const auto* with_body = std::get_if<Node::WithBody>(&root.variant)) {
    weigh_templates(with_body->body);
  }
  total_ = of(root);
}

TreeWeights::TreeWeights(const TemplateElement& root) {
  if (const Node* node = root.node()) {
    *this = TreeWeights(*node);
  } else {
    total_ = 1;
  }
}

std::size_t TreeWeights::weigh_templates(const Template& root) {
  // Every template in an order that puts each after the one holding it, so
  // that walking it backwards finishes each body before its holder.
  struct Level {
    const Template* t;
    std::size_t parent;
  };
  std::vector<Level> levels{{&root, kNoParent}};
  for (std::size_t i = 0; i < levels.size(); ++i) {
    for (const TemplateElement& element : levels[i].t->elements) {
      if (const Template* body = body_of(element)) levels.push_back({body, i});
    }
  }
  std::vector<std::size_t> weights(levels.size(), 0);
  for (std::size_t i = levels.size(); i-- > 0;) {
    weights[i] += own_weight(*levels[i].t);
    if (levels[i].parent != kNoParent) weights[levels[i].parent] += weights[i];
  }
  templates_.reserve(levels.size());
  for (std::size_t i = 0; i < levels.size(); ++i) templates_.emplace_back(levels[i].t, weights[i]);
  std::sort(templates_.begin(), templates_.end(), [](const auto& a, const auto& b) {
    return std::less<const Template*>()(a.first, b.first);
  });
  return weights[0];
}

std::size_t TreeWeights::of(const Template& body) const {
  auto found = std::lower_bound(templates_.begin(), templates_.end(), &body,
                                [](const auto& entry, const Template* t) {
                                  return std::less<const Template*>()(entry.first, t);
                                });
  if (found != templates_.end() && found->first == &body) return found->second;
  return TreeWeights(body).total();  // Not of this tree: weighed on its own.
}

std::size_t TreeWeights::of(const Node& node) const {
  const std::size_t own = 1 + node.start_tag().attrs.size();
  const auto* with_body = std::get_if<Node::WithBody>(&node.variant);
  return with_body == nullptr ? own : own + of(with_body->body);
}

std::size_t TreeWeights::of(const TemplateElement& element) const {
  const Node* node = element.node();
  return node == nullptr ? 1 : of(*node);
}

}  // namespace dravo::syntax_tree
