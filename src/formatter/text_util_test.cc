/*
 * Table tests for the line-break finders and the word-at-a-time scans, with inputs long enough to
 * reach the eight-byte fast paths.
 */
#include "formatter/text_util.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace dravo::formatter {
namespace {

TEST(FindLineBreak, FirstCrOrLf) {
  constexpr size_t kNone = std::string_view::npos;
  const struct {
    std::string_view text;
    size_t expected;
  } cases[] = {
      {"", kNone},        {"abc", kNone},  {"a\nb", 1},     {"a\rb", 1},    {"ab\r\n", 2},
      {"a\nb\r", 1},      {"\r", 0},       {"xy\n\r", 2},   {"x\r\r\n", 1}, {"long line without", kNone},
  };
  // A CR right before an LF ("ab\r\n") is the first break, so 2, not 3.
  for (const auto& c : cases) EXPECT_EQ(find_line_break(c.text), c.expected) << c.text;
}

TEST(FindLastLineBreak, LastCrOrLf) {
  constexpr size_t kNone = std::string_view::npos;
  const struct {
    std::string_view text;
    size_t expected;
  } cases[] = {
      {"", kNone},       {"abc", kNone},   {"a\nb", 1},     {"a\rb", 1},      {"ab\r\n", 3},
      {"a\nb\r", 3},     {"\r", 0},         {"xy\n\r  ", 3}, {"\r\n          x", 1},
      {"\n                                ", 0},
  };
  // Here "ab\r\n" gives 3, the LF, and the LF followed by 32 spaces makes memrchr scan past a long
  // indentation tail back to 0.
  for (const auto& c : cases) EXPECT_EQ(find_last_line_break(c.text), c.expected) << c.text;
}

TEST(AllHtmlSpace, WordsOfSpacesAndOtherWhitespace) {
  const std::string indentation(70, ' ');
  EXPECT_TRUE(all_html_space(""));
  EXPECT_TRUE(all_html_space(indentation));
  EXPECT_TRUE(all_html_space("\n" + indentation + "\t\f\r\n" + indentation));
  EXPECT_FALSE(all_html_space(indentation + "x"));
  EXPECT_FALSE(all_html_space("x" + indentation));
  // The vertical tab at 12 falls in the second eight-byte word, which is not all spaces, so the
  // byte loop must reject it.
  EXPECT_FALSE(all_html_space(indentation.substr(0, 12) + "\v" + indentation));
  EXPECT_FALSE(all_html_space(indentation.substr(0, 9) + "\xc2\xa0" + indentation));
}

TEST(CountChars, AsciiWordsAndContinuationBytes) {
  const std::string indentation(40, ' ');
  EXPECT_EQ(count_chars(""), 0u);
  EXPECT_EQ(count_chars(indentation), 40u);
  // 82 bytes, one of them a continuation byte, make 81 characters.
  EXPECT_EQ(count_chars(indentation + "\xc3\xa9" + indentation), 81u);
  EXPECT_EQ(count_chars("\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac"), 3u);
}

}  // namespace
}  // namespace dravo::formatter
