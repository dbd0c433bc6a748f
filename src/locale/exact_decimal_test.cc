/*
 * Tests for parsing exact decimal text. Each input goes through a helper that turns it into its
 * plain rendering or into the described error, so every case compares one string. The cases cover
 * the digits shown with and without an exponent, rejected syntax, the position limits on both
 * sides of the point, and how multiply_pow10 keeps typed zeros.
 */
#include "locale/exact_decimal.h"

#include <gtest/gtest.h>

namespace dravo::i18n {
namespace {

// The plain rendering (with "+" for an explicit plus sign), or the error.
std::string plain(std::string_view text) {
  auto value = parse_exact_decimal(text);
  if (!value) return "error: " + std::string(describe(value.error()));
  // decimal_to_plain_string never writes a plus sign, so "+" is added here for kPlus alone. This
  // lets "+5" and "5" be told apart.
  return (value->sign() == DecimalSign::kPlus ? "+" : "") + decimal_to_plain_string(*value);
}

TEST(ExactDecimalTest, DisplayedDigits) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"0", "0"},          {"1234.50", "1234.50"}, {"007.50", "007.50"}, {".5", "0.5"},
      {"-0", "-0"},        {"+5", "+5"},           {"-.5", "-0.5"},      {"1e3", "1000"},
      {"1.5e3", "1500"},   {"25e-1", "2.5"},       {"1E2", "100"},       {"0e5", "0"},
      {"0.00e1", "0.00"},  {"-0e5", "-0"},         {"007e1", "70"},      {"1.50e-1", "0.15"},
      {"1.50e1", "15.0"},  {"1.50e0", "1.5"},      {"12e-5", "0.00012"}, {"0.07e1", "00.7"},
      {"1e-0", "1"},       {"5e-00001", "0.5"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(plain(input), expected) << input;
}

TEST(ExactDecimalTest, RejectedTexts) {
  for (std::string_view text : {"", "-", "+", "5.", ".", "1e", "e5", "-e5", "1e+5", "1,000",
                                "1.2.3", " 1", "1 ", "1 000", "1e5e", "1e1.5", "1e-", "--1",
                                "+-1", "0x10", "1_000", "١", "1e5.", "Infinity", "NaN"}) {
    EXPECT_EQ(plain(text), "error: Failed to parse the input string") << text;
  }
}

TEST(ExactDecimalTest, Limits) {
  // The 32768 ones fill positions 32767 down to 0, which is the widest integer part allowed. One
  // more digit would need position 32768.
  const std::string ones(32768, '1');
  EXPECT_EQ(plain(ones), ones);
  EXPECT_EQ(plain("0." + ones), "0." + ones);
  const std::string exceeded = "error: Magnitude or number of digits exceeded";
  EXPECT_EQ(plain(ones + "1"), exceeded);
  EXPECT_EQ(plain("0." + ones + "1"), exceeded);
  // "1e32767" puts the 1 at position 32767 and zeros down to position 0, which gives 32768
  // characters.
  EXPECT_EQ(plain("1e32767").size(), 32768u);
  EXPECT_EQ(plain("1e32768"), exceeded);
  // "1e-32768" renders as "0.", then 32767 zeros, then "1", which gives 2 + 32768 = 32770
  // characters.
  EXPECT_EQ(plain("1e-32768").size(), 32770u);
  EXPECT_EQ(plain("1e-32769"), exceeded);
  EXPECT_EQ(plain("1e99999999999999999999"), exceeded);
  // An all-zero value ignores its exponent, so even an exponent too large for any position still
  // gives "0".
  EXPECT_EQ(plain("0e99999999999999999999"), "0");
  // A syntax fault is reported even in a text over the limit.
  EXPECT_EQ(plain(ones + "1 "), "error: Failed to parse the input string");
}

TEST(ExactDecimalTest, MultiplyKeepsTypedDigits) {
  const std::pair<std::pair<std::string_view, int32_t>, std::string_view> cases[] = {
      {{"1.5", 3}, "1500"},      {{"001.50", 1}, "0015.0"}, {{"12", -1}, "1.2"},
      {{"0.5", -2}, "0.005"},    {{"0012", -2}, "00.12"},   {{"-0", 2}, "-000"},
  };
  for (const auto& [input, expected] : cases) {
    auto value = parse_exact_decimal(input.first);
    ASSERT_TRUE(value);
    ASSERT_TRUE(value->multiply_pow10(input.second));
    EXPECT_EQ(decimal_to_plain_string(*value), expected) << input.first;
  }
  auto value = parse_exact_decimal("10");
  // "10" has upper 1, and 10^32767 would move that digit to position 32768, so the call fails and
  // the value stays "10".
  EXPECT_FALSE(value->multiply_pow10(32767));
  EXPECT_EQ(decimal_to_plain_string(*value), "10");
}

}  // namespace
}  // namespace dravo::i18n
