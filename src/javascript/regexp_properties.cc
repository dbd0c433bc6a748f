/*
 * Answers the naming questions of a property escape by looking names up in the tables of
 * regexp_property_names.h. Each of those tables is searched by bisection, while the seven
 * properties of strings are scanned in a plain list. valued_property chooses the value table that
 * is_property_value then searches. A lone name passes if it is either a binary property or a
 * General_Category value.
 */
#include "javascript/regexp_properties.h"

#include <algorithm>
#include <span>

#include "javascript/regexp_property_names.h"

namespace dravo::javascript {
namespace {

// Precondition: `sorted` ascends by std::string_view's ordering, or binary_search can miss names
// that are present; matching is exact and case-sensitive.
bool contains(std::span<const std::string_view> sorted, std::string_view name) {
  return std::binary_search(sorted.begin(), sorted.end(), name);
}

}  // namespace

std::optional<ValuedProperty> valued_property(std::string_view name) {
  if (contains(property_names::kGeneralCategoryProperty, name)) return ValuedProperty::kGeneralCategory;
  if (contains(property_names::kScriptProperty, name)) return ValuedProperty::kScript;
  return std::nullopt;
}

bool is_property_value(ValuedProperty property, std::string_view value) {
  // Every property other than kGeneralCategory searches the script values, so Script and
  // Script_Extensions share one list.
  return contains(property == ValuedProperty::kGeneralCategory ? property_names::kGeneralCategoryValue
                                                               : property_names::kScriptValue,
                  value);
}

bool is_lone_property(std::string_view name) {
  return contains(property_names::kBinaryProperty, name) ||
         contains(property_names::kGeneralCategoryValue, name);
}

bool is_string_property(std::string_view name) {
  // The language's table of properties of strings, which the Unicode data
  // keeps apart from its character properties (emoji-sequences.txt and
  // emoji-zwj-sequences.txt).
  static constexpr std::string_view kNames[] = {
      "Basic_Emoji", "Emoji_Keycap_Sequence", "RGI_Emoji_Modifier_Sequence",
      "RGI_Emoji_Flag_Sequence", "RGI_Emoji_Tag_Sequence", "RGI_Emoji_ZWJ_Sequence",
      "RGI_Emoji"};
  // Seven names, so a linear scan serves and the list needs no order.
  return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

}  // namespace dravo::javascript
