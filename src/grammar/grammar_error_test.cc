#include "grammar/grammar_error.h"

#include <gtest/gtest.h>

#include <string>

#include "grammar/rule.h"

namespace dravo::grammar {
namespace {

TEST(RuleTest, NamesAndNumbers) {
  EXPECT_EQ(fmt_rule(Rule::EOI), "EOI");
  EXPECT_EQ(fmt_rule(Rule::template_), "template");
  EXPECT_EQ(fmt_rule(Rule::WHITESPACE), "WHITESPACE");
  EXPECT_EQ(fmt_rule(Rule::html_raw_end_tag), "html_raw_end_tag");
  EXPECT_EQ(static_cast<int>(Rule::html_tag), 39);
  EXPECT_EQ(static_cast<int>(Rule::template_expression), 51);
  EXPECT_EQ(static_cast<int>(Rule::fill_data_pattern), 64);
  EXPECT_EQ(static_cast<int>(Rule::WHITESPACE), 74);
  EXPECT_EQ(rule_kind(Rule::template_), RuleKind::kCompoundAtomic);
  EXPECT_EQ(rule_kind(Rule::python_esc), RuleKind::kSilent);
}

GrammarError with_rules(std::vector<Rule> expected, std::vector<Rule> unexpected) {
  return grammar_error_with_rules(std::move(expected), std::move(unexpected), "x", 0);
}

TEST(GrammarErrorTest, Messages) {
  EXPECT_EQ(grammar_error_message(with_rules({}, {})), "unknown parsing error");
  EXPECT_EQ(grammar_error_message(with_rules({Rule::text}, {})), "expected text");
  EXPECT_EQ(grammar_error_message(with_rules({Rule::EOI, Rule::text}, {})),
            "expected EOI or text");
  EXPECT_EQ(grammar_error_message(with_rules({Rule::EOI, Rule::html_tag, Rule::text}, {})),
            "expected EOI, html_tag, or text");
  EXPECT_EQ(grammar_error_message(with_rules({}, {Rule::spacing})), "unexpected spacing");
  EXPECT_EQ(grammar_error_message(with_rules({Rule::EOI}, {Rule::spacing, Rule::text})),
            "unexpected spacing or text; expected EOI");
  EXPECT_EQ(grammar_error_message(grammar_error_at_position("custom", "x", 1)), "custom");
}

struct RenderCase {
  std::string text;
  std::size_t start;
  std::optional<std::size_t> end;  // a span error when given
  std::string message;
  std::string rendered;
};

class RenderTest : public ::testing::TestWithParam<RenderCase> {};

TEST_P(RenderTest, Renders) {
  const RenderCase& c = GetParam();
  GrammarError error = c.end ? grammar_error_at_span(c.message, c.text, c.start, *c.end)
                             : grammar_error_at_position(c.message, c.text, c.start);
  EXPECT_EQ(fmt_grammar_error(error), c.rendered);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, RenderTest,
    ::testing::Values(
        // At an LF the line breaks are shown.
        RenderCase{"ab\ncd", 2, {}, "m", " --> 1:3\n  |\n1 | ab\u240A\n  |   ^---\n  |\n  = m"},
        // Elsewhere they are removed.
        RenderCase{"ab\r\ncd", 1, {}, "m", " --> 1:2\n  |\n1 | ab\n  |  ^---\n  |\n  = m"},
        RenderCase{"ab\r\ncd", 2, {}, "m",
                   " --> 1:3\n  |\n1 | ab\u240D\u240A\n  |   ^---\n  |\n  = m"},
        RenderCase{"ab\ncd", 4, {}, "m", " --> 2:2\n  |\n2 | cd\n  |  ^---\n  |\n  = m"},
        // The end of a text that ends with an LF: the empty line after it.
        RenderCase{"ab\n", 3, {}, "m", " --> 2:1\n  |\n2 | \n  | ^---\n  |\n  = m"},
        RenderCase{"", 0, {}, "m", " --> 1:1\n  |\n1 | \n  | ^---\n  |\n  = m"},
        // Tabs before the column are kept so the mark lines up; columns count
        // characters, not bytes.
        RenderCase{"\tx\u00e9y", 4, {}, "m", " --> 1:4\n  |\n1 | \tx\u00e9y\n  | \t  ^---\n  |\n  = m"},
        // The gutter widens with the line number.
        RenderCase{"1\n2\n3\n4\n5\n6\n7\n8\n9\n10x", 20, {}, "m",
                   "  --> 10:3\n   |\n10 | 10x\n   |   ^---\n   |\n   = m"}));

INSTANTIATE_TEST_SUITE_P(
    Spans, RenderTest,
    ::testing::Values(
        RenderCase{"abcdef", 1, 4, "m", " --> 1:2\n  |\n1 | abcdef\n  |  ^-^\n  |\n  = m"},
        RenderCase{"abcdef", 1, 3, "m", " --> 1:2\n  |\n1 | abcdef\n  |  ^^\n  |\n  = m"},
        RenderCase{"abcdef", 1, 2, "m", " --> 1:2\n  |\n1 | abcdef\n  |  ^\n  |\n  = m"},
        RenderCase{"abcdef", 2, 2, "m", " --> 1:3\n  |\n1 | abcdef\n  |   ^\n  |\n  = m"},
        // An end just after an LF is shown on the LF's line, one past it; the
        // span ends with a line break, so breaks are shown. The line after the
        // LF still counts as touched and is shown under the end's line number.
        RenderCase{"ab\ncd", 0, 3, "m",
                   " --> 1:1\n  |\n1 | ab\u240A\n1 | cd\n  | ^-^\n  |\n  = m"},
        // A span that does not begin or end with a line break shows the
        // breaks of its last line and drops those of its first.
        RenderCase{"ab\r\ncd\r\nef", 1, 6, "m",
                   " --> 1:2\n  |\n1 | ab\n2 | cd\u240D\u240A\n  |  ^\n  |\n  = m"},
        // Across two lines: the last one follows with its number.
        RenderCase{"ab\ncd", 1, 4, "m", " --> 1:2\n  |\n1 | ab\n2 | cd\n  |  ^\n  |\n  = m"},
        // Lines between start and end are elided.
        RenderCase{"ab\ncd\nef\ngh", 1, 10, "m",
                   " --> 1:2\n  |\n1 | ab\n  | ...\n4 | gh\n  |  ^\n  |\n  = m"},
        // The start at the end of the text has an empty line text.
        RenderCase{"ab", 2, 2, "m", " --> 1:3\n  |\n1 | \n  | ^\n  |\n  = m"}));

TEST(GrammarErrorTest, SpanEndAfterLineFeed) {
  GrammarError error = grammar_error_at_span("m", "ab\ncd", 1, 3);
  EXPECT_EQ(error.start_position, (LineColumn{1, 2}));
  EXPECT_EQ(error.end_position, (LineColumn{1, 4}));
  ASSERT_TRUE(error.is_span());
  EXPECT_EQ(*error.end, 3u);
}

TEST(GrammarErrorTest, PositionFields) {
  GrammarError error = grammar_error_at_position("m", "ab\ncd", 2);
  EXPECT_FALSE(error.is_span());
  EXPECT_EQ(error.start, 2u);
  EXPECT_EQ(error.start_position, (LineColumn{1, 3}));
  EXPECT_EQ(error.line_text, "ab\u240A");
  EXPECT_FALSE(error.continued_line_text.has_value());
}

}  // namespace
}  // namespace dravo::grammar
