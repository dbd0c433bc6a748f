// The memos that keep hostile input linear must not change any result.

#include "grammar/recognizer.h"

#include <gtest/gtest.h>

#include <string>

#include "grammar/span_format_for_test.h"

namespace dravo::grammar::internal {
namespace {

std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

void expect_same_with_and_without_memos(Rule start, const std::string& input) {
  auto with = Recognizer(input, {.memoize = true}).parse(start);
  auto without = Recognizer(input, {.memoize = false}).parse(start);
  ASSERT_EQ(with.has_value(), without.has_value()) << testing::quoted(input);
  if (with) {
    EXPECT_EQ(with->nodes(), without->nodes()) << testing::quoted(input);
  } else {
    EXPECT_EQ(with.error(), without.error()) << testing::quoted(input);
  }
}

class MemoEquivalence : public ::testing::TestWithParam<std::string> {};

TEST_P(MemoEquivalence, SameTreeOrError) {
  expect_same_with_and_without_memos(Rule::template_, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, MemoEquivalence,
    ::testing::Values(
        repeat("<script>", 50), repeat("<script>a", 50) + "</script>",
        repeat("<script>{{", 20) + "</script>", repeat("<style><title>x", 30),
        repeat("<script>x<a b{{>", 20), repeat("<script>{{ '<script>' }}", 10),
        repeat("<textarea>{# c #}<textarea>", 10) + "{{",
        repeat("<d-raw>", 40), repeat("<d-raw>a", 20) + "</d-raw>" + repeat("<d-raw>", 5),
        repeat("<!-- >", 40), repeat("<!-- a --> <!--", 10), repeat("<!", 10),
        "{{ \"" + repeat("\\\"", 40) + " }}", "{{ '" + repeat("\\'", 40) + " }}",
        "{{ " + repeat("\"a\\\" ", 30) + "}}", repeat("{{ \"\"\" }}", 20),
        repeat("{{ '''x }}", 20), repeat("{# a ", 20), repeat("<a b=\"", 20),
        repeat("<a b='x' c=\"", 10) + ">", repeat("<script></script a=\"", 10),
        repeat("<title>a</title x='</title>'", 10) + ">",
        repeat("<script>a</script {# ", 10) + "#}>"));

TEST(RecognizerTest, SpanBudgetStopsTheParse) {
  std::string input = "ab {{ xyz }}";
  // 11 spans in the tree, and at most 14 at a time while alternatives fail.
  auto fits = Recognizer(input, {.memoize = true, .max_spans = 14}).parse(Rule::template_);
  EXPECT_TRUE(fits.has_value());
  auto too_many = Recognizer(input, {.memoize = true, .max_spans = 8}).parse(Rule::template_);
  ASSERT_FALSE(too_many.has_value());
  EXPECT_EQ(grammar_error_message(too_many.error()), kTooManySpansMessage);
  EXPECT_EQ(too_many.error().start, 8u);  // "z", whose span did not fit
}

TEST(MemoEquivalenceTest, FillData) {
  for (std::string input : {"{ a, b as c, **d }", "{ a,, b }", "  x  ", "{ a as }"}) {
    expect_same_with_and_without_memos(Rule::fill_data_pattern, input);
  }
}

}  // namespace
}  // namespace dravo::grammar::internal
