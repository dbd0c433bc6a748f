// Currency formatting under a named currency profile.
//
// The amount is exact decimal text (exact_decimal.h), rounded half away from
// zero to the currency's number of fraction digits and shown with exactly
// that many, then written with the locale's currency pattern and the
// currency's short symbol (the code itself when the data has none) around
// the number that the locale's decimal formatter writes:
//
//   en  "1234.5" USD -> "$1,234.50"   "1234.5" JPY -> "¥1,235"
//   en  "1.2345" KWD -> "KWD 1.235"   "2.445" EUR  -> "€2.45"
//
// Errors, in this order: I18N_FORMAT_PROFILE_UNKNOWN, I18N_CURRENCY_CODE,
// I18N_FORMAT_LOCALE, I18N_FORMAT_NUMBER_VALUE (also when rounding carries
// the amount beyond 32768 integer digits), I18N_CURRENCY_ROUNDING_UNRATIFIED,
// I18N_FORMAT_DATA.
#ifndef DRAVO_LOCALE_CURRENCY_FORMAT_H_
#define DRAVO_LOCALE_CURRENCY_FORMAT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "locale/exact_decimal.h"
#include "locale/format_registry.h"
#include "locale/i18n_error.h"

namespace dravo::i18n {

// The fraction rules of one currency.
struct CurrencyFractions {
  uint8_t digits = 2;    // fraction digits, 0-15
  uint8_t rounding = 0;  // increment in units of the last digit; 0: none
  std::optional<uint8_t> cash_digits;    // 0-14
  std::optional<uint8_t> cash_rounding;  // 0-13 or 50
  bool operator==(const CurrencyFractions&) const = default;
};

// The rules of a code in the built-in table (70 codes whose rules differ
// from the default of 2 digits), or nothing.
std::optional<CurrencyFractions> lookup_currency_fractions(std::string_view code);

// Rounds at the `digits`-th fraction digit, halves away from zero, and shows
// exactly `digits` fraction digits ("9.995", 2 -> "10.00"; "1.5", 2 ->
// "1.50"). Nothing when the carry needs a position above 32767.
std::optional<ExactDecimal> round_to_fraction_digits(const ExactDecimal& value, uint32_t digits);

I18nResult<std::string> format_currency_with_profile(const ProfileMap<EmptyProfile>& profiles,
                                                     std::string_view locale,
                                                     std::string_view profile,
                                                     std::string_view value,
                                                     std::string_view currency);

}  // namespace dravo::i18n

#endif  // DRAVO_LOCALE_CURRENCY_FORMAT_H_
