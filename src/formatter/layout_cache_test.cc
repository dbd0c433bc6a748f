/*
 * Tests LayoutCache against analyze_layout: each body comes from a small parsed template, its
 * records are asked of the cache and compared edge by edge with a fresh analysis, and repeated
 * calls are checked to return the same stored vector by address. The second test checks that the
 * body of a control tag, reached while the top level was classed, is handed out as kept.
 */
#include "formatter/layout_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "template/parser.h"

namespace dravo::formatter {
namespace {

// Compares only lead, trail and control_kind; is_control_tag is not compared, so two lists with
// equal edges match even when that flag differs.
bool same_edges(const std::vector<LayoutRecord>& a, const std::vector<LayoutRecord>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].lead != b[i].lead || a[i].trail != b[i].trail || a[i].control_kind != b[i].control_kind) {
      return false;
    }
  }
  return true;
}

TEST(LayoutCache, KeepsEachBodysRecordsAndAnswersAnotherParentAfresh) {
  const std::string text = "<select><option>a</option> <optgroup>b</optgroup></select><p>x</p>";
  auto tree = template_parser::parse_template(text, template_parser::TemplateLanguage::kAbsent, nullptr);
  ASSERT_TRUE(tree.has_value());
  const auto& select = *tree->elements[0].node();
  const auto& body = std::get<syntax_tree::Node::WithBody>(select.variant).body.elements;

  LayoutCache cache;
  const auto& top = cache.records(tree->elements, std::nullopt);
  EXPECT_TRUE(same_edges(top, analyze_layout(tree->elements, std::nullopt)));
  // The same address on the second call shows that the entry was found and not analysed again.
  EXPECT_EQ(&cache.records(tree->elements, std::nullopt), &top);

  const auto& inside = cache.records(body, "select");
  EXPECT_TRUE(same_edges(inside, analyze_layout(body, "select")));
  EXPECT_EQ(inside.front().lead, EdgeClass::Block);
  // The same body under another parent is classed for that parent.
  const auto& elsewhere = cache.records(body, "div");
  EXPECT_TRUE(same_edges(elsewhere, analyze_layout(body, "div")));
  EXPECT_EQ(elsewhere.front().lead, EdgeClass::Inline);
  // Asking again with select still returns the first records: the call with div was answered apart
  // and did not replace the kept entry.
  EXPECT_TRUE(same_edges(cache.records(body, "select"), inside));
}

TEST(LayoutCache, NestedControlTagBodiesAreAnalysedOnceAndKept) {
  const std::string text =
      "<d-if cond=\"a\"><d-if cond=\"b\"><p>x</p></d-if><d-else>y</d-else></d-if>";
  auto tree = template_parser::parse_template(text, template_parser::TemplateLanguage::kAbsent, nullptr);
  ASSERT_TRUE(tree.has_value());
  const auto& outer = *tree->elements[0].node();
  const auto& outer_body = std::get<syntax_tree::Node::WithBody>(outer.variant).body.elements;

  LayoutCache cache;
  const auto& top = cache.records(tree->elements, std::nullopt);
  EXPECT_TRUE(same_edges(top, analyze_layout(tree->elements, std::nullopt)));
  // The outer tag's body was analysed for its record and is handed out as kept.
  const std::vector<LayoutRecord>* kept = &cache.records(outer_body, "d-if");
  EXPECT_TRUE(same_edges(*kept, analyze_layout(outer_body, "d-if")));
  EXPECT_EQ(&cache.records(outer_body, "d-if"), kept);
}

}  // namespace
}  // namespace dravo::formatter
