#ifndef DRAVO_SYNTAX_TREE_TEST_TREES_H_
#define DRAVO_SYNTAX_TREE_TEST_TREES_H_

// For tests that need trees of many shapes: small records built by hand, a
// seeded random tree, and a walk over its parts.

#include <random>
#include <string_view>
#include <utility>
#include <variant>

#include "syntax_tree/template.h"
#include "syntax_tree/test_text.h"

namespace dravo::syntax_tree {

inline Token tok(std::string_view content) {
  return Token{test_text(content), 0, content.size(), {1, 1}};
}

inline HtmlStartTag start_tag(std::size_t attrs) {
  HtmlStartTag tag{tok("<d>"), tok("d"), {}, false, {}};
  for (std::size_t i = 0; i < attrs; ++i) {
    HtmlAttr attr;
    attr.token = tok("a");
    attr.key = tok("a");
    tag.attrs.push_back(std::move(attr));
  }
  return tag;
}

inline TemplateElement node_with_body(std::size_t attrs, Template body) {
  Node::WithBody node{start_tag(attrs), HtmlEndTag{tok("</d>"), tok("d"), {}}, std::move(body),
                      {}, {}, {}, false};
  return TemplateElement{Node{std::move(node)}};
}

inline TemplateElement text() { return TemplateElement{Text{tok("t")}}; }

// A random tree of up to `depth` levels.
inline Template random_tree(std::mt19937& random, int depth) {
  Template t;
  const int elements = static_cast<int>(random() % 4);
  for (int i = 0; i < elements; ++i) {
    if (depth > 0 && random() % 2 == 0) {
      t.elements.push_back(node_with_body(random() % 3, random_tree(random, depth - 1)));
    } else if (random() % 3 == 0) {
      Node::SelfClosing leaf{start_tag(random() % 3), {}, {}, {}, false};
      t.elements.push_back(TemplateElement{Node{std::move(leaf)}});
    } else {
      t.elements.push_back(text());
    }
  }
  return t;
}

// `depth` nodes, each the only element of the body of the one above, and a
// text at the bottom.
inline Template deep_path(std::size_t depth) {
  Template t({text()}, {}, {}, {});
  for (std::size_t i = 0; i < depth; ++i) {
    Template outer;
    outer.elements.push_back(node_with_body(0, std::move(t)));
    t = std::move(outer);
  }
  return t;
}

// Every body and node of `t`, with `visit`.
template <class Visit>
inline void each_part(const Template& t, Visit visit) {
  visit(t);
  for (const TemplateElement& element : t.elements) {
    visit(element);
    if (const Node* node = element.node()) {
      visit(*node);
      visit(node->start_tag());
      if (const auto* with_body = std::get_if<Node::WithBody>(&node->variant)) {
        each_part(with_body->body, visit);
      }
    }
  }
}

}  // namespace dravo::syntax_tree

#endif  // DRAVO_SYNTAX_TREE_TEST_TREES_H_
