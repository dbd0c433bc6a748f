/*
 * Tests projecting Python expressions and whole document projections. python() projects a template
 * expression and expects success; the tests check that layout is ignored while meaning and comment
 * placement are kept. sample() builds a small document projection that the equality and dump tests
 * change one field at a time.
 */
#include <gtest/gtest.h>

#include "formatter/projection.h"
#include "formatter/python_projection.h"
#include "python_syntax/parser.h"

namespace dravo::formatter {
namespace {

// Returns an empty value on failure, so a failed projection shows up both as its own test failure
// and in the comparison.
PythonValue python(std::string_view text) {
  auto value = project_python_expression(text, "template expression");
  EXPECT_TRUE(value.has_value()) << text;
  return value ? std::get<PythonValue>(*value) : PythonValue{};
}

TEST(PythonProjectionTest, LayoutDoesNotMatterMeaningDoes) {
  // Line breaks, indentation, a trailing comma and redundant parentheses all project alike.
  EXPECT_EQ(python("foo(a,b)"), python("foo(\n  a,\n  b,\n)"));
  EXPECT_EQ(python("(a + b)"), python("a+b"));
  EXPECT_EQ(python("((x))"), python("x"));
  EXPECT_NE(python("a + b").syntax, python("a - b").syntax);
  // Parentheses that change precedence do change the projection.
  EXPECT_NE(python("(a + b) * c").syntax, python("a + b * c").syntax);
  EXPECT_NE(python("a").syntax, python("b").syntax);
}

TEST(PythonProjectionTest, CommentDescriptions) {
  // A description reads comment text, the token before it, whether it shares that token's line,
  // and the token after it. The text is trimmed of its "#" and surrounding spaces.
  EXPECT_EQ(python("[a,  #  note  \n b]").comments,
            (std::vector<std::string>{"note|Some(\"OP:,\")|true|Some(\"NAME:b\")"}));
  // Moved to a line of its own between the same tokens: same_line changes.
  EXPECT_EQ(python("[a,\n # note\n b]").comments,
            (std::vector<std::string>{"note|Some(\"OP:,\")|false|Some(\"NAME:b\")"}));
  // Moved past a token: a different description.
  EXPECT_NE(python("[a  # note\n, b]").comments, python("[a,  # note\n b]").comments);
  // With no token before it, the previous token reads None.
  EXPECT_EQ(python("# first\nx").comments, (std::vector<std::string>{"first|None|false|Some(\"NAME:x\")"}));
  EXPECT_EQ(python("x  # last").comments, (std::vector<std::string>{"last|Some(\"NAME:x\")|true|None"}));
  // A d-for clause wrapped as a generator expression.
  EXPECT_EQ(python("(None for item in items  # loop\n)").comments,
            (std::vector<std::string>{"loop|Some(\"NAME:items\")|true|Some(\"OP:)\")"}));
}

TEST(PythonProjectionTest, FailuresNameTheLabel) {
  // An empty text, an assignment and an incomplete expression all fail, each with the label and a
  // byte range in the message.
  for (const char* text : {"", "x = 1", "a +"}) {
    auto value = project_python_expression(text, "attribute expression");
    ASSERT_FALSE(value.has_value()) << text;
    EXPECT_EQ(value.error().kind, ProjectionError::Kind::PythonProjection);
    EXPECT_TRUE(value.error().message.starts_with("Python projection failed for attribute expression: "))
        << value.error().message;
    EXPECT_NE(value.error().message.find(" at byte range "), std::string::npos);
  }
}

// A text that closes the template parser's parentheses is left as written
// by the formatter; it projects as that text, so any change to it shows.
TEST(PythonProjectionTest, TextClosingTheParsersParenthesesProjectsAsWritten) {
  // The syntax is the text itself after a "#as written:" marker, and its comment stays in that
  // text instead of being described.
  const PythonValue value = python("a) + (b  # c\n");
  EXPECT_EQ(value.syntax, "#as written:a) + (b  # c\n");
  EXPECT_TRUE(value.comments.empty());
  // Because the text is kept as written, spacing changes make these projections differ.
  EXPECT_NE(python("a)+(b"), python("a) + (b"));
  EXPECT_NE(python("f)(x"), python("f(x)"));
  // A text that closes parentheses but is still no valid expression fails.
  auto failed = project_python_expression("a)+", "template expression");
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().kind, ProjectionError::Kind::PythonProjection);
}

TEST(PythonProjectionTest, DescribeNeedsAnExactCommentRange) {
  const std::string text = "a  # c";
  auto parsed = python_syntax::parse_expression(text);
  ASSERT_TRUE(parsed.has_value());
  // The range must cover exactly "# c", bytes 3..6. One byte short (3..5) or a range off the
  // comment (0..1) gives no description.
  EXPECT_EQ(describe_python_comment(text, parsed->tokens, {3, 6}), "c|Some(\"NAME:a\")|true|None");
  EXPECT_EQ(describe_python_comment(text, parsed->tokens, {3, 5}), std::nullopt);
  EXPECT_EQ(describe_python_comment(text, parsed->tokens, {0, 1}), std::nullopt);
}

// A document with one link node, a template comment item, a structural pair of gaps and one
// comment entry, changed field by field below.
DocumentProjection sample() {
  AttrProjection href{"href", syntax_tree::HtmlAttrKind::Static, U'"', ExactValue{"/a\tb"}};
  AttrProjection key{"#d-key", syntax_tree::HtmlAttrKind::Meta, std::nullopt, PythonValue{"x", {}}};
  StartTagProjection start{"a", {href, key}, {AttrItem{"href"}, CommentItem{"{# c #}"}, AttrItem{"#d-key"}}, false};
  NodeProjection node{start, EndTagProjection{"a", "</a>", {}},
                      Box<BodyProjection>(BodyProjection{{TextItem{"hi"}}, {ExactText{""}, ExactText{""}}})};
  DocumentProjection d;
  d.body.items = {NodeItem{node}, TemplateCommentItem{"{# t #}"}};
  d.body.gaps = {ExactText{""}, StructuralGap{}, StructuralGap{}};
  d.comments = {{CommentKind::Template, "{# c #}"}};
  return d;
}

TEST(ProjectionTest, EqualityIsStructural) {
  EXPECT_EQ(sample(), sample());
  DocumentProjection changed = sample();
  std::get<NodeItem>(changed.body.items[0]).node.start_tag.attrs[0].quote_char = U'\'';
  EXPECT_NE(changed, sample());
  DocumentProjection gap = sample();
  gap.body.gaps[1] = ExactText{""};
  EXPECT_NE(gap, sample());  // Exact("") is not Structural
  DocumentProjection self_closing = sample();
  std::get<NodeItem>(self_closing.body.items[0]).node.end_tag.reset();
  std::get<NodeItem>(self_closing.body.items[0]).node.body.reset();
  EXPECT_NE(self_closing, sample());
  // Comments order by kind first, Template before Html, then by text.
  EXPECT_TRUE((CommentProjection{CommentKind::Template, "b"}) < (CommentProjection{CommentKind::Html, "a"}));
  EXPECT_TRUE((CommentProjection{CommentKind::Html, "a"}) < (CommentProjection{CommentKind::Html, "ab"}));
}

TEST(ProjectionTest, OneLineDump) {
  EXPECT_EQ(dump_attr_value_one_line(PythonValue{"a + b", {}}), "Python { syntax: \"a + b\", comments: [] }");
  EXPECT_EQ(dump_attr_value_one_line(ExactValue{"q\"\\\n\x01"}), "Exact(\"q\\\"\\\\\\n\\u{1}\")");
  EXPECT_EQ(dump_attr_value_one_line(NoValue{}), "None");
  EXPECT_EQ(dump_attr_value_one_line(FillDataValue{std::nullopt, {{"a", "b"}}, "r"}),
            "FillData { whole: None, fields: [(\"a\", \"b\")], rest: Some(\"r\") }");
}

TEST(ProjectionTest, MultiLineDump) {
  const std::string dump = dump_document_projection(sample());
  // The multi-line dump indents each nesting level by four spaces.
  EXPECT_TRUE(dump.starts_with("DocumentProjection {\n    body: BodyProjection {\n        items: [\n"
                               "            Node(\n                NodeProjection {\n"))
      << dump;
  EXPECT_NE(dump.find("quote_char: Some(\n"), std::string::npos);
  EXPECT_NE(dump.find("'\"',"), std::string::npos);
  EXPECT_NE(dump.find("\"/a\\tb\""), std::string::npos);
  EXPECT_NE(dump.find("            Structural,\n"), std::string::npos);
  EXPECT_NE(dump.find("kind: Template,"), std::string::npos);
  EXPECT_TRUE(dump.ends_with("    ],\n}")) << dump;
  const ProjectionError changed = ProjectionError::changed("A", "B");
  // A changed projection reports the before and after dumps on lines of their own.
  EXPECT_EQ(changed.message, "formatter contract projection changed\nbefore: A\nafter: B");
}

}  // namespace
}  // namespace dravo::formatter
