// CLDR plural rules of one locale, cardinal or ordinal, applied to exact
// decimal text.
//
//   auto rules = load_plural_rules(*parse_locale_id("en"), PluralKind::kOrdinal);
//   rules->select("2")   -> "two"
//   rules->select("1.5") -> "other" (cardinal rules: "other" as well)
//
// The value is read exactly, at any length: the rules' operands come from
// its digits (plural_operands.h), never from a double, so
// "1000000000000000001" is not "one" in English. "1.50" has two visible
// fraction digits, so rules that look at fraction digits see them as
// written. The rule texts come from the locale data (ICU); they are applied
// here (plural_rule_set.h), as ICU would read its operands through a double.
#ifndef DRAVO_LOCALE_PLURAL_RULES_H_
#define DRAVO_LOCALE_PLURAL_RULES_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "locale/i18n_error.h"
#include "locale/locale_id.h"

namespace dravo::i18n {

enum class PluralKind { kCardinal, kOrdinal };

class PluralRules {
 public:
  struct Impl;
  explicit PluralRules(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}

  // The category ("zero", "one", "two", "few", "many", "other") of a plain
  // decimal ("-12.50"); nothing for text that is no exact decimal or lies
  // beyond the range of exact decimals.
  std::optional<std::string> select(std::string_view decimal) const;

 private:
  std::shared_ptr<const Impl> impl_;  // shared by copies; never changed
};

// I18N_PLURAL_DATA "could not load {cardinal|ordinal} plural rules for
// {locale}: {ICU error}" when the data cannot be loaded. Locales without
// rules of their own get the root rules.
I18nResult<PluralRules> load_plural_rules(const LocaleId& locale, PluralKind kind);

}  // namespace dravo::i18n

#endif  // DRAVO_LOCALE_PLURAL_RULES_H_
