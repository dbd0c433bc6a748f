/*
 * Tests percent formatting through format_percent_with_profile with a one-profile map, and tests
 * apply_arabic_percent_sign and write_percent directly. The format helper turns success and
 * failure into one string, either the formatted text or "CODE: message", so every expectation is a
 * plain text comparison. The cases cover English grouping and signs, locale spacing, sign position
 * and digits, the digit-count limit, and which error wins when several inputs are bad.
 */
#include "locale/percent_format.h"

#include <gtest/gtest.h>

namespace dravo::i18n {
namespace {

ProfileMap<PercentProfile> profiles() {
  ProfileMap<PercentProfile> map;
  map["pct"] = PercentProfile{};
  return map;
}

// The text, or "CODE: message".
std::string format(std::string_view locale, std::string_view value,
                   std::string_view profile = "pct") {
  auto text = format_percent_with_profile(profiles(), locale, profile, value);
  return text ? *text : std::string(text.error().code) + ": " + text.error().message;
}

TEST(PercentFormatTest, English) {
  // Each value is a ratio multiplied by 100 with its typed digits kept. "0.070" moves its point
  // two places to "7.0", "0.12500" becomes "12.500", and "-0" keeps its minus. Exponent form,
  // leading zeros and a bare ".5" are accepted.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"0.25", "25%"},   {"1", "100%"},     {"0.5", "50%"},      {"0.125", "12.5%"},
      {"0.070", "7.0%"}, {"0", "0%"},       {"-0.5", "-50%"},    {"+0.5", "+50%"},
      {"1e-2", "1%"},    {"-0", "-0%"},     {"12.5", "1,250%"},  {"000.5", "50%"},
      {"0.12500", "12.500%"}, {".5", "50%"}, {"12345.678", "1,234,567.8%"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(format("en", value), expected) << value;
}

TEST(PercentFormatTest, LocalePatternsAndDigits) {
  // de separates the sign with a no-break space (U+00A0), and fr also groups with a narrow
  // no-break space (U+202F).
  EXPECT_EQ(format("de", "0.125"), "12,5\u00a0%");
  EXPECT_EQ(format("fr", "-12.5"), "-1\u202f250\u00a0%");
  const std::string arabic = format("ar-EG", "0.5");
  EXPECT_NE(arabic.find("\u066a"), std::string::npos) << arabic;
  EXPECT_EQ(arabic.find('%'), std::string::npos) << arabic;
  EXPECT_NE(arabic.find("\u0665\u0660"), std::string::npos) << arabic;  // Arabic-Indic 50
  const std::string persian = format("fa", "0.5");
  EXPECT_NE(persian.find("\u066a"), std::string::npos) << persian;
  EXPECT_EQ(persian.find('%'), std::string::npos) << persian;
  // The -u-nu-latn extension switches ar-EG to Latin digits, and with them the ASCII percent sign
  // returns.
  EXPECT_EQ(format("ar-EG-u-nu-latn", "0.5").find("\u066a"), std::string::npos);
  EXPECT_NE(format("ar-EG-u-nu-latn", "0.5").find('%'), std::string::npos);
  EXPECT_NE(format("ar-EG-u-nu-latn", "0.5").find("50"), std::string::npos);
  // tr puts the percent sign before the digits, after the minus.
  EXPECT_EQ(format("tr", "-0.5"), "-%50");
}

TEST(PercentFormatTest, Limits) {
  const std::string digits32766(32766, '1');
  // 32766 zeros and a one make 32767 digits. Leading zeros count toward the limit, so this fails
  // like 32767 ones, while 32766 ones still format and a value that is all zeros gives "0%".
  EXPECT_EQ(format("en", std::string(32766, '0') + "1"),  // leading zeros count
            "I18N_PERCENT_VALUE: percent ratio is too large to multiply by 100");
  EXPECT_EQ(format("en", std::string(32767, '1')),
            "I18N_PERCENT_VALUE: percent ratio is too large to multiply by 100");
  EXPECT_EQ(format("en", std::string(32768, '1')),
            "I18N_PERCENT_VALUE: percent ratio is too large to multiply by 100");
  EXPECT_EQ(format("en", std::string(32768, '0')), "0%");
  const std::string big = format("en", digits32766);
  EXPECT_TRUE(big.ends_with("00%")) << big.substr(0, 40);
  // Multiplying by 100 removes two fraction places, leaving "0." plus 32766 zeros plus "%".
  EXPECT_EQ(format("en", "0." + std::string(32768, '0')).size(), 2 + 32766 + 1);
}

TEST(PercentFormatTest, ErrorOrder) {
  // Profile lookup is case-sensitive and runs first, before the malformed locale "en_US" or the
  // value "x" is examined.
  EXPECT_EQ(format("en_US", "x", "nope"), "I18N_FORMAT_PROFILE_UNKNOWN: unknown percent format profile \"nope\"");
  EXPECT_EQ(format("en", "1", "PCT"), "I18N_FORMAT_PROFILE_UNKNOWN: unknown percent format profile \"PCT\"");
  EXPECT_EQ(format("en_US", "x"),
            "I18N_FORMAT_LOCALE: invalid format locale \"en_US\": The given language subtag is invalid");
  EXPECT_EQ(format("en", "1,000"),
            "I18N_FORMAT_NUMBER_VALUE: invalid exact decimal \"1,000\": Failed to parse the input string");
  EXPECT_EQ(format("en", ""),
            "I18N_FORMAT_NUMBER_VALUE: invalid exact decimal \"\": Failed to parse the input string");
}

TEST(PercentFormatTest, ArabicPercentSign) {
  // Each ASCII percent sign is replaced only for the numbering systems "arab" and "arabext", and
  // the name match is case-sensitive.
  EXPECT_EQ(apply_arabic_percent_sign("5%%", "arab"), "5\u066a\u066a");
  EXPECT_EQ(apply_arabic_percent_sign("5%", "arabext"), "5\u066a");
  EXPECT_EQ(apply_arabic_percent_sign("5%", "latn"), "5%");
  EXPECT_EQ(apply_arabic_percent_sign("5%", "Arab"), "5%");
}

TEST(PercentFormatTest, AlwaysSignDisplay) {
  auto locale = parse_locale_id("en");
  auto formatter = build_percent_formatter(*locale, "percent", "p");
  ASSERT_TRUE(formatter);
  // kAlwaysSign adds "+" to a positive value, and a typed "+" is not doubled.
  EXPECT_EQ(write_percent(*formatter, *parse_exact_decimal("5"), PercentDisplay::kAlwaysSign), "+5%");
  EXPECT_EQ(write_percent(*formatter, *parse_exact_decimal("-5"), PercentDisplay::kAlwaysSign), "-5%");
  EXPECT_EQ(write_percent(*formatter, *parse_exact_decimal("+5"), PercentDisplay::kAlwaysSign), "+5%");
}

}  // namespace
}  // namespace dravo::i18n
