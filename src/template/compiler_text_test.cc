#include "template/compiler_text.h"

#include <gtest/gtest.h>

#include "template/checks_text.h"
#include "template/compiler_tags.h"

namespace dravo::template_compiler {
namespace {

// The compiler reads white space with the parser's trim: the Unicode
// White_Space property, invalid bytes counting as text.
TEST(CompilerTextTest, UnicodeWhiteSpace) {
  using template_parser::trim_unicode_whitespace;
  // U+3000 IDEOGRAPHIC SPACE and U+0085 NEXT LINE are white space; U+200B is not.
  EXPECT_EQ(trim_unicode_whitespace("\xE3\x80\x80 a b\t\xC2\x85\n"), "a b");
  EXPECT_EQ(trim_unicode_whitespace("\xE2\x80\x8B"), "\xE2\x80\x8B");
  EXPECT_EQ(trim_unicode_whitespace(" \n "), "");
  std::size_t lead = 0;
  EXPECT_EQ(trim_unicode_whitespace("\xE3\x80\x80<>", &lead), "<>");
  EXPECT_EQ(lead, 3u);
  EXPECT_EQ(trim_unicode_whitespace("\xFF "), "\xFF");  // Invalid bytes are not space.
  EXPECT_EQ(trim_unicode_whitespace(" \xC2"), "\xC2");  // Nor is a truncated sequence.
}

TEST(CompilerTextTest, NfkcNames) {
  EXPECT_EQ(nfkc_name("name"), "name");
  EXPECT_EQ(nfkc_name("\xEF\xBD\x8E"), "n");         // FULLWIDTH n
  EXPECT_EQ(nfkc_name("\xEF\xAC\x81x"), "fix");      // the "fi" ligature
  EXPECT_EQ(nfkc_name("\xC3\xA9"), "\xC3\xA9");      // already composed
  EXPECT_EQ(nfkc_name("e\xCC\x81"), "\xC3\xA9");     // composed
  EXPECT_EQ(nfkc_name("\xEF\xBD\x8E\xFF"), "\xEF\xBD\x8E\xFF");  // invalid: unchanged
}

TEST(CompilerTextTest, AsciiCase) {
  EXPECT_TRUE(template_parser::equals_ascii_folded("Data-DEV-", "data-dev-"));
  EXPECT_FALSE(template_parser::equals_ascii_folded("\xC3\xA9", "\xC3\x89"));
  EXPECT_EQ(template_parser::ascii_lowered("MyCard\xC3\x89"), "mycard\xC3\x89");
}

TEST(CompilerTagsTest, HtmlTagNames) {
  EXPECT_TRUE(is_valid_html_tag_name("my-tag.x_1"));
  EXPECT_FALSE(is_valid_html_tag_name("1tag"));
  EXPECT_FALSE(is_valid_html_tag_name("my tag"));
  EXPECT_FALSE(is_valid_html_tag_name(""));
  EXPECT_FALSE(is_valid_html_tag_name("t\xC3\xA9"));
}

}  // namespace
}  // namespace dravo::template_compiler
