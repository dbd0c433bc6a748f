/*
 * Tests the whole currency path through format_currency_with_profile: expected English, German and
 * Japanese texts, fallback for unknown numbering systems, and errors in their documented
 * precedence. The fraction table and the rounding helper are also tested directly. Error results
 * are flattened into "CODE: message" strings, so one EXPECT_EQ covers both success text and
 * failure.
 */
#include "locale/currency_format.h"

#include <gtest/gtest.h>

#include "common/quote_text.h"

namespace dravo::i18n {
namespace {

// The text, or "CODE: message".
std::string format(std::string_view locale, std::string_view value, std::string_view currency,
                   std::string_view profile = "money") {
  // Only "money" is registered, so any other profile name reaches the unknown-profile error.
  ProfileMap<EmptyProfile> profiles;
  profiles["money"] = EmptyProfile{};
  auto text = format_currency_with_profile(profiles, locale, profile, value, currency);
  return text ? *text : std::string(text.error().code) + ": " + text.error().message;
}

TEST(CurrencyFormatTest, English) {
  struct Case {
    std::string_view value, currency, expected;
  };
  // Each case pins one rule. KWD and CLF pad to three and four digits, and DKK and CHF show two
  // digits despite their cash rounding. XYZ is outside the table and falls back to its code and
  // two digits. Leading input zeros are kept and grouped, and an exponent is expanded.
  const Case cases[] = {
      {"1234.5", "USD", "$1,234.50"},
      {"1234.5", "JPY", "\u00a51,235"},
      {"1.2345", "KWD", "KWD\u00a01.235"},
      {"2.445", "EUR", "\u20ac2.45"},
      {"12", "CLF", "CLF\u00a012.0000"},
      {"9.995", "USD", "$10.00"},
      {"0.5", "JPY", "\u00a51"},
      {"0.4", "JPY", "\u00a50"},
      {"1.2", "DKK", "DKK\u00a01.20"},
      {"1.2", "CHF", "CHF\u00a01.20"},
      {"1", "XYZ", "XYZ\u00a01.00"},
      {"0001234.5", "USD", "$0,001,234.50"},
      {"1e3", "USD", "$1,000.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(format("en", c.value, c.currency), c.expected) << c.value << " " << c.currency;
  // Halves round away from zero and the minus sign stays.
  const std::string negative = format("en", "-2.445", "EUR");
  // Only the sign and the rounded digits are checked, not where they sit around the symbol.
  EXPECT_NE(negative.find("-"), std::string::npos) << negative;
  EXPECT_NE(negative.find("2.45"), std::string::npos) << negative;
}

TEST(CurrencyFormatTest, OtherLocales) {
  EXPECT_EQ(format("de", "1234.5", "EUR"), "1.234,50\u00a0\u20ac");
  EXPECT_EQ(format("ja", "1234", "JPY"), "\uffe51,234");
}

// A numbering system the data lacks falls back to the locale's own digits,
// as the number formatter does.
TEST(CurrencyFormatTest, UnknownNumberingSystems) {
  EXPECT_EQ(format("en-u-nu-xxxx", "1234.5", "USD"), "$1,234.50");
  EXPECT_EQ(format("en-u-nu-roman", "1234.5", "USD"), "$1,234.50");
  EXPECT_EQ(format("de-u-nu-xxxx", "1234.5", "EUR"), format("de", "1234.5", "EUR"));
  EXPECT_EQ(format("ar-EG-u-nu-xxxx", "1", "USD"), format("ar-EG", "1", "USD"));
}

TEST(CurrencyFormatTest, Errors) {
  // The code "usd" and the value "x" are bad as well, yet the profile error comes first.
  EXPECT_EQ(format("en_US", "x", "usd", "nope"),
            "I18N_FORMAT_PROFILE_UNKNOWN: unknown currency format profile \"nope\"");
  // Covers lowercase, short, long, digit-bearing, empty and non-ASCII codes; the underscore locale
  // is never reached.
  for (std::string_view code : {"usd", "US", "USDT", "U1D", "", "\u00c4BC"}) {
    EXPECT_EQ(format("en_US", "x", code),
              "I18N_CURRENCY_CODE: currency code must be exactly three uppercase ASCII letters; "
              "got " + quote_text(code));
  }
  // With a valid code, the locale is checked before the bad value "x".
  EXPECT_EQ(format("en_US", "x", "USD"),
            "I18N_FORMAT_LOCALE: invalid format locale \"en_US\": The given language subtag is invalid");
  EXPECT_EQ(format("en", "1,0", "USD"),
            "I18N_FORMAT_NUMBER_VALUE: invalid exact decimal \"1,0\": Failed to parse the input string");
  // 32768 nines plus ".5", rounded to JPY's zero digits, carry into one more integer digit, which
  // the reparse rejects; only the 24-character error code is compared.
  EXPECT_EQ(format("en", std::string(32768, '9') + ".5", "JPY").substr(0, 24), "I18N_FORMAT_NUMBER_VALUE");
}

TEST(CurrencyFormatTest, FractionTable) {
  EXPECT_EQ(lookup_currency_fractions("JPY"), (CurrencyFractions{0, 0, std::nullopt, std::nullopt}));
  EXPECT_EQ(lookup_currency_fractions("KWD"), (CurrencyFractions{3, 0, std::nullopt, std::nullopt}));
  EXPECT_EQ(lookup_currency_fractions("CLF"), (CurrencyFractions{4, 0, std::nullopt, std::nullopt}));
  EXPECT_EQ(lookup_currency_fractions("SEK"), (CurrencyFractions{2, 0, 0, 0}));
  EXPECT_EQ(lookup_currency_fractions("CHF"), (CurrencyFractions{2, 0, std::nullopt, 5}));
  EXPECT_EQ(lookup_currency_fractions("DKK"), (CurrencyFractions{2, 0, std::nullopt, 50}));
  EXPECT_EQ(lookup_currency_fractions("HUF"), (CurrencyFractions{0, 0, std::nullopt, 5}));
  EXPECT_EQ(lookup_currency_fractions("ADP"), (CurrencyFractions{0, 0, std::nullopt, std::nullopt}));
  EXPECT_EQ(lookup_currency_fractions("ZWD"), (CurrencyFractions{0, 0, std::nullopt, std::nullopt}));
  // Codes absent from the table return nothing, leaving the two-digit default to the caller; "JP"
  // lands on "JPY" in the search and fails the equality test.
  EXPECT_EQ(lookup_currency_fractions("EUR"), std::nullopt);
  EXPECT_EQ(lookup_currency_fractions("USD"), std::nullopt);
  EXPECT_EQ(lookup_currency_fractions("JP"), std::nullopt);
}

TEST(CurrencyFormatTest, Rounding) {
  // Two-digit cases: short fractions are padded and nines carry into a new digit. Both signs are
  // kept even on a zero result. Only the first dropped digit counts, so "1.004999" stays "1.00".
  const std::pair<std::string_view, std::string_view> cases2[] = {
      {"1.5", "1.50"}, {"1.005", "1.01"}, {"-1.005", "-1.01"}, {"99.999", "100.00"},
      {"09.995", "10.00"}, {"-0.001", "-0.00"}, {"+1", "1.00"}, {"1.004999", "1.00"},
  };
  for (const auto& [value, expected] : cases2) {
    auto rounded = round_to_fraction_digits(*parse_exact_decimal(value), 2);
    ASSERT_TRUE(rounded) << value;
    EXPECT_EQ(decimal_to_plain_string(*rounded), expected) << value;
  }
  // With zero digits, "2.5" rounds up and no decimal point is written.
  EXPECT_EQ(decimal_to_plain_string(*round_to_fraction_digits(*parse_exact_decimal("2.5"), 0)), "3");
  EXPECT_EQ(round_to_fraction_digits(*parse_exact_decimal("+1"), 2)->sign(), DecimalSign::kPlus);
}

}  // namespace
}  // namespace dravo::i18n
