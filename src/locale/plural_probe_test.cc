/*
 * Two checks of make_plural_probe. The first compares probe text with hand-traced cases. The
 * second checks that, in every available locale, the probe selects the same cardinal category as
 * the full value, for seeded long values and two edge cases.
 */
#include "locale/plural_probe.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "locale/plural_rules.h"
#include "locale/plural_samples_test_support.h"

namespace dravo::i18n {
namespace {

TEST(PluralProbeTest, KeepsWhatTheRulesRead) {
  // Traced examples: "12345678" has 8 integer digits, so it becomes "1" followed by its last six
  // digits, giving "1345678". "0.500000000" keeps its last 8 fraction digits "00000000", and
  // because the dropped 5 was non-zero, the first of those becomes 1, giving "0.10000000".
  const std::pair<std::string, std::string> cases[] = {
      {"1", "1"},
      {"-1.0", "1.0"},
      {"007", "7"},
      {"1234567", "1234567"},
      {"12345678", "1345678"},
      {"1000000000", "1000000"},
      {"0.12345678", "0.12345678"},
      {"0.123456789", "0.23456789"},
      {"0.100000000", "0.10000000"},
      {"0.000000001", "0.00000001"},
      {"0.500000000", "0.10000000"},
      {"1." + std::string(32768, '0'), "1.00000000"},
      {std::string(32768, '9'), "1999999"},
  };
  for (const auto& [value, expected] : cases) {
    const PluralProbe probe = make_plural_probe(*parse_exact_decimal(value));
    // Only the first 40 characters are compared and only 20 of the input are printed, so a failing
    // 32768-digit case gives a short message.
    EXPECT_EQ(probe.text.substr(0, 40), expected) << value.substr(0, 20);
    const size_t point = probe.text.find('.');
    // fraction_digits must equal the number of characters after the point, or 0 when there is no
    // point.
    EXPECT_EQ(probe.fraction_digits,
              point == std::string::npos ? 0 : static_cast<int32_t>(probe.text.size() - point - 1));
  }
}

// The unit and relative-time formatters choose their patterns by the
// probe's category: in every locale it is the category of the value, for
// long integers and decimals of a seeded generator.
TEST(PluralProbeTest, KeepsTheCategoryInEveryLocale) {
  std::mt19937 random(48);
  const auto digits = [&](size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) out += char('0' + random() % 10);
    return out;
  };
  std::vector<std::string> values;
  for (int i = 0; i < 40; ++i) {
    // The integer part has 1 to 30 digits and no leading zero; odd-numbered values also get 1 to
    // 20 fraction digits ending in a non-zero digit.
    std::string value = std::to_string(1 + random() % 9) + digits(random() % 30);
    if (i % 2) value += "." + digits(random() % 20) + std::to_string(1 + random() % 9);
    values.push_back(std::move(value));
  }
  // Edge cases: 8 integer digits, just past the 7 that are kept, and 10 fraction digits ending in
  // a zero.
  values.push_back("10000000");
  values.push_back("0.0000000010");
  for (const std::string& locale : available_locale_tags()) {
    const auto rules = load_plural_rules(*parse_locale_id(locale), PluralKind::kCardinal);
    ASSERT_TRUE(rules) << locale;
    for (const std::string& value : values) {
      const PluralProbe probe = make_plural_probe(*parse_exact_decimal(value));
      EXPECT_EQ(rules->select(probe.text), rules->select(value)) << locale << " " << value;
    }
  }
}

}  // namespace
}  // namespace dravo::i18n
