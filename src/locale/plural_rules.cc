#include "locale/plural_rules.h"

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/utypes.h>

#include "locale/exact_decimal.h"
#include "locale/plural_operands.h"
#include "locale/plural_rule_set.h"

namespace dravo::i18n {
namespace {

// Whether a plain decimal's digits stay within the limits of exact
// decimals on both sides of the point.
bool within_decimal_limits(std::string_view plain) {
  const size_t sign = !plain.empty() && (plain[0] == '-' || plain[0] == '+');
  const size_t point = plain.find('.');
  const size_t integer = (point == std::string_view::npos ? plain.size() : point) - sign;
  const size_t fraction = point == std::string_view::npos ? 0 : plain.size() - point - 1;
  const size_t limit = size_t(kMaxDecimalPosition) + 1;
  return integer <= limit && fraction <= limit;
}

}  // namespace

struct PluralRules::Impl {
  PluralRuleSet rules;
};

std::optional<std::string> PluralRules::select(std::string_view decimal) const {
  // Plain text (what messages hand over) is read in place; any other form
  // of exact decimal ("1.5e3", ".5") is first written plainly.
  std::string plain;
  auto operands = PluralOperands::of_plain(decimal);
  if (operands && !within_decimal_limits(decimal)) return std::nullopt;
  if (!operands) {
    auto value = parse_exact_decimal(decimal);
    if (!value) return std::nullopt;
    plain = decimal_to_plain_string(*value);
    operands = PluralOperands::of_plain(plain);
    if (!operands) return std::nullopt;
  }
  return std::string(impl_->rules.select(*operands));
}

I18nResult<PluralRules> load_plural_rules(const LocaleId& locale, PluralKind kind) {
  const bool ordinal = kind == PluralKind::kOrdinal;
  const std::string tag = to_string(locale);
  auto failure = [&](std::string_view why) {
    return std::unexpected(i18n_error(
        "I18N_PLURAL_DATA", std::string("could not load ") + (ordinal ? "ordinal" : "cardinal") +
                                " plural rules for " + tag + ": " + std::string(why)));
  };
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale icu_locale = icu::Locale::forLanguageTag(tag, status);
  if (U_FAILURE(status)) {
    // Long "-u-" extensions that ICU refuses bear on nothing plural.
    status = U_ZERO_ERROR;
    icu_locale = icu::Locale::forLanguageTag(to_string(locale.id), status);
    if (U_FAILURE(status)) return failure(u_errorName(status));
  }
  std::unique_ptr<icu::PluralRules> icu_rules(icu::PluralRules::forLocale(
      icu_locale, ordinal ? UPLURAL_TYPE_ORDINAL : UPLURAL_TYPE_CARDINAL, status));
  if (U_FAILURE(status) || !icu_rules) {
    return failure(u_errorName(U_FAILURE(status) ? status : U_MISSING_RESOURCE_ERROR));
  }
  // The rules are applied to exact operands here, not by ICU, which reads
  // the operands of a number through a double.
  std::string text;
  icu_rules->getRules().toUTF8String(text);
  auto rules = PluralRuleSet::parse(text);
  if (!rules) return failure("unreadable rule text");
  return PluralRules(std::make_shared<const PluralRules::Impl>(PluralRules::Impl{std::move(*rules)}));
}

}  // namespace dravo::i18n
