/*
 * Tests for format_for_clause and attribute_width_budget over hand-built start tags. tag_with
 * builds a one-attribute tag over a one-line document. run formats it at offset 0 and returns the
 * proposals. Each test then checks the proposed text, the replaced span, or that nothing was
 * proposed. Expected layouts follow the budget rule: the value's lines sit two columns deeper than
 * `indent`, continuation lines two deeper again, and a value breaks only when `key="value"` would
 * pass column 100.
 */
#include <gtest/gtest.h>

#include "formatter/clause_format.h"
#include "syntax_tree/test_text.h"

namespace dravo::formatter {
namespace {

using syntax_tree::HtmlAttr;
using syntax_tree::HtmlAttrKind;
using syntax_tree::HtmlStartTag;
using syntax_tree::Token;

Token token_at(std::string_view document, std::string_view text, size_t from = 0) {
  const size_t start = document.find(text, from);
  EXPECT_NE(start, std::string_view::npos) << text;
  return Token{syntax_tree::test_text(text), start, start + text.size(), {1, start + 1}};
}

// A start tag over `document` with one attribute `key` whose inner value is
// `inner` (found after the key), quoted with `quote` when given.
HtmlStartTag tag_with(std::string_view document, std::string_view name, std::string_view key,
                      std::string_view inner, std::optional<char32_t> quote,
                      HtmlAttrKind kind = HtmlAttrKind::Expression) {
  // The tag's own token spans the whole document. Searching for the inner value from the key's end
  // keeps a short value from matching letters inside the key.
  HtmlStartTag tag;
  tag.token = Token{syntax_tree::test_text(document), 0, document.size(), {1, 1}};
  tag.name = token_at(document, name);
  HtmlAttr attr;
  attr.key = token_at(document, key);
  attr.inner_value = token_at(document, inner, attr.key.end_index());
  attr.quote_char = quote;
  attr.kind = kind;
  tag.attrs.push_back(attr);
  return tag;
}

// Uses the overload that takes a vector of protected ranges, with the fragment starting at offset
// 0. A failed call fails the test and prints its message.
std::vector<SourceEdit> run(std::string_view document, const HtmlStartTag& tag, size_t indent = 0,
                            std::vector<ProtectedRange> ranges = {}) {
  std::vector<SourceEdit> proposals;
  auto result = format_for_clause(document, 0, tag, indent, ranges, proposals);
  EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().message);
  return proposals;
}

TEST(ClauseFormatTest, ForClauseKeepsOneLineWhenItFits) {
  const std::string doc = "<li d-for=\"item  in   items\">";
  auto edits = run(doc, tag_with(doc, "li", "d-for", "item  in   items", U'"', HtmlAttrKind::Static));
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0].text, "item in items");
  // The edit replaces exactly the inner value, without the quotes or the key.
  EXPECT_EQ(doc.substr(edits[0].start, edits[0].end - edits[0].start), "item  in   items");
  // Key letter case does not matter; `each` of a d-for tag is a clause too.
  const std::string upper = "<li D-FOR=\"a,b in c\">";
  EXPECT_EQ(run(upper, tag_with(upper, "li", "D-FOR", "a,b in c", U'"'))[0].text, "a, b in c");
  const std::string each = "<d-for each=\"x in  y\">";
  EXPECT_EQ(run(each, tag_with(each, "d-for", "each", "x in  y", U'"'))[0].text, "x in y");
}

TEST(ClauseFormatTest, LongClauseBreaksAndIsReindented) {
  const std::string doc =
      "<li d-for=\"item in very_long_collection_name_number_one if item.is_visible_to_the_current_user_now\">";
  auto edits = run(doc, tag_with(doc, "li", "d-for",
                                 "item in very_long_collection_name_number_one if item.is_visible_to_the_current_user_now",
                                 U'"'),
                   4);
  ASSERT_EQ(edits.size(), 1u);
  // With indent 4 the value's lines sit at column 6, and the `if` continuation goes two deeper, to
  // 8 spaces.
  EXPECT_EQ(edits[0].text,
            "item in very_long_collection_name_number_one\n        if item.is_visible_to_the_current_user_now");
}

