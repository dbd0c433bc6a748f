/*
 * Formats a signed day count as a relative-time phrase. The sign picks past or future. ICU's
 * relative-date formatter, given the short plural probe, supplies the phrase around the number.
 * The exact magnitude is formatted separately and placed in that phrase. Formatters are pooled per
 * locale and probe fraction-digit count, because each one carries a number format fixed to that
 * count.
 */
#include "locale/relative_time_format.h"

#include <string>
#include <unicode/decimfmt.h>
#include <unicode/reldatefmt.h>

#include <cstdlib>
#include <memory>

#include "common/object_pool.h"
#include "common/quote_text.h"
#include "locale/format_data_error.h"
#include "locale/formatted_span.h"
#include "locale/icu_locale.h"
#include "locale/locale_id.h"
#include "locale/number_format.h"
#include "locale/number_symbols.h"
#include "locale/plural_probe.h"

namespace dravo::i18n {
namespace {

// The phrase around the number for the direction and the probe's plural
// category. The probe (at most 7 integer and 8 fraction digits) survives
// the round trip through a double that the relative-time formatter takes.
I18nResult<NumberAffixes> day_affixes(const FormatLocale& locale, std::string_view profile,
                                      const PluralProbe& probe, bool past) {
  const auto fail = [&](UErrorCode status) {
    return std::unexpected(format_data_error("relative_time", profile, icu_error_text(status)));
  };
  // Formatters are lent one caller at a time: ICU does not promise that
  // one may format from several threads at once.
  static ObjectPool<icu::RelativeDateTimeFormatter> pool(64);
  // The key includes fraction_digits because each formatter shows exactly that many fraction
  // digits. A formatter made for another count would show the probe with different visible digits
  // and could pick another plural form.
  auto formatter = pool.borrow(
      locale.text + '|' + std::to_string(probe.fraction_digits),
      [&]() -> I18nResult<icu::RelativeDateTimeFormatter> {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale icu_locale = to_icu_locale(locale.id);
        std::unique_ptr<icu::NumberFormat> numbers(
            icu::NumberFormat::createInstance(icu_locale, status));
        if (U_FAILURE(status)) return fail(status);
        // Setting both minimum and maximum makes the number show exactly the probe's fraction
        // digits, trailing zeros included; for example, 2 for "1.50".
        numbers->setMinimumFractionDigits(probe.fraction_digits);
        numbers->setMaximumFractionDigits(probe.fraction_digits);
        // The formatter takes ownership of the number format, which is why it is released here.
        icu::RelativeDateTimeFormatter made(icu_locale, numbers.release(), UDAT_STYLE_LONG,
                                            UDISPCTX_CAPITALIZATION_NONE, status);
        if (U_FAILURE(status)) return fail(status);
        return made;
      });
  if (!formatter) return std::unexpected(std::move(formatter.error()));
  UErrorCode status = U_ZERO_ERROR;
  // Only the affixes of this result are kept; the number ICU writes from the double is replaced by
  // the exact magnitude.
  const icu::FormattedRelativeDateTime formatted = (*formatter)->formatToValue(
      std::strtod(probe.text.c_str(), nullptr), past ? UDAT_DIRECTION_LAST : UDAT_DIRECTION_NEXT,
      UDAT_RELATIVE_DAYS, status);
  if (U_FAILURE(status)) return fail(status);
  auto affixes = pattern_affixes(formatted);
  if (!affixes) {
    return std::unexpected(
        format_data_error("relative_time", profile, "the relative-day pattern has no number"));
  }
  return std::move(*affixes);
}

}  // namespace

I18nResult<std::string> format_relative_time_with_profile(
    const ProfileMap<RelativeTimeProfile>& profiles, std::string_view locale,
    std::string_view profile, std::string_view value, std::string_view unit) {
  auto found = find_profile(profiles, "relative_time", profile);
  if (!found) return std::unexpected(std::move(found.error()));
  // The unit is checked right after the profile, before the locale or value is read, so a wrong
  // unit is reported ahead of other input errors.
  if (unit != "day") {
    return std::unexpected(i18n_error("I18N_RELATIVE_TIME_UNIT",
                                      "relative-time profile " + quote_text(profile) +
                                          " requires unit 'day'; got " + quote_text(unit)));
  }
  auto locale_id = find_format_locale(locale);
  if (!locale_id) return std::unexpected(std::move(locale_id.error()));
  auto decimal = parse_format_value(value);
  if (!decimal) return std::unexpected(std::move(decimal.error()));
  auto symbols = shared_number_symbols((*locale_id)->id, "relative_time", profile);
  if (!symbols) return std::unexpected(std::move(symbols.error()));
  // Negative values take the past direction; all others take the future.
  const bool past = decimal->sign() == DecimalSign::kMinus;
  auto affixes = day_affixes(**locale_id, profile, make_plural_probe(*decimal), past);
  if (!affixes) return std::unexpected(std::move(affixes.error()));
  // The direction is in the phrase; the magnitude goes in without sign.
  return place_number(*affixes, format_magnitude(**symbols, *decimal));
}

}  // namespace dravo::i18n
