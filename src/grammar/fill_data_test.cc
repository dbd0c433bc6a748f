/*
 * Tests that TemplateGrammar's fill_data_pattern rule accepts a lone identifier or a braced list
 * of fields, renamed fields and "**" rest bindings, and checks the spans it records. Each accepted
 * case prints the root's children with format_spans and compares them with a tree built by the
 * small helpers below, followed by an empty EOI span. A separate test checks that the binding's
 * offsets leave out the surrounding whitespace.
 */
#include <gtest/gtest.h>

#include <string>

#include "grammar/span_format_for_test.h"
#include "grammar/template_grammar.h"

namespace dravo::grammar {
namespace {

// One input and the printed tree expected for its binding form.
struct Accepted {
  std::string input;
  std::string binding;  // the tree of the binding form
};

// Makes gtest name a failing case by its quoted input.
void PrintTo(const Accepted& c, std::ostream* os) { *os << testing::quoted(c.input); }

class FillDataAccepts : public ::testing::TestWithParam<Accepted> {};

// The printed form of a field taken under its own name.
std::string field(const std::string& source) {
  return "fill_data_item(fill_data_field(fill_data_identifier\"" + source + "\"))";
}
// A field with its source name followed by the target name given after "as".
std::string renamed(const std::string& source, const std::string& target) {
  return "fill_data_item(fill_data_field(fill_data_identifier\"" + source +
         "\" fill_data_identifier\"" + target + "\"))";
}
// A "**" binding with the name it collects into.
std::string rest(const std::string& target) {
  return "fill_data_item(fill_data_rest(fill_data_identifier\"" + target + "\"))";
}
// Items are joined by single spaces by the callers before wrapping.
std::string destructure(const std::string& items) {
  return "fill_data_destructure(" + items + ")";
}

TEST_P(FillDataAccepts, SpanTree) {
  const std::string& input = GetParam().input;
  auto tree = TemplateGrammar::parse(Rule::fill_data_pattern, input);
  ASSERT_TRUE(tree.has_value()) << fmt_grammar_error(tree.error());
  RuleSpan pattern = tree->root();
  EXPECT_EQ(pattern.rule(), Rule::fill_data_pattern);
  // The pattern span covers the whole input, surrounding whitespace included, from offset 0 to its
  // size.
  EXPECT_EQ(pattern.start(), 0u);
  EXPECT_EQ(pattern.end(), input.size());
  // Exactly two children: the binding form and EOI.
  ASSERT_EQ(pattern.child_count(), 2u);
  // EOI matches no text, so it prints with an empty string.
  EXPECT_EQ(testing::format_spans(pattern.children()), GetParam().binding + " EOI\"\"");
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, FillDataAccepts,
    ::testing::Values(
        Accepted{"item", "fill_data_identifier\"item\""},
        Accepted{"  item\n", "fill_data_identifier\"item\""},
        Accepted{"{ root_attrs, table_attrs as inner_table_attrs, **rest }",
                 destructure(field("root_attrs") + " " +
                             renamed("table_attrs", "inner_table_attrs") + " " + rest("rest"))},
        Accepted{"{a,b}", destructure(field("a") + " " + field("b"))},
        Accepted{"{ a, }", destructure(field("a"))},
        Accepted{"{ a , b , }", destructure(field("a") + " " + field("b"))},
        Accepted{"{\n  a,\n  b as c,\n}", destructure(field("a") + " " + renamed("b", "c"))},
        Accepted{"{ ** rest }", destructure(rest("rest"))},
        // Several rest bindings, or one not last, are the parser's to refuse.
        Accepted{"{ **a, **b }", destructure(rest("a") + " " + rest("b"))},
        Accepted{"{ **a, b }", destructure(rest("a") + " " + field("b"))},
        // No keyword is excluded; the renaming needs whitespace around "as".
        Accepted{"{ as as b }", destructure(renamed("as", "b"))},
        Accepted{"{ a as\tb }", destructure(renamed("a", "b"))},
        Accepted{"{ None as for }", destructure(renamed("None", "for"))},
        Accepted{"\u00e9", "fill_data_identifier\"\u00e9\""},
        Accepted{"\u540d\u524d", "fill_data_identifier\"\u540d\u524d\""},
        Accepted{"_x1", "fill_data_identifier\"_x1\""},
        // A letter new since Unicode 16 (U+1C89 CYRILLIC CAPITAL LETTER TJE).
        Accepted{"\u1c89", "fill_data_identifier\"\u1c89\""},
        // Combining marks and connector punctuation continue a name.
        Accepted{"a\u0301\u203f", "fill_data_identifier\"a\u0301\u203f\""}));

// In "  item\n" the identifier covers bytes 2 to 6, and EOI sits empty at 7, the input's size; the
// LF at 6 belongs to neither.
TEST(FillDataTest, SpanOffsetsIgnoreSurroundingWhitespace) {
  auto tree = TemplateGrammar::parse(Rule::fill_data_pattern, "  item\n");
  ASSERT_TRUE(tree.has_value());
  RuleSpan name = tree->root().children()[0];
  EXPECT_EQ(name.start(), 2u);
  EXPECT_EQ(name.end(), 6u);
  RuleSpan end = tree->root().children()[1];
  EXPECT_EQ(end.rule(), Rule::EOI);
  EXPECT_EQ(end.start(), 7u);
  EXPECT_EQ(end.end(), 7u);
}

}  // namespace
}  // namespace dravo::grammar
