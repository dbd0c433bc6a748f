// Locale-aware number formatting under a named number profile.
//
// The value arrives as exact decimal text (exact_decimal.h) and is written
// digit by digit with the locale's symbols, digits and grouping
// (number_symbols.h), so any number of digits is shown exactly:
//
//   format_number_with_profile(profiles, "en", "plain", "0001234") -> "0,001,234"
//   format_number_with_profile(profiles, "de", "plain", "1234.5")  -> "1.234,5"
//
// The profile only has to exist. Errors, checked in this order:
// I18N_FORMAT_PROFILE_UNKNOWN, I18N_FORMAT_LOCALE, I18N_FORMAT_NUMBER_VALUE
// "invalid exact decimal {quoted value}: {description}", I18N_FORMAT_DATA.
#ifndef DRAVO_LOCALE_NUMBER_FORMAT_H_
#define DRAVO_LOCALE_NUMBER_FORMAT_H_

#include <string>
#include <string_view>

#include "locale/exact_decimal.h"
#include "locale/format_registry.h"
#include "locale/i18n_error.h"
#include "locale/number_symbols.h"

namespace dravo::i18n {

I18nResult<std::string> format_number_with_profile(const ProfileMap<NumberProfile>& profiles,
                                                   std::string_view locale,
                                                   std::string_view profile,
                                                   std::string_view value);

// Writes the decimal with the symbols: sign affixes around the digits, the
// integer digits grouped as the locale groups them (counting typed leading
// zeros), then the decimal separator and the fraction digits, never grouped.
std::string format_exact_decimal(const NumberSymbols& symbols, const ExactDecimal& value);

// The same without the sign affixes, for patterns that carry the sign or
// direction themselves.
std::string format_unsigned_decimal(const NumberSymbols& symbols, const ExactDecimal& value);

// The value text as an exact decimal, or I18N_FORMAT_NUMBER_VALUE.
I18nResult<ExactDecimal> parse_format_value(std::string_view value);

}  // namespace dravo::i18n

#endif  // DRAVO_LOCALE_NUMBER_FORMAT_H_
