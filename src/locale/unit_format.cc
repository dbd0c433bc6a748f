#include "locale/unit_format.h"

#include <unicode/measunit.h>
#include <unicode/numberformatter.h>

#include <algorithm>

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
  return UNUM_UNIT_WIDTH_FULL_NAME;
}

// The pattern text around the number for the value's plural category.
I18nResult<NumberAffixes> unit_affixes(const LocaleId& locale, const UnitProfile& settings,
                                       std::string_view profile, std::string_view unit,
                                       const ExactDecimal& value) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::MeasureUnit measure = icu::MeasureUnit::forIdentifier(std::string(unit), status);
  if (U_SUCCESS(status) && measure.getComplexity(status) == icu::UMEASURE_UNIT_MIXED) {
    return std::unexpected(format_data_error("unit", profile, "mixed units are not supported"));
  }
  const PluralProbe probe = make_plural_probe(value);
  const icu::number::FormattedNumber formatted =
      icu::number::NumberFormatter::withLocale(to_icu_locale(locale))
          .unit(measure)
          .unitWidth(icu_width(settings.width))
          .precision(icu::number::Precision::minMaxFraction(probe.fraction_digits,
                                                             probe.fraction_digits))
          .formatDecimal(probe.text, status);
  if (U_FAILURE(status)) return std::unexpected(format_data_error("unit", profile, icu_error_text(status)));
  auto affixes = number_affixes(formatted);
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
  auto locale_id = parse_format_locale(locale);
  if (!locale_id) return std::unexpected(std::move(locale_id.error()));
  auto decimal = parse_format_value(value);
  if (!decimal) return std::unexpected(std::move(decimal.error()));
  auto symbols = load_number_symbols(*locale_id, "unit", profile);
  if (!symbols) return std::unexpected(std::move(symbols.error()));
  auto affixes = unit_affixes(*locale_id, **found, profile, unit, *decimal);
  if (!affixes) return std::unexpected(std::move(affixes.error()));
  return affixes->prefix + format_exact_decimal(*symbols, *decimal) + affixes->suffix;
}

}  // namespace dravo::i18n
