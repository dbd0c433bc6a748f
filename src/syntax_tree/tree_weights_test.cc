#include "syntax_tree/tree_weights.h"

#include <gtest/gtest.h>

#include "syntax_tree/test_trees.h"

namespace dravo::syntax_tree {
namespace {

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
