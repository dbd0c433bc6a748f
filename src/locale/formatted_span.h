// Where the number sits in text formatted by the CLDR services.
//
// Percent, currency, unit and relative-time texts are the locale's pattern
// around a number. The pattern text comes from formatting a probe with ICU;
// the number itself is always written by format_exact_decimal
// (number_format.h), which shows exact decimals of any length digit by
// digit. These helpers find the number in ICU's output so that the text
// around it can be kept and the number replaced.
#ifndef DRAVO_LOCALE_FORMATTED_SPAN_H_
#define DRAVO_LOCALE_FORMATTED_SPAN_H_

#include <string_view>
#include <unicode/formattedvalue.h>

#include <optional>
#include <string>

#include "locale/exact_decimal.h"
#include "locale/number_symbols.h"

namespace dravo::i18n {

// The text before and after the number of a formatted probe (UTF-8).
struct NumberAffixes {
  std::string prefix;
  std::string suffix;
  // False for a pattern that spells the count out instead of holding a
  // number (Arabic "متران", two meters): `prefix` is then the whole text
  // and no number is written into it.
  bool has_number = true;
};

// The text around `number`, or the pattern's own text when it has no number.
std::string place_number(const NumberAffixes& affixes, std::string_view number);

// The text around the digits, separators and fraction of the formatted
// number in `value` (signs stay in the affixes), or nothing when the value
// has no number field, more than one number, or cannot be read.
std::optional<NumberAffixes> number_affixes(const icu::FormattedValue& value);

// As number_affixes, but a value without any number field is its whole text
// with has_number false (plural patterns of units and relative times may
// hold no placeholder).
std::optional<NumberAffixes> pattern_affixes(const icu::FormattedValue& value);

// The decimal written as format_exact_decimal writes it but without sign
// affixes, for patterns that carry the sign or direction themselves.
std::string format_magnitude(const NumberSymbols& symbols, const ExactDecimal& value);

// The ICU error name of a status, for data error messages.
std::string icu_error_text(UErrorCode status);

}  // namespace dravo::i18n

#endif  // DRAVO_LOCALE_FORMATTED_SPAN_H_
