/*
 * Tests is_block_name, tag_layout_class and analyze_layout on short templates parsed with no
 * template language. The edges helper renders each analysis as two letters per element, lead then
 * trail, so that every case compares a whole body at once.
 */
#include "formatter/layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "template/parser.h"

namespace dravo::formatter {
namespace {

std::vector<LayoutRecord> layout_of(const std::string& text,
                                    std::optional<std::string_view> parent = std::nullopt) {
  auto tree = template_parser::parse_template(text, template_parser::TemplateLanguage::kAbsent,
                                              nullptr);
  EXPECT_TRUE(tree.has_value()) << text;
  return analyze_layout(tree->elements, parent);
}

std::string edges(const std::vector<LayoutRecord>& records) {
  // Indexed by the enum's numeric value, so the order must follow EdgeClass: Block 0, Inline 1,
  // Void 2, Transparent 3.
  static const char* kNames[] = {"B", "I", "V", "T"};
  std::string out;
  for (const LayoutRecord& r : records) {
    if (!out.empty()) out += ' ';
    out += kNames[static_cast<int>(r.lead)];
    out += kNames[static_cast<int>(r.trail)];
  }
  return out;
}

// Covers names of one to ten letters in mixed case; the rejected names include near misses by one
// letter, an embedded NUL and the empty name.
TEST(IsBlockName, EveryLengthAndCase) {
  for (std::string_view name : {"p", "dd", "div", "form", "aside", "footer", "article", "fieldset",
                                "blockquote", "FIGCAPTION", "Figure", "H1", "tBody"}) {
    EXPECT_TRUE(is_block_name(name)) << name;
  }
  const std::initializer_list<std::string_view> others = {
      "", "a", "h7", "span", "d-if", "divs", "blockquot", "blockquotes", "figcaption2",
      std::string_view("p\0", 2), "option", "select"};
  for (std::string_view name : others) {
    EXPECT_FALSE(is_block_name(name)) << name;
  }
}

// PRE, TextArea and Script are verbatim in any case, but D-RAW in capitals is inline while d-raw
// is verbatim.
TEST(TagLayoutClass, Names) {
  EXPECT_EQ(tag_layout_class("PRE"), TagLayoutClass::Verbatim);
  EXPECT_EQ(tag_layout_class("d-raw"), TagLayoutClass::Verbatim);
  EXPECT_EQ(tag_layout_class("D-RAW"), TagLayoutClass::Inline);
  EXPECT_EQ(tag_layout_class("D-IF"), TagLayoutClass::Inline);
  EXPECT_EQ(tag_layout_class("d-fill"), TagLayoutClass::Block);
  EXPECT_EQ(tag_layout_class("Section"), TagLayoutClass::Block);
  EXPECT_EQ(tag_layout_class("SELECT"), TagLayoutClass::Block);
  EXPECT_EQ(tag_layout_class("span"), TagLayoutClass::Inline);
  EXPECT_EQ(tag_layout_class("TextArea"), TagLayoutClass::Verbatim);
  EXPECT_EQ(tag_layout_class("textareas"), TagLayoutClass::Inline);
  EXPECT_EQ(tag_layout_class("OptGroup"), TagLayoutClass::Block);
  EXPECT_EQ(tag_layout_class("selects"), TagLayoutClass::Inline);
  EXPECT_EQ(tag_layout_class("blockquotes"), TagLayoutClass::Inline);
  EXPECT_EQ(tag_layout_class("Script"), TagLayoutClass::Verbatim);
}

// Blank text and a markup comment lead transparent and trail block at the top level; a doctype is
// block at the top level but inline inside a div.
TEST(AnalyzeLayout, TextKinds) {
  EXPECT_EQ(edges(layout_of("  \n")), "TB");
  EXPECT_EQ(edges(layout_of("<!-- c -->")), "TB");
  EXPECT_EQ(edges(layout_of("<!DOCTYPE html>")), "BB");
  EXPECT_EQ(edges(layout_of("<!DOCTYPE html>", "div")), "II");
  EXPECT_EQ(edges(layout_of("{{ a }}")), "II");
}

TEST(AnalyzeLayout, Chains) {
  // A complete chain of block branches is block.
  EXPECT_EQ(edges(layout_of(R"(<d-if cond="x"><div>a</div></d-if><d-else><p>b</p></d-else>)")),
            "BB BB");
  // Without its closing branch it is inline.
  EXPECT_EQ(edges(layout_of(R"(<d-if cond="x"><div>a</div></d-if>)")), "II");
  // Whitespace between members does not break the chain.
  EXPECT_EQ(edges(layout_of("<d-if cond=\"x\"><p>a</p></d-if>\n <d-elif cond=\"y\"><p>b</p></d-elif>"
                            "<d-else><p>c</p></d-else>")),
            "BB TB BB BB");
  // A loop whose body is blank is transparent before chaining, inline as a chain.
  EXPECT_EQ(edges(layout_of(R"(<d-for each="x in y">  </d-for>)")), "II");
  EXPECT_EQ(edges(layout_of(R"(<d-for each="x in y"><p>a</p></d-for><d-empty><p>b</p></d-empty>)")),
            "BB BB");
}

// A control attribute on an ordinary element sets control_kind but not is_control_tag; a lone d-if
// li is inline, and with its d-else sibling both become block.
TEST(AnalyzeLayout, ControlAttributes) {
  auto alone = layout_of(R"(<li d-if="x">a</li>)", "ul");
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_FALSE(alone[0].is_control_tag);
  EXPECT_EQ(alone[0].control_kind, ControlTagKind::If);
  EXPECT_EQ(edges(alone), "II");
  EXPECT_EQ(edges(layout_of(R"(<li d-if="x">a</li><li d-else>b</li>)", "ul")), "BB BB");
}

TEST(AnalyzeLayout, OptionsInsideSelect) {
  EXPECT_EQ(edges(layout_of("<option>a</option><optgroup></optgroup>", "select")), "BB BB");
  // An OPTGROUP parent in capitals still makes an option block.
  EXPECT_EQ(edges(layout_of("<option>a</option>", "OPTGROUP")), "BB");
  EXPECT_EQ(edges(layout_of("<option>a</option>", "div")), "II");
}

}  // namespace
}  // namespace dravo::formatter
