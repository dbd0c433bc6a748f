// List formatting under a named list profile.
//
// Joins texts into one phrase with the locale's conjunction ("and") or
// disjunction ("or") list patterns of the profile's width ("wide", "short",
// "narrow"); the values go into the patterns exactly as given, and where the
// data makes a connector depend on the following value (Spanish "y" / "e")
// the value's text decides:
//
//   en and/wide  []                  -> ""
//   en and/wide  ["a"]               -> "a"
//   en and/wide  ["a", "b", "c"]     -> "a, b, and c"
//   en or/wide   ["a", "b"]          -> "a or b"
//
// Errors, in this order: I18N_FORMAT_PROFILE_UNKNOWN (kind "list"),
// I18N_FORMAT_LOCALE, I18N_FORMAT_DATA "could not construct list profile
// {quoted}: ...".
#ifndef DRAVO_LOCALE_LIST_FORMAT_H_
#define DRAVO_LOCALE_LIST_FORMAT_H_

#include <span>
#include <string>
#include <string_view>

#include "locale/format_registry.h"
#include "locale/i18n_error.h"

namespace dravo::i18n {

I18nResult<std::string> format_list_with_profile(const ProfileMap<ListProfile>& profiles,
                                                 std::string_view locale,
                                                 std::string_view profile,
                                                 std::span<const std::string> values);
// The same for values given as views.
I18nResult<std::string> format_list_with_profile(const ProfileMap<ListProfile>& profiles,
                                                 std::string_view locale,
                                                 std::string_view profile,
                                                 std::span<const std::string_view> values);

}  // namespace dravo::i18n

#endif  // DRAVO_LOCALE_LIST_FORMAT_H_
