// Measurement unit formatting under a named unit profile.
//
// Writes an exact decimal quantity with a CLDR unit at the profile's width
// ("long", "short", "narrow"). The unit's display pattern is the one of the
// value's plural category (visible fraction digits count: "1.0" is not "1"
// in English), and the number is written with the locale's decimal
// formatting, sign included:
//
//   en long   "1"   meter              -> "1 meter"
//   en long   "1.0" meter              -> "1.0 meters"
//   en short  "-2"  kilometer-per-hour -> "-2 km/h"
//
// A pattern that spells the count out instead of holding a number is the
// result as it stands: ar long "2" meter -> "متران" (two meters).
//
// A unit identifier is lowercase ASCII letters, digits and "-"; whether it
// names a unit is the unit data's decision. Mixed units ("foot-and-inch"),
// which would split the value over several numbers, are refused.
//
// Errors, in this order: I18N_FORMAT_PROFILE_UNKNOWN (kind "unit"),
// I18N_UNIT_ID "unit ID {quoted} must use lowercase ASCII letters, digits,
// and '-'", I18N_FORMAT_LOCALE, I18N_FORMAT_NUMBER_VALUE, I18N_FORMAT_DATA
// "could not construct unit profile {quoted}: ..." (also for a unit the data
// does not have).
#ifndef DRAVO_LOCALE_UNIT_FORMAT_H_
#define DRAVO_LOCALE_UNIT_FORMAT_H_

#include <string>
#include <string_view>

#include "locale/format_registry.h"
#include "locale/i18n_error.h"

namespace dravo::i18n {

I18nResult<std::string> format_unit_with_profile(const ProfileMap<UnitProfile>& profiles,
                                                 std::string_view locale,
                                                 std::string_view profile,
                                                 std::string_view value, std::string_view unit);

}  // namespace dravo::i18n

#endif  // DRAVO_LOCALE_UNIT_FORMAT_H_
