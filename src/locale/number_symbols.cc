#include "locale/number_symbols.h"

#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/locid.h>
#include <unicode/numsys.h>
#include <unicode/resbund.h>

#include <memory>
#include <optional>

#include "common/bounded_cache.h"
#include "common/quote_text.h"
#include "locale/icu_locale.h"

namespace dravo::i18n {
namespace {

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// The ten digits of a decimal numbering system the data knows, or nothing
// (unknown names, algorithmic systems such as "hebr", other radixes).
std::optional<std::array<std::string, 10>> decimal_digits(const icu::NumberingSystem* system) {
  if (system == nullptr || system->isAlgorithmic() || system->getRadix() != 10) return std::nullopt;
  const icu::UnicodeString description = system->getDescription();
  if (description.countChar32() != 10) return std::nullopt;
  std::array<std::string, 10> digits;
  int32_t offset = 0;
  for (std::string& digit : digits) {
    const int32_t next = description.moveIndex32(offset, 1);
    digit = utf8(description.tempSubStringBetween(offset, next));
    offset = next;
  }
  return digits;
}

std::optional<std::array<std::string, 10>> digits_by_name(std::string_view name) {
  if (name.empty() || name.size() > 32) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberingSystem> system(
      icu::NumberingSystem::createInstanceByName(std::string(name).c_str(), status));
  if (U_FAILURE(status)) return std::nullopt;
  return decimal_digits(system.get());
}

// Whether some locale on the fallback chain (root included) has number
// symbols for the numbering system.
bool has_symbols_for(const icu::Locale& locale, std::string_view system) {
  UErrorCode status = U_ZERO_ERROR;
  icu::ResourceBundle bundle(nullptr, locale, status);
  icu::ResourceBundle elements = bundle.getWithFallback("NumberElements", status);
  icu::ResourceBundle for_system = elements.getWithFallback(std::string(system).c_str(), status);
  icu::ResourceBundle symbols = for_system.getWithFallback("symbols", status);
  return U_SUCCESS(status);
}

// The locale's minimum grouping digits (CLDR "minimumGroupingDigits"),
// which the default formatter applies and the classic API does not report.
uint32_t minimum_grouping_digits(const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  icu::ResourceBundle bundle(nullptr, locale, status);
  icu::ResourceBundle elements = bundle.getWithFallback("NumberElements", status);
  const icu::UnicodeString value =
      elements.getWithFallback("minimumGroupingDigits", status).getString(status);
  if (U_FAILURE(status) || value.length() != 1 || value[0] < u'1' || value[0] > u'4') return 1;
  return static_cast<uint32_t>(value[0] - u'0');
}

I18nError data_error(std::string_view kind, std::string_view profile, std::string_view detail) {
  return i18n_error("I18N_FORMAT_DATA", "could not construct " + std::string(kind) + " profile " +
                                            quote_text(profile) + ": " + std::string(detail));
}

constexpr icu::DecimalFormatSymbols::ENumberFormatSymbol kDigitSymbols[10] = {
    icu::DecimalFormatSymbols::kZeroDigitSymbol,  icu::DecimalFormatSymbols::kOneDigitSymbol,
    icu::DecimalFormatSymbols::kTwoDigitSymbol,   icu::DecimalFormatSymbols::kThreeDigitSymbol,
    icu::DecimalFormatSymbols::kFourDigitSymbol,  icu::DecimalFormatSymbols::kFiveDigitSymbol,
    icu::DecimalFormatSymbols::kSixDigitSymbol,   icu::DecimalFormatSymbols::kSevenDigitSymbol,
    icu::DecimalFormatSymbols::kEightDigitSymbol, icu::DecimalFormatSymbols::kNineDigitSymbol,
};

// Points `locale` at the numbering system the symbols come from: "nu" only
// when the data knows it and has symbols for it somewhere on the fallback
// chain; otherwise the locale's default. Returns the digits of a known "nu",
// which it lends even to default symbols.
std::optional<std::array<std::string, 10>> resolve_numbering_system(const LocaleId& id,
                                                                   icu::Locale& locale,
                                                                   UErrorCode& status) {
  const std::optional<std::string_view> nu = unicode_keyword(id, "nu");
  if (!nu) return std::nullopt;
  auto digits = digits_by_name(*nu);
  locale.setUnicodeKeywordValue("nu", nullptr, status);
  if (digits && has_symbols_for(locale, *nu)) {
    locale.setUnicodeKeywordValue("nu", std::string(*nu), status);
  }
  return digits;
}

// The sign affixes. The plus affixes are the minus affixes with the plus
// sign in place of the minus sign, as the formatter derives them when it
// always shows the sign (asking it to do so would rebuild it, at twice the
// cost of everything else here).
void copy_sign_affixes(const icu::DecimalFormat& format, NumberSymbols& out) {
  const icu::DecimalFormatSymbols& symbols = *format.getDecimalFormatSymbols();
  const icu::UnicodeString& minus = symbols.getSymbol(icu::DecimalFormatSymbols::kMinusSignSymbol);
  const icu::UnicodeString& plus = symbols.getSymbol(icu::DecimalFormatSymbols::kPlusSignSymbol);
  icu::UnicodeString prefix, suffix;
  format.getNegativePrefix(prefix);
  format.getNegativeSuffix(suffix);
  out.minus_prefix = utf8(prefix);
  out.minus_suffix = utf8(suffix);
  if (!minus.isEmpty()) {
    prefix.findAndReplace(minus, plus);
    suffix.findAndReplace(minus, plus);
  }
  out.plus_prefix = utf8(prefix);
  out.plus_suffix = utf8(suffix);
}

void copy_grouping(const icu::DecimalFormat& format, const icu::Locale& locale,
                   NumberSymbols& out) {
  if (format.isGroupingUsed()) {
    out.primary_group = static_cast<uint32_t>(std::max(0, format.getGroupingSize()));
    out.secondary_group = static_cast<uint32_t>(std::max(0, format.getSecondaryGroupingSize()));
  }
  out.minimum_grouping = minimum_grouping_digits(locale);
}

}  // namespace

I18nResult<NumberSymbols> load_number_symbols(const LocaleId& locale, std::string_view kind,
                                              std::string_view profile) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale symbols_locale = to_icu_locale(locale);
  auto nu_digits = U_SUCCESS(status) ? resolve_numbering_system(locale, symbols_locale, status)
                                     : std::nullopt;
  std::unique_ptr<icu::NumberFormat> format(
      U_SUCCESS(status) ? icu::NumberFormat::createInstance(symbols_locale, UNUM_DECIMAL, status)
                        : nullptr);
  std::unique_ptr<icu::NumberingSystem> system(
      U_SUCCESS(status) ? icu::NumberingSystem::createInstance(symbols_locale, status) : nullptr);
  if (U_FAILURE(status)) return std::unexpected(data_error(kind, profile, u_errorName(status)));
  const auto* decimal_format = dynamic_cast<const icu::DecimalFormat*>(format.get());
  if (decimal_format == nullptr) {
    return std::unexpected(data_error(kind, profile, "the default formatter is not decimal"));
  }

  NumberSymbols out;
  const icu::DecimalFormatSymbols& symbols = *decimal_format->getDecimalFormatSymbols();
  out.decimal = utf8(symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
  out.grouping = utf8(symbols.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
  out.numbering_system = system->getName();
  if (nu_digits) {
    out.digits = std::move(*nu_digits);
  } else {
    for (size_t i = 0; i < 10; ++i) out.digits[i] = utf8(symbols.getSymbol(kDigitSymbols[i]));
  }
  copy_grouping(*decimal_format, symbols_locale, out);
  copy_sign_affixes(*decimal_format, out);
  return out;
}

I18nResult<std::shared_ptr<const NumberSymbols>> shared_number_symbols(const LocaleId& locale,
                                                                       std::string_view kind,
                                                                       std::string_view profile) {
  static BoundedCache<NumberSymbols> cache(128);
  return cache.get_or_build(to_string(locale),
                            [&] { return load_number_symbols(locale, kind, profile); });
}

}  // namespace dravo::i18n
