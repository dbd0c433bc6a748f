#include "template/compiler_text.h"

#include <gtest/gtest.h>

#include "template/compiler_tags.h"

namespace dravo::template_compiler {
namespace {

TEST(CompilerTextTest, UnicodeWhiteSpace) {
  // U+3000 IDEOGRAPHIC SPACE and U+0085 NEXT LINE are white space; U+200B is not.
  EXPECT_EQ(trim_unicode_white_space("\xE3\x80\x80 a b\t\xC2\x85\n"), "a b");
  EXPECT_EQ(trim_unicode_white_space("\xE2\x80\x8B"), "\xE2\x80\x8B");
  EXPECT_EQ(trim_unicode_white_space(" \n "), "");
  EXPECT_EQ(leading_unicode_white_space("\xE3\x80\x80<>"), 3u);
  EXPECT_EQ(trim_unicode_white_space("\xFF "), "\xFF");  // Invalid bytes are not space.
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
  EXPECT_TRUE(equals_ignoring_ascii_case("Data-DEV-", "data-dev-"));
  EXPECT_FALSE(equals_ignoring_ascii_case("\xC3\xA9", "\xC3\x89"));
  EXPECT_EQ(ascii_lowercase("MyCard\xC3\x89"), "mycard\xC3\x89");
}

TEST(CompilerTagsTest, TagAndAttributeNames) {
  EXPECT_TRUE(is_control_flow_tag("d-empty"));
  EXPECT_FALSE(is_control_flow_tag("d-IF"));
  EXPECT_TRUE(is_element_tag("d-ELEMENT"));
  EXPECT_FALSE(is_element_tag("D-element"));
  EXPECT_TRUE(is_component_keyword_tag("d-Component"));
  EXPECT_TRUE(is_is_attribute("d-element", "IS"));
  EXPECT_FALSE(is_is_attribute("d-component", "IS"));
  EXPECT_FALSE(is_is_attribute("d-card", "is"));
  EXPECT_TRUE(is_d_is_attribute("d-Element", "d-IS"));
  EXPECT_FALSE(is_d_is_attribute("d-component", "d-IS"));
  EXPECT_TRUE(is_valid_html_tag_name("my-tag.x_1"));
  EXPECT_FALSE(is_valid_html_tag_name("1tag"));
  EXPECT_FALSE(is_valid_html_tag_name("my tag"));
  EXPECT_FALSE(is_valid_html_tag_name(""));
  EXPECT_FALSE(is_valid_html_tag_name("t\xC3\xA9"));
}

TEST(CompilerTagsTest, ControlFlowRules) {
  EXPECT_EQ(control_flow_tag_rules("d-for")->allowed_attrs,
            (std::vector<syntax_tree::AliasGroup>{{"each"}}));
  EXPECT_TRUE(control_flow_tag_rules("d-else")->allowed_attrs->empty());
  EXPECT_FALSE(control_flow_tag_rules("d-raw"));
}

}  // namespace
}  // namespace dravo::template_compiler
