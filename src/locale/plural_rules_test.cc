#include "locale/plural_rules.h"

#include <gtest/gtest.h>
#include <unicode/numberformatter.h>
#include <unicode/plurrule.h>

#include <memory>
#include <string>

#include "locale/plural_samples_test_support.h"

namespace dravo::i18n {
namespace {

// The category that ICU's rules give the formatted decimal text: the
// reference that every shortcut of select must agree with.
std::string formatted_category(const std::string& locale, PluralKind kind, const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale icu_locale = icu::Locale::forLanguageTag(locale, status);
  std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(
      icu_locale, kind == PluralKind::kOrdinal ? UPLURAL_TYPE_ORDINAL : UPLURAL_TYPE_CARDINAL,
      status));
  const auto formatted = icu::number::NumberFormatter::withLocale(icu_locale)
                             .precision(icu::number::Precision::unlimited())
                             .grouping(UNUM_GROUPING_OFF)
                             .formatDecimal(text, status);
  std::string out;
  rules->select(formatted, status).toUTF8String(out);
  EXPECT_TRUE(U_SUCCESS(status)) << locale << " " << text;
  return out;
}

TEST(PluralRulesTest, IntegersSelectAsTheirFormattedText) {
  const std::string integers[] = {"0",  "1",  "2",   "3",   "4",       "5",        "6",
                                  "7",  "8",  "10",  "11",  "12",      "13",       "14",
                                  "19", "20", "21",  "22",  "100",     "101",      "102",
                                  "103", "111", "1000", "1000000", "1000001", "999999999999999",
                                  "-0", "-1", "-2", "-11", "0001", "000000000000000000002"};
  for (const std::string& locale : available_locale_tags()) {
    const auto id = parse_locale_id(locale);
    ASSERT_TRUE(id) << locale;
    for (const PluralKind kind : {PluralKind::kCardinal, PluralKind::kOrdinal}) {
      const auto rules = load_plural_rules(*id, kind);
      ASSERT_TRUE(rules) << locale;
      for (const std::string& integer : integers) {
        EXPECT_EQ(rules->select(integer), formatted_category(locale, kind, integer))
            << locale << " " << integer;
      }
    }
  }
}

}  // namespace
}  // namespace dravo::i18n
