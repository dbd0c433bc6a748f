// Where the number sits in text formatted by the CLDR services.
//
// Percent, currency, unit and relative-time texts are the locale's pattern
// around a number. The pattern text comes from formatting a probe with ICU;
// the number itself is always written by format_exact_decimal
// (number_format.h), which shows exact decimals of any length digit by
// digit. These helpers find the number in ICU's output so that the text
// around it can be kept and the number replaced.
#ifndef DRAVO_I18N_FORMATTED_SPAN_H_
#define DRAVO_I18N_FORMATTED_SPAN_H_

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
};

// The text around the digits, separators and fraction of the formatted
// number in `value` (signs stay in the affixes), or nothing when the value
// has no number field, more than one number, or cannot be read.
std::optional<NumberAffixes> number_affixes(const icu::FormattedValue& value);

// The decimal written as format_exact_decimal writes it but without sign
// affixes, for patterns that carry the sign or direction themselves.
std::string format_magnitude(const NumberSymbols& symbols, const ExactDecimal& value);

// The ICU error name of a status, for data error messages.
std::string icu_error_text(UErrorCode status);

}  // namespace dravo::i18n

#endif  // DRAVO_I18N_FORMATTED_SPAN_H_