TEST(ClauseFormatTest, ClauseStaysOnOneLineExactlyWhenTheAttributeFits) {
  // `d-for="…"` two columns deeper than the tag's line: at 3, a clause of
  // 87 characters ends the attribute at column 100 and stays whole; at 4 it
  // breaks.
  const std::string clause =
      "item in very_long_collection_name_number_one if item.is_visible_to_the_current_user_now";
  // The budget at indent 3 is 100 - (3 + 5 + 5) = 87, exactly the clause length; at indent 4 it is
  // 86.
  ASSERT_EQ(clause.size(), 87u);
  const std::string doc = "<li d-for=\"" + clause + "\">";
  EXPECT_EQ(run(doc, tag_with(doc, "li", "d-for", clause, U'"'), 3)[0].text, clause);
  EXPECT_NE(run(doc, tag_with(doc, "li", "d-for", clause, U'"'), 4)[0].text, clause);
}

TEST(ClauseFormatTest, ClauseCommentsAndSuppression) {
  const std::string doc = "<li d-for=\"x in y  # loop\n\">";
  auto edits = run(doc, tag_with(doc, "li", "d-for", "x in y  # loop\n", U'"'));
  ASSERT_EQ(edits.size(), 1u);
  // The trailing comment is kept, while the line break before the closing quote is dropped.
  EXPECT_EQ(edits[0].text, "x in y  # loop");
  const std::string skipped = "<li d-for=\"x  in y  # fmt: skip\n\">";
  // A `# fmt: skip` comment yields no proposal, so the doubled space stays.
  EXPECT_TRUE(run(skipped, tag_with(skipped, "li", "d-for", "x  in y  # fmt: skip\n", U'"')).empty());
}

TEST(ClauseFormatTest, BadClauseFails) {
  const std::string doc = "<li d-for=\"x in\">";
  std::vector<SourceEdit> proposals;
  auto result = format_for_clause(doc, 0, tag_with(doc, "li", "d-for", "x in", U'"'), 0, {}, proposals);
  ASSERT_FALSE(result.has_value());
  // "x in" lacks the iterable, so the failure is a Verification error whose message names the
  // d-for clause.
  EXPECT_EQ(result.error().kind, FormatErrorKind::Verification);
  EXPECT_TRUE(result.error().message.starts_with(
      "Dravo accepted a d-for clause that the formatter provider rejected: "))
      << result.error().message;
}

TEST(ClauseFormatTest, ExpressionAttributesAndQuotingSafety) {
  const std::string doc = "<p d-if=\"a+b\">";
  EXPECT_EQ(run(doc, tag_with(doc, "p", "d-if", "a+b", U'"'))[0].text, "a + b");
  const std::string key = "<p #d-key=\"a+b\">";
  EXPECT_EQ(run(key, tag_with(key, "p", "#d-key", "a+b", U'"', HtmlAttrKind::Meta))[0].text, "a + b");
  // Unquoted: the formatted text would hold a space.
  const std::string bare = "<p d-if=a+b>";
  EXPECT_TRUE(run(bare, tag_with(bare, "p", "d-if", "a+b", std::nullopt)).empty());
  // Quoted with the quote that a string literal uses.
  const std::string quoted = "<p d-if='f( \"a\" )' >";
  // Inside single quotes the literal's double quotes can stay, and only the spaces go.
  EXPECT_EQ(run(quoted, tag_with(quoted, "p", "d-if", "f( \"a\" )", U'\''))[0].text, "f(\"a\")");
  EXPECT_TRUE(run(quoted, tag_with(quoted, "p", "d-if", "f( \"a\" )", U'"')).empty());
  // A value that closes the template parser's parentheses is left as written.
  const std::string closes = "<p d-if=\"a)  or  (b\">";
  EXPECT_TRUE(run(closes, tag_with(closes, "p", "d-if", "a)  or  (b", U'"')).empty());
  // Static attributes are left alone, and so are protected values.
  EXPECT_TRUE(run(doc, tag_with(doc, "p", "d-if", "a+b", U'"', HtmlAttrKind::Static)).empty());
  // The protected range covers byte 9, the "a" of the value (bytes 9 to 12), so no edit is
  // proposed.
  EXPECT_TRUE(run(doc, tag_with(doc, "p", "d-if", "a+b", U'"'), 0, {{9, 10, false}}).empty());
}

