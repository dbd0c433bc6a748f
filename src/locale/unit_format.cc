/*
 * Formats an exact decimal with a measurement unit. ICU formats a probe number chosen for the
 * value's plural category at the profile's width, the text around that number is kept as affixes,
 * and the full value, written with the locale's number symbols, is placed between them.
 * format_unit_with_profile checks the profile, unit ID, locale and value, then loads symbols, and
 * only after that reaches the unit data, so the first step that fails decides the error. Built ICU
 * formatters are kept in a shared bounded cache and looked up through unit_formatter.
 */
#include "locale/unit_format.h"

#include <memory>
#include <string>
#include <unicode/measunit.h>
#include <unicode/numberformatter.h>

#include <algorithm>

#include "common/bounded_cache.h"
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

// Plain ASCII range tests, so the current C locale has no effect. An empty ID is refused; "-" and
// "1" pass here and are rejected later by the unit data.
bool is_unit_id(std::string_view unit) {
  return !unit.empty() && std::all_of(unit.begin(), unit.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

UNumberUnitWidth icu_width(UnitWidth width) {
  switch (width) {
    case UnitWidth::kLong:
      return UNUM_UNIT_WIDTH_FULL_NAME;
    case UnitWidth::kShort:
      return UNUM_UNIT_WIDTH_SHORT;
    case UnitWidth::kNarrow:
      return UNUM_UNIT_WIDTH_NARROW;
  }
  // Reached only for a value outside the three enumerators.
  return UNUM_UNIT_WIDTH_FULL_NAME;
}

// The formatter of a unit at a width for probes with `fraction_digits`
// fraction digits. ICU formatters are immutable and may format from several
// threads at once; a kept one also skips ICU's per-call setup, which it
// does only for formatters used more than a few times.
I18nResult<std::shared_ptr<const icu::number::LocalizedNumberFormatter>> unit_formatter(
    const LocaleId& locale, UnitWidth width, std::string_view profile, std::string_view unit,
    int32_t fraction_digits) {
  // Function-local static, so every call and thread shares one cache of 128 entries. The profile
  // name is left out of the key because the built formatter does not depend on it.
  static BoundedCache<icu::number::LocalizedNumberFormatter> cache(128);
  const std::string key = to_string(locale) + '|' + std::string(unit) + '|' +
                          std::to_string(static_cast<int>(width)) + '|' +
                          std::to_string(fraction_digits);
  return cache.get_or_build(key, [&]() -> I18nResult<icu::number::LocalizedNumberFormatter> {
    UErrorCode status = U_ZERO_ERROR;
    const icu::MeasureUnit measure = icu::MeasureUnit::forIdentifier(std::string(unit), status);
    // Mixed units such as "foot-and-inch" are refused before the general failure check, so they
    // get their own message.
    if (U_SUCCESS(status) && measure.getComplexity(status) == icu::UMEASURE_UNIT_MIXED) {
      return std::unexpected(format_data_error("unit", profile, "mixed units are not supported"));
    }
    if (U_FAILURE(status)) {
      return std::unexpected(format_data_error("unit", profile, icu_error_text(status)));
    }
    // Minimum and maximum fraction digits are equal, so the probe keeps exactly its visible
    // fraction digits; this is what makes "1.0" select a different English pattern from "1".
    return icu::number::NumberFormatter::withLocale(to_icu_locale(locale))
        .unit(measure)
        .unitWidth(icu_width(width))
        .precision(icu::number::Precision::minMaxFraction(fraction_digits, fraction_digits));
  });
}

// The pattern text around the number for the value's plural category; a
// pattern without a number is its own text.
I18nResult<NumberAffixes> unit_affixes(const LocaleId& locale, const UnitProfile& settings,
                                       std::string_view profile, std::string_view unit,
                                       const ExactDecimal& value) {
  // The probe's fraction-digit count is part of the cache key, so values with different visible
  // fractions use separate formatters.
  const PluralProbe probe = make_plural_probe(value);
  auto formatter = unit_formatter(locale, settings.width, profile, unit, probe.fraction_digits);
  if (!formatter) return std::unexpected(std::move(formatter.error()));
  UErrorCode status = U_ZERO_ERROR;
  const icu::number::FormattedNumber formatted = (*formatter)->formatDecimal(probe.text, status);
  if (U_FAILURE(status)) return std::unexpected(format_data_error("unit", profile, icu_error_text(status)));
  // Produces nothing when no number position is found, and that case is reported as an
  // I18N_FORMAT_DATA error.
  auto affixes = pattern_affixes(formatted);
  if (!affixes) return std::unexpected(format_data_error("unit", profile, "the unit pattern has no number"));
  return std::move(*affixes);
}

}  // namespace

I18nResult<std::string> format_unit_with_profile(const ProfileMap<UnitProfile>& profiles,
                                                 std::string_view locale,
                                                 std::string_view profile,
                                                 std::string_view value, std::string_view unit) {
  auto found = find_profile(profiles, "unit", profile);
  if (!found) return std::unexpected(std::move(found.error()));
  if (!is_unit_id(unit)) {
    return std::unexpected(i18n_error("I18N_UNIT_ID", "unit ID " + quote_text(unit) +
                                                          " must use lowercase ASCII letters, "
                                                          "digits, and '-'"));
  }
  auto locale_id = find_format_locale(locale);
  if (!locale_id) return std::unexpected(std::move(locale_id.error()));
  auto decimal = parse_format_value(value);
  if (!decimal) return std::unexpected(std::move(decimal.error()));
  // Symbols are loaded before any unit data, so their errors come ahead of unknown-unit errors.
  auto symbols = shared_number_symbols((*locale_id)->id, "unit", profile);
  if (!symbols) return std::unexpected(std::move(symbols.error()));
  auto affixes = unit_affixes((*locale_id)->id, **found, profile, unit, *decimal);
  if (!affixes) return std::unexpected(std::move(affixes.error()));
  // The number comes from the exact decimal, not from ICU's rendering of the probe, so every digit
  // of a very long value is kept.
  return place_number(*affixes, format_exact_decimal(**symbols, *decimal));
}

}  // namespace dravo::i18n
