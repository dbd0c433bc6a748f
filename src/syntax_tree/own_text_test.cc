/*
 * Checks that own_text moves a hand-built record onto bytes of its own. Each test builds tokens
 * over local strings, calls own_text, then overwrites or frees those strings and checks that the
 * record still reads the same contents, now at addresses inside the returned text. The cases cover
 * tokens over overlapping bytes, tokens over two separate strings plus an empty token, a nested
 * Template with a text of its own, and read lists that repeat a leaf's token.
 */
#include "syntax_tree/own_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace dravo::syntax_tree {
namespace {

Token at(const std::string& text, std::size_t start, std::size_t size) {
  return Token{std::string_view(text).substr(start, size), start, start + size, {1, start + 1}};
}

TEST(OwnText, OverlappingViewsShareOneCopy) {
  auto source = std::make_unique<std::string>("<a href='x'>");
  HtmlStartTag tag;
  tag.token = at(*source, 0, 12);
  tag.name = at(*source, 1, 1);
  HtmlAttr attr;
  attr.token = at(*source, 3, 8);
  attr.key = at(*source, 3, 4);
  attr.value = at(*source, 8, 3);
  attr.inner_value = at(*source, 9, 1);
  tag.attrs.push_back(attr);
  const HtmlStartTag before = tag;
  auto text = own_text(tag);
  EXPECT_EQ(text->source(), "<a href='x'>");  // One copy of the stretch, not one per token.
  source->assign(12, '#');                     // The old bytes change; the record does not.
  EXPECT_EQ(tag.attrs[0].inner_value->content(), "x");
  EXPECT_EQ(tag.token.content(), "<a href='x'>");
  // The key starts at byte 3 of the new text, so the attribute's tokens view the same block as the
  // tag's token and were not copied on their own.
  EXPECT_EQ(tag.attrs[0].key.content().data(), text->source().data() + 3);
  // With the old string freed, any token still viewing it would read freed memory.
  source.reset();
  EXPECT_EQ(tag.name.content(), "a");
}

TEST(OwnText, SeparateTextsAndEmptyTokens) {
  std::string first = "one";
  std::string second = "two";
  // The two tokens view different strings, and the second claims positions 5 to 8 although its
  // string holds "two".
  Comment comment{Token{first, 0, 3, {1, 1}}, Token{second, 5, 8, {1, 6}}};
  Expr expr{comment.token, comment.value, {Token{"", 4, 4, {1, 5}}}, {comment}};
  auto text = own_text(expr);
  first = second = "xxx";
  // Two strings of 3 bytes each give 6 bytes, so the empty token at 4..4 took no room of its own.
  EXPECT_EQ(text->source().size(), 6u);
  EXPECT_EQ(expr.token.content(), "one");
  EXPECT_EQ(expr.comments[0].value.content(), "two");
  EXPECT_EQ(expr.used_variables[0].content(), "");
}

TEST(OwnText, NestedTemplatesDropTheirText) {
  std::string source = "<b>x</b>";
  Template body({TemplateElement{Text{at(source, 3, 1)}}}, {}, {}, {});
  // An unrelated text on the nested body shows that own_text drops it rather than keeping or
  // copying it.
  body.text = std::make_shared<TreeText>(std::string("unrelated"));
  Node::WithBody node{{at(source, 0, 3), at(source, 1, 1), {}, false, {}},
                      {at(source, 4, 4), at(source, 6, 1), {}},
                      body, {}, {}, {}, false};
  Template root({TemplateElement{Node{node}}}, {}, {}, {});
  auto text = own_text(root);
  EXPECT_EQ(root.text, text);
  EXPECT_EQ(text->source(), source);
  const auto& kept = std::get<Node::WithBody>(root.elements[0].node()->variant);
  EXPECT_EQ(kept.body.text, nullptr);
  // The body's text token sits at byte 3 of the root's new text, the offset it had in `source`.
  EXPECT_EQ(kept.body.elements[0].text()->token.content().data(), text->source().data() + 3);
}

TEST(OwnText, RepeatedReadsReferToTheirLeaves) {
  // <b>{{ v }}</b>: the node and the body repeat the expression's read, as
  // copies (a copied tree); the root also lists a read that no leaf holds.
  std::string source = "<b>{{ v }}</b>";
  const Token v = at(source, 6, 1);
  Expr expr{at(source, 3, 7), at(source, 5, 3), {v}, {}};
  Template body({TemplateElement{expr}}, {}, UsedVariables{v}, {});
  Node::WithBody node{{at(source, 0, 3), at(source, 1, 1), {}, false, {}},
                      {at(source, 10, 4), at(source, 12, 1), {}},
                      body, UsedVariables{v}, {}, {}, false};
  // The tag name at byte 1 is a read that no leaf holds, so the root's list cannot become
  // references.
  Template root({TemplateElement{Node{node}}}, {}, UsedVariables{v, at(source, 1, 1)}, {});
  const Template before = root;
  auto text = own_text(root);
  // The value is unchanged although every token now views the new text.
  EXPECT_EQ(root, before);
  const auto& kept = std::get<Node::WithBody>(root.elements[0].node()->variant);
  const Token& leaf = kept.body.elements[0].expr()->used_variables[0];
  EXPECT_TRUE(kept.used_variables.refers_to_leaves());
  // Same address as the leaf: the node's list refers to the expression's token and does not hold a
  // copy.
  EXPECT_EQ(&kept.used_variables[0], &leaf);
  EXPECT_EQ(&kept.body.used_variables[0], &leaf);
  EXPECT_EQ(leaf.content().data(), text->source().data() + 6);
  // A list with a read that is no leaf keeps its own tokens, in the copy.
  EXPECT_FALSE(root.used_variables.refers_to_leaves());
  EXPECT_EQ(root.used_variables[1].content().data(), text->source().data() + 1);
}

}  // namespace
}  // namespace dravo::syntax_tree
