/*
 * Tests the slot checks in two ways. collect_fills and check_fill_siblings are called directly on
 * trees built without checks. The slot-rule checks are reached through MarkupTree, which places
 * each completed node through the tag checks. Each (markup, message) row is expected to yield that
 * first failure message, or "" when the markup passes. Rules come from a TagRulesMap keyed by tag
 * name.
 */
#include "template/checks_slots.h"

#include <gtest/gtest.h>

#include "template/checks_test_markup.h"

namespace dravo::template_parser {
namespace {

using syntax_tree::TagRules;
using testing::expect_messages;
using testing::first_failure;
using testing::MessageCase;
using testing::MarkupTree;
using testing::unchecked_node;

// Of the five fills only a, b and c are found. d sits inside a div and e inside d-other, which are
// elements rather than control-flow tags, so the walk does not enter them.
TEST(CollectFills, DocumentOrderThroughControlFlowOnly) {
  syntax_tree::Node node = unchecked_node(
      "<d-card><d-fill name='a'/><d-for each='x'><d-if cond='c'><d-fill name='b'/></d-if>"
      "</d-for><d-empty><d-fill name='c'/></d-empty><div><d-fill name='d'/></div>"
      "<d-other><d-fill name='e'/></d-other><d-if cond='c'/></d-card>");
  // unchecked_node returns the last top-level element, here the d-card, whose body is walked.
  const auto& body = std::get<syntax_tree::Node::WithBody>(node.variant).body;
  std::vector<FillEntry> fills = collect_fills(body.elements);
  ASSERT_EQ(fills.size(), 3u);
  // In this markup each fill's first attribute is its name, so the name is read from the quoted
  // content of attrs[0].
  auto name = [](const FillEntry& e) { return e.node->start_tag().attrs[0].inner_value->content(); };
  EXPECT_EQ(name(fills[0]), "a");
  EXPECT_FALSE(fills[0].inside_for);
  EXPECT_FALSE(fills[0].inside_control_flow);
  EXPECT_EQ(name(fills[1]), "b");
  // b lies under d-if inside d-for, and the d-for ancestor still sets inside_for.
  EXPECT_TRUE(fills[1].inside_for);
  EXPECT_TRUE(fills[1].inside_control_flow);
  EXPECT_EQ(name(fills[2]), "c");
  // d-empty counts as control flow but not as a d-for.
  EXPECT_FALSE(fills[2].inside_for);
  EXPECT_TRUE(fills[2].inside_control_flow);
}

TEST(FillSiblings, OnlyBlankTextBesideFills) {
  // Blank lines and indentation between fills pass, while visible text and expressions are
  // refused, each with its own message.
  const MessageCase cases[] = {
      {"<d-card>\n\n  <d-fill name='a'></d-fill>\n\n  <d-fill name='b'></d-fill>\n</d-card>", ""},
      {"<d-card><d-fill name='a'></d-fill> words <d-fill name='b'></d-fill></d-card>",
       "Text cannot appear next to '<d-fill>' tags. When a component body contains '<d-fill>' "
       "tags, all other content must be inside the fills (whitespace-only text is allowed for "
       "formatting)."},
      {"<d-card>{{ x }}<d-fill name='a'></d-fill></d-card>",
       "Expression cannot appear next to '<d-fill>' tags. When a component body contains "
       "'<d-fill>' tags, all other content must be inside the fills."},
  };
  expect_messages(cases);
  // A plain tag beside fills is refused by the sibling walk when the
  // grouping rule has not already refused it.
  auto checked = check_fill_siblings(
      MarkupTree("<d-if cond='a'><d-fill name='x'/><b></b></d-if>").unchecked().build()->elements);
  // The unchecked list holds one d-if whose body mixes a fill and <b>. The refusal therefore comes
  // from an element reached by descending into a control-flow body.
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().message,
            "Tag '<b>' cannot appear next to '<d-fill>' tags. When a component body contains "
            "'<d-fill>' tags, all other content must be inside the fills.");
}

TEST(SlotRules, WithoutRulesEverythingGoes) {
  // With an empty map, d-card accepts any fill names, dynamic fills and body text. d-element
  // accepts 'default' but refuses 'header', so its limit holds without a map entry.
  const MessageCase cases[] = {
      {"<d-card><d-fill name='a'/><d-fill d-name='n'/><d-fill name='z'/></d-card>", ""},
      {"<d-card>body</d-card>", ""},
      {"<d-element is='x'>body</d-element>", ""},
      {"<d-element is='x'><d-fill name='default'/></d-element>", ""},
      {"<d-element is='x'><d-fill name='header'/></d-element>",
       "Tag '<d-element>' does not allow a slot named 'header'."},
  };
  expect_messages(cases);
}

TEST(SlotRules, AllowedSlotsAndDuplicates) {
  TagRulesMap rules;
  // 'default' is not in d-card's list, so its body text is refused further down.
  rules["d-card"].allowed_slots = std::vector<std::string>{"a", "b"};
  rules["d-one"].allowed_slots = std::vector<std::string>{"a"};
  // An empty list, unlike an absent one, refuses every fill name.
  rules["d-none"].allowed_slots = std::vector<std::string>{};
  // d-card allows 2. One static fill plus two dynamic fills outside control flow makes 3 and
  // fails. One static plus one dynamic makes 2 and passes. Dynamic fills under d-if are not
  // counted. Same-named fills in d-if and d-else branches pass.
  const MessageCase cases[] = {
      {"<d-one><d-fill name='a'/><d-fill name='a'/></d-one>",
       "Duplicate <d-fill> with name='a' found. Each fill name can only appear once."},
      {"<d-one><d-if cond='c'><d-fill name='a'/></d-if><d-else><d-fill name='a'/></d-else>"
       "</d-one>",
       ""},
      {"<d-card><d-fill name='a'/><d-fill d-name='x'/><d-fill d-bind='y'/></d-card>",
       "Tag '<d-card>' allows 2 slot(s), but 1 are statically filled and there are 2 additional "
       "dynamic fill(s) outside control flow. The dynamic fill(s) will either duplicate an "
       "existing slot or use a non-allowed name."},
      {"<d-card><d-fill name='a'/><d-fill d-name='x'/></d-card>", ""},
      {"<d-card><d-fill name='a'/><d-if cond='c'><d-fill d-name='x'/><d-fill d-name='y'/>"
       "</d-if></d-card>",
       ""},
      {"<d-card><d-fill name='c'/></d-card>", "Tag '<d-card>' does not allow a slot named 'c'."},
      {"<d-none><d-fill name='a'/></d-none>", "Tag '<d-none>' does not allow a slot named 'a'."},
      {"<d-card>body</d-card>",
       "Tag '<d-card>' does not allow a 'default' slot, but body content was provided."},
      {"<d-card>  \n </d-card>", ""},
  };
  expect_messages(cases, rules);
}

TEST(SlotRules, RequiredSlots) {
  TagRulesMap rules;
  rules["d-card"].required_slots = {"a", "b"};
  rules["d-page"].required_slots = {"default"};
  rules["d-box"].required_slots = {"a"};
  // Counts come first: d-card with only fill a reports 1 of 2. Fills a and c reach the count but
  // lack b. A d-name fill passes in place of b. Body text counts as one fill for 'default', which
  // satisfies d-page but leaves d-box without 'a'.
  const MessageCase cases[] = {
      {"<d-card><d-fill name='a'/></d-card>",
       "Tag '<d-card>' requires 2 slot(s), but only 1 <d-fill> tag(s) were provided."},
      {"<d-card><d-fill name='a'/><d-fill name='c'/></d-card>",
       "Tag '<d-card>' must have a slot named 'b'."},
      {"<d-card><d-fill name='a'/><d-fill name='b'/></d-card>", ""},
      {"<d-card><d-fill name='a'/><d-fill d-name='x'/></d-card>", ""},
      {"<d-card><d-for each='x'><d-fill d-name='x'/></d-for></d-card>", ""},
      {"<d-card><d-fill/></d-card>", "Tag '<d-fill>' must have one of the following attributes: "
                                     "'name', 'd-name', 'd-bind'."},
      {"<d-page>text</d-page>", ""},
      {"<d-page></d-page>",
       "Tag '<d-page>' requires 1 slot(s), but only 0 <d-fill> tag(s) were provided."},
      {"<d-page/>", "Tag '<d-page>' requires 1 slot(s), but only 0 <d-fill> tag(s) were provided."},
      {"<d-box>text</d-box>", "Tag '<d-box>' must have a slot named 'a'."},
      {"<d-card>text</d-card>",
       "Tag '<d-card>' requires 2 slot(s), but only 1 <d-fill> tag(s) were provided."},
  };
  expect_messages(cases, rules);
}

TEST(SlotRules, SlotDataFields) {
  TagRulesMap rules;
  // Only listed slots are measured, so a fill of 'open' binds any field.
  rules["d-card"].slot_data_fields = {{"row", {"item", "index"}}, {"empty", {}}};
  const MessageCase cases[] = {
      {"<d-card><d-fill name='row' data='{item}'/></d-card>", ""},
      {"<d-card><d-fill name='row' data='{item as it, index}'/></d-card>", ""},
      {"<d-card><d-fill name='row' data='{other}'/></d-card>",
       "Slot 'row' on tag '<d-card>' does not expose a slot-data field named 'other'. Available "
       "fields: item, index."},
      {"<d-card><d-fill name='empty' data='{x}'/></d-card>",
       "Slot 'empty' on tag '<d-card>' does not expose a slot-data field named 'x'. This slot's "
       "declared data shape has no fields."},
      {"<d-card><d-fill name='row' data='whole'/></d-card>", ""},
      {"<d-card><d-fill name='row' data='{**rest}'/></d-card>", ""},
      {"<d-card><d-fill name='open' data='{anything}'/></d-card>", ""},
      {"<d-card><d-fill data='{other}' name='row' d-bind='b'/></d-card>", ""},
  };
  expect_messages(cases, rules);
  auto built = MarkupTree("<d-card><d-fill name='row' data='{item, other}'/></d-card>", rules).build();
  ASSERT_FALSE(built);
  // The value opens at byte 33 after "data='", with '{' at 33, 'item' at 34–37 and ", " at 38–39.
  // So 'other' spans 40 to 45, and only the unexposed field is blamed.
  EXPECT_EQ(built.error().start, 40u);  // the field's source token
  EXPECT_EQ(built.error().end, 45u);
}

TEST(SlotRules, OnlyComponentHostsAreMeasured) {
  syntax_tree::Node node = unchecked_node("<d-if cond='a'>text</d-if>");
  TagRulesMap rules;
  // d-if is no component host, so it passes even with no fills and no rules.
  EXPECT_TRUE(check_slot_data_shapes(node, {}, rules));
  TagRulesMap div_rules;
  div_rules["div"].required_slots = {"a"};
  // Rules keyed on a non-"d-" name such as div are never measured.
  EXPECT_EQ(first_failure("<div></div>", div_rules), "");
}

}  // namespace
}  // namespace dravo::template_parser
