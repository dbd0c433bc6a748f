/*
 * Exercises the name predicates, the reserved-name folding, the built-in rule tables, rule lookup
 * and the control-flow predecessor tables against fixed cases. Most tests walk a table in a loop
 * and label each case with SCOPED_TRACE, so a failure names its input. The expectations pin down
 * which parts of a name compare exactly (the "d-" prefix, control-flow names, caller keys) and
 * which fold ASCII case.
 */
#include "template/tag_rules_builtin.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "common/template_tables.h"
#include "template/checks_placement.h"

namespace dravo::template_parser {
namespace {

using Groups = std::vector<std::vector<std::string>>;

// The rows put the two kinds of comparison side by side. "d-IF" is reserved, since only the prefix
// is exact, yet it is not a control-flow tag, since those names are exact. "D-card" is no
// component because its prefix differs, while the bare "d-" is one.
TEST(TagNamePredicates, ClassifyNames) {
  struct Case {
    std::string_view name;
    bool reserved, element, component, control_flow, fill_or_control_flow;
  };
  const Case cases[] = {
      {"d-if", true, false, false, true, true},
      {"d-IF", true, false, false, false, false},
      {"D-if", false, false, false, false, false},
      {"d-Raw", true, false, false, false, false},
      {"d-Slot", true, false, false, false, false},
      {"d-fill", true, false, false, false, true},
      {"d-empty", true, false, false, true, true},
      {"d-element", false, true, false, false, false},
      {"d-ELEMENT", false, true, false, false, false},
      {"d-component", false, false, true, false, false},
      {"d-Component", false, false, true, false, false},
      {"d-MyComp", false, false, true, false, false},
      {"d-", false, false, true, false, false},
      {"D-card", false, false, false, false, false},
      {"div", false, false, false, false, false},
      {"d", false, false, false, false, false},
      {"", false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    EXPECT_EQ(is_reserved_tag_name(c.name), c.reserved);
    EXPECT_EQ(is_element_tag(c.name), c.element);
    EXPECT_EQ(is_component_tag(c.name), c.component);
    EXPECT_EQ(is_control_flow_tag(c.name), c.control_flow);
    EXPECT_EQ(is_fill_or_control_flow_tag(c.name), c.fill_or_control_flow);
  }
}

TEST(TagNamePredicates, ReservedNameUnderAnyCase) {
  for (std::string_view reserved : kReservedTagNames) {
    SCOPED_TRACE(std::string(reserved));
    // The checks skip names without "-" second on the strength of this.
    EXPECT_TRUE(reserved.starts_with("d-"));
    std::string upper(reserved);
    // The cast to unsigned char keeps std::toupper defined for bytes above 127, which a plain char
    // may hold as negative values.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(reserved_tag_name_folded(reserved), reserved);
    EXPECT_EQ(reserved_tag_name_folded(upper), reserved);
    // Same length and last letter, another name.
    std::string other(reserved);
    other[0] = 'x';
    EXPECT_EQ(reserved_tag_name_folded(other), "");
    other = reserved;
    // Flipping the lowest bit of the byte before the last turns "d-if" into "d-hf" ('i' is 0x69,
    // 'h' is 0x68).
    other[other.size() - 2] ^= 1;
    EXPECT_EQ(reserved_tag_name_folded(other), "");
    // One byte longer than a reserved name, so a match on a prefix alone must not count.
    EXPECT_EQ(reserved_tag_name_folded(std::string(reserved) + "s"), "");
  }
  // Bytes whose five low bits equal those of a reserved name's last letter.
  using namespace std::literals;
  // The sv literals keep the embedded NUL bytes in the views. A plain literal converted to a view
  // would end at the first NUL, and "d-if\0" would read as "d-if".
  for (std::string_view name : {""sv, "d"sv, "d-"sv, "d-card"sv, "d-i\x06"sv, "d-i\xe6"sv,
                                "d-if\0"sv, "d-i\0"sv, "section"sv}) {
    SCOPED_TRACE(std::string(name));
    EXPECT_EQ(reserved_tag_name_folded(name), "");
  }
  // Unlike is_reserved_tag_name, the folding accepts an upper-case prefix and returns the table's
  // spelling, not the input's.
  EXPECT_EQ(reserved_tag_name_folded("D-IF"), "d-if");
  EXPECT_EQ(reserved_tag_name_folded("d-eLSE"), "d-else");
}

TEST(TagNamePredicates, ComponentKeywordFoldsAfterTheExactPrefix) {
  EXPECT_TRUE(is_component_keyword_tag("d-component"));
  EXPECT_TRUE(is_component_keyword_tag("d-Component"));
  EXPECT_FALSE(is_component_keyword_tag("D-component"));
  EXPECT_FALSE(is_component_keyword_tag("d-components"));
  EXPECT_FALSE(is_component_keyword_tag("d-element"));
}

TEST(TagNamePredicates, VoidElementsFoldAsciiOnly) {
  EXPECT_TRUE(is_void_element("INPUT"));
  EXPECT_TRUE(is_void_element("Img"));
  EXPECT_TRUE(is_void_element("wbr"));
  // A trailing space is not trimmed, and "keygen" is not among the names this predicate accepts.
  EXPECT_FALSE(is_void_element("br "));
  EXPECT_FALSE(is_void_element("keygen"));
  EXPECT_FALSE(is_void_element(""));
}

TEST(AttributePredicates, ClientAttributeNames) {
  for (std::string_view name : {"$d-props", "d-$d-props", "@click", "d-@click", "x-on:click",
                                "d-x-on:submit"}) {
    EXPECT_TRUE(is_client_attribute_name(name)) << name;
  }
  // "d-d-@x" fails because only one leading "d-" is removed, leaving "d-@x". The bare "d-" leaves
  // an empty rest. "$D-props" fails because the props names compare exactly.
  for (std::string_view name : {"d-", "on:click", "click", "d-d-@x", "$D-props", ""}) {
    EXPECT_FALSE(is_client_attribute_name(name)) << name;
  }
}

TEST(AttributePredicates, IsAttributesDependOnTheTag) {
  EXPECT_TRUE(is_is_attribute("d-element", "IS"));
  EXPECT_TRUE(is_is_attribute("d-Element", "is"));
  EXPECT_FALSE(is_is_attribute("d-component", "IS"));
  EXPECT_TRUE(is_is_attribute("d-COMPONENT", "is"));
  EXPECT_FALSE(is_is_attribute("d-card", "is"));
  EXPECT_FALSE(is_is_attribute("div", "is"));

  EXPECT_TRUE(is_d_is_attribute("d-element", "d-IS"));
  // The "d-" of "d-is" stays exact even on "d-element"; only the "is" folds.
  EXPECT_FALSE(is_d_is_attribute("d-element", "D-is"));
  EXPECT_TRUE(is_d_is_attribute("d-component", "d-is"));
  EXPECT_FALSE(is_d_is_attribute("d-component", "d-Is"));
  EXPECT_FALSE(is_d_is_attribute("d-card", "d-is"));
}

TEST(BuiltinTagRules, TenTagsWithTheirGroups) {
  struct Case {
    std::string_view tag;
    std::optional<Groups> allowed;
    Groups required;
  };
  // An allowed list of std::nullopt leaves attributes unchecked (check_rules skips that step),
  // while an empty Groups allows none. The required groups of "d-fill", "d-component" and
  // "d-element" list "d-bind" as a member.
  const Case cases[] = {
      {"d-if", Groups{{"cond"}}, {{"cond"}}},
      {"d-elif", Groups{{"cond"}}, {{"cond"}}},
      {"d-else", Groups{}, {}},
      {"d-for", Groups{{"each"}}, {{"each"}}},
      {"d-empty", Groups{}, {}},
      {"d-raw", Groups{}, {}},
      {"d-fill", Groups{{"name", "d-name"}, {"data"}, {"fallback"}}, {{"name", "d-name", "d-bind"}}},
      {"d-slot", std::nullopt, {}},
      {"d-component", std::nullopt, {{"is", "d-is", "d-bind"}}},
      {"d-element", std::nullopt, {{"is", "d-is", "d-bind"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag));
    const syntax_tree::TagRules* rules = builtin_tag_rules(c.tag);
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(rules->allowed_attrs, c.allowed);
    EXPECT_EQ(rules->required_attrs, c.required);
    EXPECT_TRUE(rules->slot_data_fields.empty());
    EXPECT_TRUE(rules->required_slots.empty());
    // Only "d-element" restricts its slots, to "default".
    if (c.tag == "d-element") {
      EXPECT_EQ(rules->allowed_slots, std::vector<std::string>{"default"});
    } else {
      EXPECT_FALSE(rules->allowed_slots.has_value());
    }
  }
  // The built-in table is keyed exactly, so an unknown component and a mis-cased control-flow name
  // both give null.
  EXPECT_EQ(builtin_tag_rules("d-card"), nullptr);
  EXPECT_EQ(builtin_tag_rules("d-If"), nullptr);
}

TEST(BuiltinTagRules, LookupKeyAndCallerRules) {
  EXPECT_EQ(builtin_rules_key("d-COMPONENT"), "d-component");
  EXPECT_EQ(builtin_rules_key("d-Element"), "d-element");
  EXPECT_EQ(builtin_rules_key("D-element"), "D-element");
  EXPECT_EQ(builtin_rules_key("d-Card"), "d-Card");

  TagRulesMap caller;
  caller["d-card"].required_slots = {"a"};
  caller["d-Item"].required_slots = {"b"};
  caller["d-if"].required_slots = {"never"};
  caller["d-in"].required_slots = {"lowered"};
  // The caller map is searched under the lowered name, so "d-Card" finds "d-card" and "d-IN" finds
  // "d-in". The key "d-Item" is never reached, because "d-item" is compared exactly. "d-if"
  // returns the built-in rules even though the map has an entry for it.
  EXPECT_EQ(find_tag_rules("d-Card", caller), &caller["d-card"]);
  EXPECT_EQ(find_tag_rules("d-Item", caller), nullptr);  // caller keys compare exactly
  EXPECT_EQ(find_tag_rules("d-if", caller), builtin_tag_rules("d-if"));
  EXPECT_EQ(find_tag_rules("d-IN", caller), &caller["d-in"]);
  EXPECT_EQ(find_tag_rules("d-Component", caller), builtin_tag_rules("d-component"));
  EXPECT_EQ(find_tag_rules("span", caller), nullptr);
}

TEST(ControlFlowTables, PredecessorsListInTableOrder) {
  // format_tag_list shows the table order, "d-if" before "d-elif". Leaders and mis-cased names
  // have no predecessors.
  EXPECT_EQ(format_tag_list(control_flow_predecessors("d-elif")), "<d-if>, <d-elif>");
  EXPECT_EQ(format_tag_list(control_flow_predecessors("d-else")), "<d-if>, <d-elif>");
  EXPECT_EQ(format_tag_list(control_flow_predecessors("d-empty")), "<d-for>");
  EXPECT_TRUE(control_flow_predecessors("d-if").empty());
  EXPECT_TRUE(control_flow_predecessors("d-Else").empty());
}

}  // namespace
}  // namespace dravo::template_parser
