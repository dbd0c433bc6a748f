/*
 * Checks PluralRules against ICU. For every available locale, both cardinal and ordinal, each
 * sample value must select the category that ICU's own rules give the same text after formatting.
 * A table of cases fixes the results that depend on exact digits, visible fraction zeros, other
 * decimal forms and the length limits.
 */
#include "locale/plural_rules.h"

#include <gtest/gtest.h>
#include <unicode/numberformatter.h>
#include <unicode/plurrule.h>

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "locale/plural_samples_test_support.h"

namespace dravo::i18n {
namespace {

// The category that ICU's rules give the formatted decimal text: the
// reference that every shortcut of select must agree with.
std::string formatted_category(const std::string& locale, PluralKind kind, const std::string& text) {
  // status passes through every ICU call and is checked only once, after select, so a failure
  // anywhere appears as one failed expectation naming the locale and value.
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale icu_locale = icu::Locale::forLanguageTag(locale, status);
  std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(
      icu_locale, kind == PluralKind::kOrdinal ? UPLURAL_TYPE_ORDINAL : UPLURAL_TYPE_CARDINAL,
      status));
  // Unlimited precision keeps every significant digit, and turning grouping off keeps separators
  // out of the text the rules read.
  const auto formatted = icu::number::NumberFormatter::withLocale(icu_locale)
                             .precision(icu::number::Precision::unlimited())
                             .grouping(UNUM_GROUPING_OFF)
                             .formatDecimal(text, status);
  std::string out;
  rules->select(formatted, status).toUTF8String(out);
  EXPECT_TRUE(U_SUCCESS(status)) << locale << " " << text;
  return out;
}

// Every value selects in every locale, both kinds, what ICU's rules give
// its formatted text.
void expect_categories_of_formatted_text(std::span<const std::string> values) {
  for (const std::string& locale : available_locale_tags()) {
    const auto id = parse_locale_id(locale);
    ASSERT_TRUE(id) << locale;
    for (const PluralKind kind : {PluralKind::kCardinal, PluralKind::kOrdinal}) {
      const auto rules = load_plural_rules(*id, kind);
      ASSERT_TRUE(rules) << locale;
      for (const std::string& value : values) {
        // select returns an optional, so the comparison also fails when select returns nothing.
        EXPECT_EQ(rules->select(value), formatted_category(locale, kind, value))
            << locale << " " << value;
      }
    }
  }
}

TEST(PluralRulesTest, IntegersSelectAsTheirFormattedText) {
  // Includes signs, leading zeros and "-0", which select must read as ICU reads them after
  // formatting. All values stay within 15 digits.
  const std::string integers[] = {"0",  "1",  "2",   "3",   "4",       "5",        "6",
                                  "7",  "8",  "10",  "11",  "12",      "13",       "14",
                                  "19", "20", "21",  "22",  "100",     "101",      "102",
                                  "103", "111", "1000", "1000000", "1000001", "999999999999999",
                                  "-0", "-1", "-2", "-11", "0001", "000000000000000000002"};
  expect_categories_of_formatted_text(integers);
}

// Decimals of at most 15 digits, which ICU reads exactly; no trailing
// fraction zeros, which ICU's formatter drops before the rules see them.
TEST(PluralRulesTest, DecimalsSelectAsTheirFormattedText) {
  const std::string decimals[] = {"0.5",  "1.5",   "0.05",   "0.1",    "1.1",    "2.1",
                                  "0.11", "1.21",  "2.25",   "3.5",    "11.5",   "0.001",
                                  "0.02", "100.5", "1.01",   "21.11",  "0.000001", "12.345",
                                  "-1.5", "-0.1",  "123456.789012345", "1000000.5"};
  expect_categories_of_formatted_text(decimals);
}

TEST(PluralRulesTest, OperandsComeFromTheExactText) {
  const auto select = [](std::string_view locale, PluralKind kind, std::string_view value) {
    // The rules are loaded for each case, so each case names its own locale and kind.
    return load_plural_rules(*parse_locale_id(locale), kind)->select(value);
  };
  struct Case {
    std::string_view locale;
    PluralKind kind;
    std::string value;
    std::optional<std::string> expected;
  };
  // The first group is longer than a double holds exactly, and its categories depend on the last
  // digits, which the exact operands keep. A trailing fraction zero is a visible digit, so "0.110"
  // can differ from "0.11". Forms such as "0.1e1", ".5" and "+2" are read as plain text. At the
  // limits, 32768 integer digits still select, while 32769 integer or fraction digits give
  // nothing, as do "1.", non-numbers and the empty string.
  const Case cases[] = {
      // More digits than a double holds.
      {"en", PluralKind::kCardinal, "1000000000000000001", "other"},
      {"ru", PluralKind::kCardinal, "12345678901234567891", "one"},
      {"pl", PluralKind::kCardinal, "1000000000000000001", "many"},
      {"ar", PluralKind::kCardinal, "999999999999999999", "many"},
      {"ar", PluralKind::kCardinal, "123456789012345678901.5", "other"},
      {"en", PluralKind::kOrdinal, "100000000000000000000000000000000000000000122", "two"},
      {"fr", PluralKind::kCardinal, "1" + std::string(40, '0'), "many"},
      // Trailing fraction zeros are visible digits ("1.0" is not "1").
      {"en", PluralKind::kCardinal, "1.0", "other"},
      {"en", PluralKind::kCardinal, "1", "one"},
      {"lv", PluralKind::kCardinal, "0.11", "zero"},
      {"lv", PluralKind::kCardinal, "0.110", "other"},
      {"lv", PluralKind::kCardinal, "0.1", "one"},
      // Other forms of exact decimals are read as their plain text.
      {"en", PluralKind::kCardinal, "0.1e1", "one"},
      {"en", PluralKind::kCardinal, ".5", "other"},
      {"en", PluralKind::kOrdinal, "+2", "two"},
      // The limits of exact decimals.
      {"en", PluralKind::kCardinal, std::string(32768, '9'), "other"},
      {"en", PluralKind::kCardinal, "1" + std::string(32768, '0'), std::nullopt},
      {"en", PluralKind::kCardinal, "0." + std::string(32769, '1'), std::nullopt},
      {"en", PluralKind::kCardinal, "1.", std::nullopt},
      {"en", PluralKind::kCardinal, "abc", std::nullopt},
      {"en", PluralKind::kCardinal, "", std::nullopt},
  };
  for (const Case& c : cases) {
    // Messages show at most 30 characters of the value, because some cases are 32768 digits long.
    EXPECT_EQ(select(c.locale, c.kind, c.value), c.expected) << c.locale << " " << c.value.substr(0, 30);
  }
}

}  // namespace
}  // namespace dravo::i18n
