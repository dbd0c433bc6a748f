#include "locale/plural_rules.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/plurrule.h>
#include <unicode/utypes.h>

#include "locale/exact_decimal.h"

namespace dravo::i18n {

struct PluralRules::Impl {
  std::unique_ptr<icu::PluralRules> rules;
  icu::number::LocalizedNumberFormatter formatter;
};

std::optional<std::string> PluralRules::select(std::string_view decimal) const {
  // The exact-decimal reader bounds the digits ICU is given.
  auto value = parse_exact_decimal(decimal);
  if (!value) return std::nullopt;
  std::string plain = decimal_to_plain_string(*value);
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString category;
  const size_t digits = plain.size() - (plain.front() == '-' || plain.front() == '+');
  if (plain.find('.') == std::string::npos && digits <= 15) {
    // An integer of up to 15 digits is exact as a double, and a double
    // integer has the operands of the text (no visible fraction digits): the
    // rules read it without the formatting pass, which costs most of a call.
    category = impl_->rules->select(std::strtod(plain.c_str(), nullptr));
  } else {
    icu::number::FormattedNumber formatted = impl_->formatter.formatDecimal(
        icu::StringPiece(plain.data(), static_cast<int32_t>(plain.size())), status);
    if (U_FAILURE(status)) return std::nullopt;
    category = impl_->rules->select(formatted, status);
    if (U_FAILURE(status)) return std::nullopt;
  }
  std::string out;
  category.toUTF8String(out);
  return out;
}

I18nResult<PluralRules> load_plural_rules(const LocaleId& locale, PluralKind kind) {
  const bool ordinal = kind == PluralKind::kOrdinal;
  const std::string tag = to_string(locale);
  auto failure = [&](UErrorCode status) {
    return std::unexpected(i18n_error(
        "I18N_PLURAL_DATA", std::string("could not load ") + (ordinal ? "ordinal" : "cardinal") +
                                " plural rules for " + tag + ": " + u_errorName(status)));
  };
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale icu_locale = icu::Locale::forLanguageTag(tag, status);
  if (U_FAILURE(status)) {
    // Long "-u-" extensions that ICU refuses bear on nothing plural.
    status = U_ZERO_ERROR;
    icu_locale = icu::Locale::forLanguageTag(to_string(locale.id), status);
    if (U_FAILURE(status)) return failure(status);
  }
  auto impl = std::make_shared<PluralRules::Impl>();
  impl->rules.reset(icu::PluralRules::forLocale(
      icu_locale, ordinal ? UPLURAL_TYPE_ORDINAL : UPLURAL_TYPE_CARDINAL, status));
  if (U_FAILURE(status) || !impl->rules) return failure(U_FAILURE(status) ? status : U_MISSING_RESOURCE_ERROR);
  impl->formatter = icu::number::NumberFormatter::withLocale(icu_locale)
                        .precision(icu::number::Precision::unlimited())
                        .grouping(UNUM_GROUPING_OFF);
  return PluralRules(std::move(impl));
}

}  // namespace dravo::i18n