// The inner value runs from just after `data="` to the last quote in the document. The kind is
// Static, yet a proposal is still expected, unlike the Static d-if above that has no fill pattern.
HtmlStartTag fill_tag(std::string_view doc, bool whole) {
  const size_t open = doc.find("data=\"") + 6;
  const std::string_view inner = doc.substr(open, doc.rfind('"') - open);
  HtmlStartTag tag = tag_with(doc, "d-fill", "data", inner, U'"', HtmlAttrKind::Static);
  syntax_tree::FillDataPattern pattern;
  if (whole) {
    pattern.whole = token_at(doc, "row");
  } else {
    // Each field is a pair of tokens: `a` is its own alias, while `b` is renamed to `c`.
    pattern.fields = {{token_at(doc, "a"), token_at(doc, "a")}, {token_at(doc, "b"), token_at(doc, "c")}};
    pattern.rest = token_at(doc, "r");
  }
  tag.attrs[0].fill_data_pattern = pattern;
  return tag;
}

TEST(ClauseFormatTest, FillDataCanonicalShapes) {
  const std::string doc = "<d-fill data=\"{ a,b as c,**r }\">";
  EXPECT_EQ(run(doc, fill_tag(doc, false))[0].text, "{a, b as c, **r}");
  // Too wide for the budget: one item per line, a trailing comma.
  // "{a, b as c, **r}" is 16 characters: at column 75 the budget is 16, at 76 it is 15.
  EXPECT_EQ(run(doc, fill_tag(doc, false), 75)[0].text, "{a, b as c, **r}");
  // The pad is 78 = 76 + 2: the braces sit at the value's column and each item two columns deeper,
  // at 80.
  const std::string pad(78, ' ');
  EXPECT_EQ(run(doc, fill_tag(doc, false), 76)[0].text,
            "{\n" + pad + "  a,\n" + pad + "  b as c,\n" + pad + "  **r,\n" + pad + "}");
  const std::string whole = "<d-fill data=\" row \">";
  // The spaces around a whole-value binding are dropped.
  EXPECT_EQ(run(whole, fill_tag(whole, true))[0].text, "row");
}

TEST(ClauseFormatTest, BudgetCountsTheKeyAsWritten) {
  // 100 - (0 + 5 + 5) = 90.
  EXPECT_EQ(attribute_width_budget(0, "d-for"), 90u);
  // The key is four bytes but three characters, so the budget is 100 - (4 + 5 + 3) = 88:
  // characters are counted, not bytes.
  EXPECT_EQ(attribute_width_budget(4, "d-\xC3\xA9"), 88u);
  // 100 - (99 + 5 + 5) is negative, so the result is 0.
  EXPECT_EQ(attribute_width_budget(99, "d-for"), 0u);
}

TEST(ClauseFormatTest, ContinuationLinesUseTheDocumentLineBreak) {
  const std::string doc = "<p\r\n  d-if=\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa + bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb + cccccccccccccccccccccccccccccc\">";
  auto edits = run(doc, tag_with(doc, "p", "d-if",
                                 "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa + bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb + cccccccccccccccccccccccccccccc",
                                 U'"'),
                   4);
  ASSERT_EQ(edits.size(), 1u);
  // Too wide for the budget, the expression is wrapped in parentheses, with an operator leading
  // each continuation. Operands sit at column 8 and the closing parenthesis at 6, the value's
  // column for indent 4. Every break is the document's CRLF.
  EXPECT_EQ(edits[0].text,
            "(\r\n        aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n        + bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\r\n"
            "        + cccccccccccccccccccccccccccccc\r\n      )");
}

}  // namespace
}  // namespace dravo::formatter
