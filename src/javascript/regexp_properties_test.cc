/*
 * Checks the property tables and the lookups built on them. Every table must be non-empty and
 * strictly ascending, as the binary search in contains() needs. The newest scripts must be known
 * by long and short name. Lone names and values must match exactly and only within their own
 * property.
 */
#include "javascript/regexp_properties.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string_view>

#include "javascript/regexp_property_names.h"

namespace dravo::javascript {
namespace {

TEST(RegExpProperties, TablesAreSortedForTheBinarySearch) {
  const std::span<const std::string_view> tables[] = {
      property_names::kGeneralCategoryProperty, property_names::kScriptProperty,
      property_names::kBinaryProperty, property_names::kGeneralCategoryValue,
      property_names::kScriptValue};
  for (const auto& table : tables) {
    EXPECT_FALSE(table.empty());
    // Testing !(a < b) on each neighbouring pair flags both an out-of-order pair and a duplicate,
    // so names must strictly increase.
    EXPECT_TRUE(std::adjacent_find(table.begin(), table.end(),
                                   [](std::string_view a, std::string_view b) { return !(a < b); }) ==
                table.end());
  }
}

// The scripts of Unicode 16 and 17, which the linked ICU may not know, by
// long and short name.
TEST(RegExpProperties, ScriptsOfUnicode16And17) {
  const std::string_view scripts[] = {
      "Garay", "Gara", "Gurung_Khema", "Gukh", "Kirat_Rai", "Krai", "Ol_Onal", "Onao",
      "Sunuwar", "Sunu", "Todhri", "Todr", "Tulu_Tigalari", "Tutg", "Beria_Erfe", "Berf",
      "Sidetic", "Sidt", "Tai_Yo", "Tayo", "Tolong_Siki", "Tols"};
  // The inner checks do not depend on `property`; ASSERT_EQ stops the test at the first of the
  // four names not mapped to kScript.
  for (std::string_view property : {"Script", "sc", "Script_Extensions", "scx"}) {
    ASSERT_EQ(valued_property(property), ValuedProperty::kScript) << property;
    for (std::string_view script : scripts) {
      EXPECT_TRUE(is_property_value(ValuedProperty::kScript, script)) << script;
    }
  }
}

struct Case {
  std::string_view name;
  bool lone;
};

TEST(RegExpProperties, LoneNames) {
  // Among the refused names, the empty name fails too; "Script" is a valued property rather than a
  // lone one, and "Greek" is a script value that needs Script= or sc= before it.
  const Case cases[] = {
      {"Alphabetic", true}, {"Alpha", true}, {"space", true}, {"White_Space", true}, {"Lu", true},
      {"Letter", true}, {"digit", true}, {"Any", true}, {"ExtPict", true},
      // Names the matching of the data files would take, or that the
      // language leaves out.
      {"lu", false}, {"alpha", false}, {"WSpace", false}, {"Hyphen", false},
      {"Composition_Exclusion", false}, {"Other_Alphabetic", false}, {"Greek", false},
      {"Script", false}, {"RGI_Emoji", false}, {"", false}};
  for (const Case& c : cases) EXPECT_EQ(is_lone_property(c.name), c.lone) << c.name;
  EXPECT_TRUE(is_string_property("RGI_Emoji"));
  EXPECT_FALSE(is_string_property("Emoji_Test"));
}

TEST(RegExpProperties, ValuesBelongToTheirProperty) {
  EXPECT_EQ(valued_property("gc"), ValuedProperty::kGeneralCategory);
  EXPECT_EQ(valued_property("General_Category"), ValuedProperty::kGeneralCategory);
  EXPECT_FALSE(valued_property("Alphabetic").has_value());
  EXPECT_FALSE(valued_property("Block").has_value());
  // Names are case-sensitive, so "SC" is not the alias sc.
  EXPECT_FALSE(valued_property("SC").has_value());
  EXPECT_TRUE(is_property_value(ValuedProperty::kScript, "Katakana_Or_Hiragana"));
  EXPECT_TRUE(is_property_value(ValuedProperty::kScript, "Qaac"));
  EXPECT_TRUE(is_property_value(ValuedProperty::kScript, "Zzzz"));
  // Values do not cross over: a General_Category value is not a script, and a script is not a
  // category, because the property selects the table.
  EXPECT_FALSE(is_property_value(ValuedProperty::kScript, "Lu"));
  EXPECT_FALSE(is_property_value(ValuedProperty::kScript, "greek"));
  EXPECT_FALSE(is_property_value(ValuedProperty::kGeneralCategory, "Greek"));
  EXPECT_TRUE(is_property_value(ValuedProperty::kGeneralCategory, "Combining_Mark"));
}

}  // namespace
}  // namespace dravo::javascript
