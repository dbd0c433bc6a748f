#include "syntax_tree/tree_weights.h"

#include <gtest/gtest.h>

#include <string>

#include "syntax_tree/test_trees.h"

namespace dravo::syntax_tree {
namespace {

// A part weighs what it weighs standing alone: the weights a whole tree
// keeps for its bodies change nothing. A copy, whose lists have no room to
// spare, weighs no more.
TEST(TreeWeights, EveryPartWeighsWhatItsCopyWeighs) {
  std::mt19937 random(47);
  for (int round = 0; round < 200; ++round) {
    const Template root = random_tree(random, 5);
    const TreeWeights weights(root);
    EXPECT_EQ(weights.total(), weights.of(root));
    each_part(root, [&](const auto& part) {
      using P = std::remove_cvref_t<decltype(part)>;
      const P copy(part);
      EXPECT_EQ(weights.of(part), TreeWeights(part).total());
      EXPECT_LE(TreeWeights(copy).total(), weights.of(part));
      EXPECT_LE(weights.of(part), weights.total());
    });
  }
}

// Text counts once, through the token that spans each record; lists count
// their blocks.
TEST(TreeWeights, WeightsAreBytesOfRecordsBlocksAndText) {
  const std::string long_text(10000, 'x');
  const Token token{test_text(long_text), 0, long_text.size(), {1, 1}};
  EXPECT_EQ(TreeWeights(token).total(), sizeof(Token) + long_text.size());
  const Text text_record{token};
  EXPECT_EQ(TreeWeights(text_record).total(), sizeof(Text) + long_text.size());

  Expr expr{token, token, {token, token, token}, {}};
  EXPECT_EQ(TreeWeights(expr).total(),
            sizeof(Expr) + expr.used_variables.block_bytes() + long_text.size());

  Template t({TemplateElement{Text{token}}, TemplateElement{Text{tok("ab")}}}, {}, {}, {});
  EXPECT_EQ(TreeWeights(t).total(),
            sizeof(Template) + t.elements.block_bytes() + long_text.size() + 2);
  // A body weighs within its node, once.
  const TemplateElement element = node_with_body(0, Template(t));
  const Node& node = *element.node();
  const std::size_t body = TreeWeights(t).total();
  EXPECT_EQ(TreeWeights(node).total(),
            sizeof(Node) + body - sizeof(Template) + TreeWeights(node.start_tag()).total() -
                sizeof(HtmlStartTag) + 4);  // "</d>"
  EXPECT_EQ(TreeWeights(element).total(), TreeWeights(node).total() - sizeof(Node) +
                                              sizeof(TemplateElement) + sizeof(Node));
}

TEST(TreeWeights, ADeepPathIsWeighedWithoutRecursion) {
  constexpr std::size_t kDepth = 100000;
  Template t = deep_path(kDepth);
  const TreeWeights weights(t);
  const Template& first_body = std::get<Node::WithBody>(t.elements[0].node()->variant).body;
  // Each level adds the same bytes: its node, its element's block, its tags.
  const std::size_t level = weights.total() - weights.of(first_body);
  EXPECT_GT(level, sizeof(Node));
  EXPECT_EQ(weights.total(), kDepth * level + TreeWeights(Template({text()}, {}, {}, {})).total());
}

}  // namespace
}  // namespace dravo::syntax_tree
