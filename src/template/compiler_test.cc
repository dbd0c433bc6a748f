/*
 * Tests the compiler on syntax trees built by hand rather than parsed. Helpers make tokens, text,
 * expression attributes and elements at chosen byte offsets. Each test compiles a tree with
 * compile_template_nodes or compile_python_source, then checks the rendered value list, the error
 * for nesting that is too deep, or that both routes produce the same source.
 */
#include "template/compiler.h"

#include <gtest/gtest.h>

#include "syntax_tree/test_text.h"
#include "template/compiler_languages.h"

namespace dravo::template_compiler {
namespace {

using namespace syntax_tree;

Token token(std::string content, std::size_t start) {
  const std::size_t end = start + content.size();
  return Token{syntax_tree::test_text(content), start, end, {1, start + 1}};
}

TemplateElement text(std::string content, std::size_t start) {
  return {Text{token(std::move(content), start)}};
}

// Lays out key='value' from `start`. The opening quote sits after the key and "=", and the inner
// value one byte later: "d-if" at 3 puts "=" at 7, the quote at 8 and "a" at 9.
HtmlAttr expression_attr(std::string key, std::string value, std::size_t start,
                         syntax_tree::List<Token> used) {
  HtmlAttr attr;
  attr.token = token(key + "='" + value + "'", start);
  attr.key = token(key, start);
  attr.value = token("'" + value + "'", start + key.size() + 1);
  attr.inner_value = token(value, start + key.size() + 2);
  attr.quote_char = U'\'';
  attr.kind = HtmlAttrKind::Expression;
  attr.used_variables = std::move(used);
  return attr;
}

Node element(std::string name, std::size_t start, std::size_t start_tag_end,
             syntax_tree::List<HtmlAttr> attrs, Template body, std::size_t end) {
  Node::WithBody node;
  node.start_tag.token = token("<" + name + ">", start);
  node.start_tag.token.set_positions(start, start_tag_end, node.start_tag.token.line_col());
  node.start_tag.name = token(name, start + 1);
  node.start_tag.attrs = std::move(attrs);
  node.end_tag.token = token("</" + name + ">", end - name.size() - 3);
  node.end_tag.name = token(name, end - name.size() - 1);
  node.body = std::move(body);
  for (const HtmlAttr& a : node.start_tag.attrs) {
    for (const Token& used : a.used_variables) node.used_variables.push_back(used);
  }
  return {std::move(node)};
}

Template tree_of(syntax_tree::List<TemplateElement> elements) {
  return Template(std::move(elements), {}, {}, {});
}

// A template holding only `node` (moved, never copied: the trees below are deep).
Template around(Node node) {
  syntax_tree::List<TemplateElement> elements;
  elements.push_back(TemplateElement{std::move(node)});
  return tree_of(std::move(elements));
}

std::string compile_to_body(Template tree) {
  CompileResult<CompiledValues> values = compile_template_nodes(std::move(tree));
  // A failure comes back as a string, so it shows up in the EXPECT_EQ diff.
  if (!values) return "error: " + values.error().message;
  return render_python_list(*values);
}

TEST(CompilerTest, ControlFlowAttributeKeepsOtherUsesOfTheSameName) {
  // <d-card d-if='a' d-x='a'>A</d-card>: only the directive's own token
  // leaves the component's names; the equal name read by d-x stays.
  Token in_directive = token("a", 9);
  Token in_other = token("a", 17);
  syntax_tree::List<HtmlAttr> attrs{expression_attr("d-if", "a", 3, {in_directive}),
                              expression_attr("d-x", "a", 12, {in_other})};
  Template tree =
      around(element("d-card", 0, 20, std::move(attrs), tree_of({text("A", 20)}), 30));
  // The condition's "a" is listed by the IfNode, and the "a" read by d-x stays in the
  // ComponentNode's own names.
  EXPECT_EQ(compile_to_body(std::move(tree)),
            R"([IfNode(source, (((0, 30,), (ExprHtmlAttr(source, (3, 11,), """cond""", """a""", )"
            R"(("a",)),), [ComponentNode(source, (0, 30,), (ExprHtmlAttr(source, (12, 19,), )"
            R"("""d-x""", """a""", ("a",)),), ["""A""",], ("a",), """card""", False),], (),),), )"
            R"(("a",)),])");
}

TEST(CompilerTest, ChainsAcrossBlankTextOnly) {
  // <d-for each='x'></d-for>" "<d-empty></d-empty>" " : one ForNode, then " ".
  syntax_tree::List<TemplateElement> elements;
  elements.push_back({element("d-for", 0, 16, {expression_attr("each", "x", 7, {})}, {}, 24)});
  elements.push_back(text(" ", 24));
  elements.push_back({element("d-empty", 25, 34, {}, {}, 44)});
  elements.push_back(text(" ", 44));
  // The blank text between d-for and d-empty is dropped and both join one ForNode; the trailing "
  // " follows nothing it could chain to, so it stays as text.
  EXPECT_EQ(compile_to_body(tree_of(std::move(elements))),
            R"([ForNode(source, (((0, 24,), (ExprHtmlAttr(source, (7, 15,), """each""", """x""", )"
            R"(()),), [], (),), ((25, 44,), (), [], (),),), ()), """ """,])");
}

TEST(CompilerTest, DeepTreesFailWithoutExhaustingTheStack) {
  Template tree;
  // Each pass moves the tree built so far into a new element, which nests it 100000 levels deep
  // without copying.
  for (int i = 0; i < 100000; ++i) tree = around(element("b", 0, 3, {}, std::move(tree), 7));
  CompileResult<CompiledValues> values = compile_template_nodes(std::move(tree));
  ASSERT_FALSE(values);
  // The compiler must stop with a Value error at the 512-level limit rather than recurse through
  // the whole tree.
  EXPECT_EQ(values.error().kind, CompileError::Kind::Value);
  EXPECT_EQ(values.error().message, "Template nesting is deeper than 512 levels");
}

TEST(CompilerTest, WrappedDirectivesCountTowardsTheDepth) {
  // An element with both directives takes three levels: two wrappers and its
  // own body. 170 such elements and the top level make 511 levels, 171 make 514.
  auto nest = [](std::size_t count) {
    Template tree;
    for (std::size_t i = 0; i < count; ++i) {
      syntax_tree::List<HtmlAttr> attrs{expression_attr("d-for", "x", 3, {}),
                                  expression_attr("d-if", "y", 12, {})};
      tree = around(element("b", 0, 20, std::move(attrs), std::move(tree), 24));
    }
    return tree;
  };
  EXPECT_TRUE(compile_template_nodes(nest(kMaxCompileDepth / 3)));
  EXPECT_FALSE(compile_template_nodes(nest(kMaxCompileDepth / 3 + 1)));
}

TEST(CompilerTest, OnePassSourceEqualsTheSourceOfTheValues) {
  syntax_tree::List<TemplateElement> elements;
  elements.push_back(text("<ul>\"a\"\n", 0));
  syntax_tree::List<HtmlAttr> attrs{expression_attr("d-for", "x in xs", 4, {token("xs", 16)})};
  elements.push_back({element("li", 4, 20, std::move(attrs), tree_of({text("x", 20)}), 26)});
  elements.push_back(text("</ul>", 26));
  const Template tree = tree_of(std::move(elements));
  // The tree is const and is compiled twice, once into values and once straight into source, so
  // both routes read the same input.
  CompileResult<CompiledValues> values = compile_template_nodes(tree);
  ASSERT_TRUE(values);
  CompileResult<std::string> source = compile_python_source(tree);
  ASSERT_TRUE(source);
  EXPECT_EQ(*source, generate_python_code(std::move(*values)));
  // An empty template still gives a function, one that returns an empty body list.
  EXPECT_EQ(compile_python_source(Template()).value(),
            "def generate_template():\n    body = []\n    return body\n");

  Template deep;
  // 600 levels exceed the limit of 512, so the one-pass route must report the same error as the
  // value route.
  for (int i = 0; i < 600; ++i) deep = around(element("b", 0, 3, {}, std::move(deep), 7));
  CompileResult<std::string> failed = compile_python_source(deep);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "Template nesting is deeper than 512 levels");
}

}  // namespace
}  // namespace dravo::template_compiler
