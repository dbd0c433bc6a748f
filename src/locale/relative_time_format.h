// Relative-time formatting under a named relative-time profile.
//
// Writes a signed number of days as a relative phrase in the numeric style
// of the locale's long relative-day patterns: the direction is past for a
// value written with a minus sign ("-0" included) and future otherwise; the
// pattern is the one of the magnitude's plural category (visible fraction
// digits count); the magnitude is written without sign, exactly, with the
// locale's decimal formatting. Words such as "yesterday" are never used:
//
//   en  "1" -> "in 1 day"   "-1" -> "1 day ago"   "0" -> "in 0 days"
//   en  "+3" -> "in 3 days" "-0" -> "0 days ago"  "2.5" -> "in 2.5 days"
//
// A pattern without a number is the result as it stands: he "2" -> "בעוד
// יומיים" (in two days).
//
// Errors, in this order: I18N_FORMAT_PROFILE_UNKNOWN (kind "relative_time"),
// I18N_RELATIVE_TIME_UNIT "relative-time profile {quoted} requires unit
// 'day'; got {quoted}", I18N_FORMAT_LOCALE, I18N_FORMAT_NUMBER_VALUE,
// I18N_FORMAT_DATA.
#ifndef DRAVO_LOCALE_RELATIVE_TIME_FORMAT_H_
#define DRAVO_LOCALE_RELATIVE_TIME_FORMAT_H_

#include <string>
#include <string_view>

#include "locale/format_registry.h"
#include "locale/i18n_error.h"

namespace dravo::i18n {

I18nResult<std::string> format_relative_time_with_profile(
    const ProfileMap<RelativeTimeProfile>& profiles, std::string_view locale,
    std::string_view profile, std::string_view value, std::string_view unit);

}  // namespace dravo::i18n

#endif  // DRAVO_LOCALE_RELATIVE_TIME_FORMAT_H_
