/*
 * Checks the Template operations that walk the tree without recursion: deep copy, assignment,
 * equality and printing, with equality also reached through Node and TemplateElement. It also
 * checks Node::start_tag on both variants and how a UsedVariables list that refers to leaf tokens
 * reads, compares and copies. Trees come from `nested`, which wraps one text leaf in `depth`
 * levels of nodes built by `element`. Tokens view copies kept by test_text, so they outlive each
 * test.
 */
#include "syntax_tree/template.h"

#include <gtest/gtest.h>

#include "syntax_tree/test_text.h"
#include "syntax_tree/text_form.h"

namespace dravo::syntax_tree {
namespace {

Token tok(std::string content, std::size_t start) {
  const std::size_t end = start + content.size();
  return Token{test_text(content), start, end, {1, start + 1}};
}

// Every node gets the same fixed positions: the start tag at 0, the end tag at 9 with its name at
// 11, and one read "v" at 3.
Node::WithBody element(std::string name, Template body) {
  return Node::WithBody{HtmlStartTag{tok("<" + name + ">", 0), tok(name, 1), {}, false, {}},
                        HtmlEndTag{tok("</" + name + ">", 9), tok(name, 11), {}},
                        std::move(body),
                        {tok("v", 3)},
                        {},
                        {},
                        false};
}

// <d><d>...<d>leaf</d>...</d></d>, `depth` levels of nodes.
Template nested(std::size_t depth, std::string leaf = "leaf") {
  Template t({TemplateElement{Text{tok(std::move(leaf), 0)}}}, {}, {}, {});
  for (std::size_t i = 0; i < depth; ++i) {
    Template outer;
    outer.elements.push_back(TemplateElement{Node{element("d", std::move(t))}});
    // `t` was moved into the new node, so assigning `outer` here replaces a moved-from Template
    // and the loop wraps one more level each pass.
    t = std::move(outer);
  }
  return t;
}

// Requires that the first element is a node with a body; std::get throws std::bad_variant_access
// otherwise.
const Template& only_body(const Template& t) {
  return std::get<Node::WithBody>(t.elements[0].node()->variant).body;
}

TEST(Template, CopyIsDeepAndEqual) {
  const Template original = nested(3);
  Template copy = original;
  EXPECT_EQ(copy, original);
  // Change the copy at the bottom: the original keeps its own leaf.
  auto& leaf = const_cast<Template&>(only_body(only_body(only_body(copy))));
  std::get<Text>(leaf.elements[0].variant).token.set_content("other");
  // The change sits three levels down, so this inequality shows that the comparison reaches the
  // leaves.
  EXPECT_NE(copy, original);
  const Template& bottom = only_body(only_body(only_body(original)));
  EXPECT_EQ(std::get<Text>(bottom.elements[0].variant).token.content(), "leaf");
  Template assigned;
  // Copy assignment builds a deep copy and then moves it in; a self-assignment does nothing.
  assigned = original;
  EXPECT_EQ(assigned, original);
}

TEST(Template, EqualityLooksAtEveryField) {
  const Template base = nested(2);
  auto with_change = [&](auto change) {
    Template t = base;
    change(std::get<Node::WithBody>(t.elements[0].node()->variant));
    return t;
  };
  EXPECT_NE(base, with_change([](Node::WithBody& n) { n.contains_fills = true; }));
  EXPECT_NE(base, with_change([](Node::WithBody& n) { n.body.comments.push_back({}); }));
  EXPECT_NE(base, with_change([](Node::WithBody& n) { n.body.slots.push_back({}); }));
  // Moving the name token's column by one makes the trees unequal, so token positions are part of
  // equality.
  EXPECT_NE(base, with_change([](Node::WithBody& n) { 
    auto [line, column] = n.start_tag.name.line_col();
    n.start_tag.name.set_positions(n.start_tag.name.start_index(), n.start_tag.name.end_index(),
                                   {line, column + 1});
   }));
  EXPECT_NE(base, with_change([](Node::WithBody& n) { n.used_variables.clear(); }));
  // The body then holds fewer elements, which equal_one_level catches through the element counts
  // alone.
  EXPECT_NE(base, with_change([](Node::WithBody& n) { n.body.elements.clear(); }));
  EXPECT_EQ(base, with_change([](Node::WithBody&) {}));

  Template comments = base;
  comments.comments.push_back({});
  EXPECT_NE(base, comments);
  EXPECT_EQ(call_form(base), call_form(comments));  // Comments are not part of repr.

  // Different variants are never equal.
  const TemplateElement text{Text{tok("x", 0)}};
  const TemplateElement expr{Expr{tok("x", 0), tok("x", 0), {}, {}}};
  // Both elements hold the same token but different variant kinds, so they compare unequal.
  EXPECT_NE(Template({text}, {}, {}, {}), Template({expr}, {}, {}, {}));
  const HtmlStartTag tag{tok("<d/>", 0), tok("d", 1), {}, true, {}};
  const Node self_closing{Node::SelfClosing{tag, {}, {}, {}, false}};
  EXPECT_NE(Template({TemplateElement{self_closing}}, {}, {}, {}), nested(1));
}

TEST(Template, NodeAndElementEqualityReachIntoBodies) {
  const TemplateElement a{Node{element("d", nested(4))}};
  TemplateElement b = a;
  EXPECT_EQ(a, b);
  // The two trees differ only in the leaf text four levels below the node.
  b = TemplateElement{Node{element("d", nested(4, "changed"))}};
  EXPECT_NE(a, b);
}

// Copying, comparing, printing and releasing a very deep tree must neither
// recurse per level nor take quadratic time.
TEST(Template, DeepTreesNeedNoRecursion) {
  // Each level is one node holding a Template; copying, comparing, printing and destroying all
  // visit every level.
  constexpr std::size_t kDepth = 100000;
  Template deep = nested(kDepth);
  Template copy = deep;
  EXPECT_EQ(copy, deep);
  const std::string text = record_form(deep);
  EXPECT_TRUE(text.starts_with("Template { elements: [Node(WithBody { start_tag: "));
  EXPECT_TRUE(
      text.ends_with("contains_fills: false })], comments: [], used_variables: [], slots: [] }"));
  const std::string repr = call_form(deep);
  EXPECT_TRUE(repr.ends_with("contains_fills: false })], used_variables=[], slots=[])"));
  // Copying this one node deep-copies its body through all the levels below it.
  const Node node = *copy.elements[0].node();
  EXPECT_TRUE(call_form(node).starts_with("Node::WithBody(start_tag="));
  EXPECT_EQ(call_form(TemplateElement{node}), "TemplateElement::Node(" + record_form(node) + ")");
}

TEST(Node, StartTagOfBothVariants) {
  const Node with_body{element("section", Template())};
  EXPECT_EQ(with_body.start_tag().name.content(), "section");
  const HtmlStartTag tag{tok("<br>", 0), tok("br", 1), {}, false, {}};
  const Node self_closing{Node::SelfClosing{tag, {}, {}, {}, false}};
  EXPECT_EQ(self_closing.start_tag().name.content(), "br");
}

// A list that refers to leaves reads, compares and copies as the tokens
// themselves; a copy holds its own tokens, and so does a list given one.
TEST(UsedVariables, ReferencesReadAsTheTokens) {
  const List<Token> leaves = {tok("a", 0), tok("b", 2), tok("c", 4)};
  UsedVariables referring;
  // append_leaf stores a reference to each token, as the address checks below show.
  for (const Token& leaf : leaves) referring.append_leaf(leaf);
  EXPECT_EQ(referring, leaves);
  EXPECT_EQ(&referring[1], &leaves[1]);

  UsedVariables copy = referring;
  EXPECT_EQ(copy, referring);
  // The copy reads equal but holds tokens of its own.
  EXPECT_NE(&copy[1], &leaves[1]);

  UsedVariables joined;
  joined.append(referring);
  // The filter drops "b", so the list reads a, b, c, a, c, and the last two entries still refer to
  // the leaves.
  joined.append_if(referring, [](const Token& token) { return token.content() != "b"; });
  EXPECT_EQ(joined, (List<Token>{tok("a", 0), tok("b", 2), tok("c", 4), tok("a", 0),
                                        tok("c", 4)}));
  EXPECT_EQ(&joined[3], &leaves[0]);

  joined.push_back(tok("d", 6));  // Turns the references into copies first.
  EXPECT_EQ(joined.size(), 6u);
  EXPECT_NE(&joined[0], &leaves[0]);
  EXPECT_EQ(joined[0], leaves[0]);
  EXPECT_EQ(joined[5], tok("d", 6));
  // Once the list holds tokens of its own, appended tokens are copied too.
  joined.append(referring);  // Copies, after tokens of its own.
  EXPECT_EQ(joined.size(), 9u);
  EXPECT_NE(&joined[8], &leaves[2]);
  // Nine tokens against three, so the lists differ.
  EXPECT_FALSE(joined == referring);
}

}  // namespace
}  // namespace dravo::syntax_tree
