#include "locale/plural_probe.h"

#include <gtest/gtest.h>

namespace dravo::i18n {
namespace {

TEST(PluralProbeTest, KeepsWhatTheRulesRead) {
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
    EXPECT_EQ(probe.text.substr(0, 40), expected) << value.substr(0, 20);
    const size_t point = probe.text.find('.');
    EXPECT_EQ(probe.fraction_digits,
              point == std::string::npos ? 0 : static_cast<int32_t>(probe.text.size() - point - 1));
  }
}

}  // namespace
}  // namespace dravo::i18n
