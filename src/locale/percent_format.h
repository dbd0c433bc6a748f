// Percent formatting under a named percent profile.
//
// The value is a ratio given as exact decimal text (exact_decimal.h): 0.25
// is written as 25 percent. It is multiplied by 100 exactly (the digits move
// two places; typed leading zeros drop out, typed fraction zeros stay) and
// written with the locale's percent pattern around the number that the
// locale's decimal formatter writes (number_format.h):
//
//   en  "0.25" -> "25%"    "0.070" -> "7.0%"   "-0.5" -> "-50%"   "+0.5" -> "+50%"
//   ar-EG "0.5" -> the Arabic-Indic digits and U+066A ARABIC PERCENT SIGN
//
// Errors, in this order: I18N_FORMAT_PROFILE_UNKNOWN, I18N_FORMAT_LOCALE,
// the number parser's data errors (number_parse.h), I18N_FORMAT_NUMBER_VALUE,
// I18N_PERCENT_VALUE "percent ratio is too large to multiply by 100",
// I18N_FORMAT_DATA.
#ifndef DRAVO_LOCALE_PERCENT_FORMAT_H_
#define DRAVO_LOCALE_PERCENT_FORMAT_H_

#include <memory>
#include <string>
#include <string_view>

#include "locale/exact_decimal.h"
#include "locale/format_registry.h"
#include "locale/formatted_span.h"
#include "locale/i18n_error.h"
#include "locale/locale_id.h"
#include "locale/number_symbols.h"

namespace dravo::i18n {

// The locale's percent formatter: its decimal symbols and the pattern text
// around the number for each display.
struct PercentFormatter {
  NumberSymbols symbols;   // of the decimal formatter
  NumberAffixes standard;  // the unsigned pattern
  NumberAffixes minus;     // the signed pattern with the minus sign
  NumberAffixes plus;      // the signed pattern with the plus sign
};

// Standard: a minus sign selects the signed pattern, anything else the
// unsigned one (an explicit plus shows through the decimal's plus affixes).
// AlwaysSign: the signed pattern with the minus or the plus sign.
enum class PercentDisplay { kStandard, kAlwaysSign };

// Builds the formatter; data failures are I18N_FORMAT_DATA "could not
// construct {kind} profile {quoted profile}: ...".
I18nResult<PercentFormatter> build_percent_formatter(const LocaleId& locale,
                                                     std::string_view kind,
                                                     std::string_view profile);

// The formatter of build_percent_formatter, kept for the most recently used
// locales (it depends on the locale alone). Safe to call from several threads.
I18nResult<std::shared_ptr<const PercentFormatter>> shared_percent_formatter(
    const LocaleId& locale, std::string_view kind, std::string_view profile);

// Writes `number` (already a percentage, not multiplied here).
std::string write_percent(const PercentFormatter& formatter, const ExactDecimal& number,
                          PercentDisplay display);

// Every "%" replaced by U+066A when the numbering system is "arab" or
// "arabext"; otherwise the text unchanged.
std::string apply_arabic_percent_sign(std::string_view text, std::string_view numbering_system);

// The ratio times 100 with its leading zeros trimmed, or I18N_PERCENT_VALUE
// when a non-zero ratio would need a position above 32767 (a zero that large
// simply becomes zero).
I18nResult<ExactDecimal> ratio_to_percent(ExactDecimal ratio);

I18nResult<std::string> format_percent_with_profile(const ProfileMap<PercentProfile>& profiles,
                                                    std::string_view locale,
                                                    std::string_view profile,
                                                    std::string_view value);

}  // namespace dravo::i18n

#endif  // DRAVO_LOCALE_PERCENT_FORMAT_H_
