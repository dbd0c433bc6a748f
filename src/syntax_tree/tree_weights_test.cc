#include "syntax_tree/tree_weights.h"

#include <gtest/gtest.h>

#include <random>

#include "syntax_tree/test_text.h"

namespace dravo::syntax_tree {
namespace {

Token tok(std::string_view content) {
  return Token{test_text(content), 0, content.size(), {1, 1}};
}

HtmlStartTag start_tag(std::size_t attrs) {
  HtmlStartTag tag{tok("<d>"), tok("d"), {}, false, {}};
  for (std::size_t i = 0; i < attrs; ++i) {
    HtmlAttr attr;
    attr.token = tok("a");
    attr.key = tok("a");
    tag.attrs.push_back(std::move(attr));
  }
  return tag;
}

TemplateElement node_with_body(std::size_t attrs, Template body) {
  return TemplateElement{Node{Node::WithBody{start_tag(attrs), HtmlEndTag{tok("</d>"), tok("d"), {}},
                                             std::move(body), {}, {}, {}, false}}};
}

TemplateElement text() { return TemplateElement{Text{tok("t")}}; }

// The weight by its definition, recursively (the trees here are shallow).
std::size_t expected(const Template& t);
std::size_t expected(const TemplateElement& element) {
  const Node* node = element.node();
  if (node == nullptr) return 1;
  std::size_t weight = 1 + node->start_tag().attrs.size();
  if (const auto* with_body = std::get_if<Node::WithBody>(&node->variant)) {
    weight += expected(with_body->body);
  }
  return weight;
}
std::size_t expected(const Template& t) {
  std::size_t weight = 1;
  for (const TemplateElement& element : t.elements) weight += expected(element);
  return weight;
}

// A random tree of up to `depth` levels.
Template random_tree(std::mt19937& random, int depth) {
  Template t;
  const int elements = static_cast<int>(random() % 4);
  for (int i = 0; i < elements; ++i) {
    if (depth > 0 && random() % 2 == 0) {
      t.elements.push_back(node_with_body(random() % 3, random_tree(random, depth - 1)));
    } else if (random() % 3 == 0) {
      t.elements.push_back(TemplateElement{Node{Node::SelfClosing{start_tag(random() % 3), {}, {}, {}, false}}});
    } else {
      t.elements.push_back(text());
    }
  }
  return t;
}

// Every body and node of `t`, with `visit`.
template <class Visit>
void each_part(const Template& t, Visit visit) {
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

TEST(TreeWeights, EveryPartWeighsWhatItReaches) {
  std::mt19937 random(47);
  for (int round = 0; round < 200; ++round) {
    const Template root = random_tree(random, 5);
    const TreeWeights weights(root);
    EXPECT_EQ(weights.total(), expected(root));
    each_part(root, [&](const auto& part) {
      using Part = std::remove_cvref_t<decltype(part)>;
      if constexpr (std::is_same_v<Part, Template> || std::is_same_v<Part, TemplateElement>) {
        EXPECT_EQ(weights.of(part), expected(part));
      } else if constexpr (std::is_same_v<Part, Node>) {
        EXPECT_EQ(weights.of(part), expected(TemplateElement{Node(part)}));
      } else {
        EXPECT_EQ(weights.of(part), 1 + part.attrs.size());
      }
    });
  }
}

TEST(TreeWeights, ANodeRootWeighsItsBody) {
  Template body({text(), text(), node_with_body(2, Template({text()}, {}, {}, {}))}, {}, {}, {});
  const TemplateElement element = node_with_body(1, std::move(body));
  const Node& node = *element.node();
  EXPECT_EQ(TreeWeights(node).total(), expected(element));
  EXPECT_EQ(TreeWeights(element).total(), expected(element));
  EXPECT_EQ(TreeWeights(Text{tok("x")}).total(), 1u);
  EXPECT_EQ(TreeWeights(start_tag(3)).total(), 4u);
}

TEST(TreeWeights, ADeepPathIsWeighedWithoutRecursion) {
  constexpr std::size_t kDepth = 100000;
  Template t({text()}, {}, {}, {});
  for (std::size_t i = 0; i < kDepth; ++i) {
    Template outer;
    outer.elements.push_back(node_with_body(0, std::move(t)));
    t = std::move(outer);
  }
  const TreeWeights weights(t);
  // Each level: its template and its node's element; the leaf adds a text.
  EXPECT_EQ(weights.total(), 2 * kDepth + 2);
  const Template& first_body = std::get<Node::WithBody>(t.elements[0].node()->variant).body;
  EXPECT_EQ(weights.of(first_body), 2 * kDepth);
}

}  // namespace
}  // namespace dravo::syntax_tree
