// The names that a Unicode property escape (\p{...}, \P{...}) of a regular
// expression may use.
//
// An escape names a property and a value (\p{Script=Garay}, \p{sc=Gara},
// \p{gc=Lu}) or a lone name, which is a binary property or a value of
// General_Category (\p{Alphabetic}, \p{Alpha}, \p{Lu}, \p{Letter}). The
// names are matched exactly, without the loose matching of the Unicode data
// files (\p{lu} and \p{Script=greek} are refused). The values are those of
// Unicode 17.0, the release of the identifier tables (common/unicode17.h),
// whatever release the linked ICU has; regexp_property_names.h lists them.
#ifndef DRAVO_JAVASCRIPT_REGEXP_PROPERTIES_H_
#define DRAVO_JAVASCRIPT_REGEXP_PROPERTIES_H_

#include <optional>
#include <string_view>

namespace dravo::javascript {

// The properties that take a value after "=".
enum class ValuedProperty { kGeneralCategory, kScript };

// General_Category and gc; Script, sc, Script_Extensions and scx (which take
// the script values); nothing for any other name.
std::optional<ValuedProperty> valued_property(std::string_view name);

// Whether `value` names a value of `property`, long or short name or alias.
bool is_property_value(ValuedProperty property, std::string_view value);

// Whether a lone name is a binary property or a General_Category value.
bool is_lone_property(std::string_view name);

// Whether a lone name is a property of strings (RGI_Emoji, ...), which only
// the v flag allows.
bool is_string_property(std::string_view name);

}  // namespace dravo::javascript

#endif  // DRAVO_JAVASCRIPT_REGEXP_PROPERTIES_H_
