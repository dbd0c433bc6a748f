/*
 * Tests format_number_with_profile end to end with one "plain" profile. The cases cover English
 * output for many value shapes, other locales' symbols, digits and grouping, and "nu" keywords.
 * Very long values and the order of errors are also checked. The format helper renders an error as
 * "CODE: message" so every row compares plain strings.
 */
#include "locale/number_format.h"

#include <gtest/gtest.h>

namespace dravo::i18n {
namespace {

ProfileMap<NumberProfile> profiles() {
  ProfileMap<NumberProfile> map;
  // A default profile; formatting only requires that the named profile exists.
  map["plain"] = NumberProfile{};
  return map;
}

// The formatted text, or "CODE: message".
std::string format(std::string_view locale, std::string_view value,
                   std::string_view profile = "plain") {
  auto text = format_number_with_profile(profiles(), locale, profile, value);
  return text ? *text : std::string(text.error().code) + ": " + text.error().message;
}

struct Case {
  std::string_view locale;
  std::string_view value;
  std::string_view expected;
};

TEST(NumberFormatTest, English) {
  // "1e3" and "25e-1" show the exponent applied to the digits. ".5" gains a leading zero, and
  // "007" keeps its zeros but is too short to group.
  const Case cases[] = {
      {"en", "1234.50", "1,234.50"}, {"en", "-1234", "-1,234"}, {"en", "+5", "+5"},
      {"en", "-0", "-0"},            {"en", "007", "007"},      {"en", "0001234", "0,001,234"},
      {"en", ".5", "0.5"},           {"en", "1e3", "1,000"},    {"en", "25e-1", "2.5"},
      {"en", "123", "123"},          {"en", "1234567.891", "1,234,567.891"},
      {"EN-us", "1234", "1,234"},    {"en", "0.000012345678", "0.000012345678"},
  };
  for (const Case& c : cases) EXPECT_EQ(format(c.locale, c.value), c.expected) << c.value;
}

TEST(NumberFormatTest, LocaleSymbolsAndGrouping) {
  // Rows cover groups of 3 then 2 ("hi", "en-IN") and non-ASCII separators and digits. A known
  // "nu" type changes the digits while the locale's separators stay, and unknown or non-decimal
  // types leave the default digits.
  const Case cases[] = {
      {"de", "1234.5", "1.234,5"},
      {"de", "-1234567.25", "-1.234.567,25"},
      // Spanish and Polish group only from five integer digits on.
      {"es", "1234", "1234"},
      {"es", "12345", "12.345"},
      {"es", "0001", "0001"},
      {"es", "00001", "00.001"},
      {"pl", "1234", "1234"},
      {"es-u-nu-thai", "1234", "\u0e51\u0e52\u0e53\u0e54"},
      {"es-u-nu-thai", "12345", "\u0e51\u0e52.\u0e53\u0e54\u0e55"},
      {"pl", "12345", "12\u00a0345"},
      {"fr", "1234567.5", "1\u202f234\u202f567,5"},
      {"hi", "1234567", "12,34,567"},
      {"en-IN", "123456789.5", "12,34,56,789.5"},
      {"ar-EG", "-1234.5", "\u061c-\u0661\u066c\u0662\u0663\u0664\u066b\u0665"},
      {"ar-EG-u-nu-latn", "1234.5", "1,234.5"},
      {"fa", "1234", "\u06f1\u066c\u06f2\u06f3\u06f4"},
      {"de-CH", "1234", "1\u2019234"},
      {"en-u-nu-thai", "1234", "\u0e51,\u0e52\u0e53\u0e54"},
      {"en-u-nu-xyzz", "1234", "1,234"},   // unknown numbering system: ignored
      {"he-u-nu-hebr", "12", "12"},        // algorithmic numbering system: ignored
      {"und", "1234.5", "1,234.5"},
      {"en-u-ca-gregory-x-private", "1234", "1,234"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format(c.locale, c.value), c.expected) << c.locale << " " << c.value;
  }
}

TEST(NumberFormatTest, LocaleWithManyAttributes) {
  std::string locale = "ar-EG-u";
  // Forty attributes come before any keyword. The locale's own digits are still used, and a
  // "nu-latn" after the attributes still takes effect.
  for (int i = 100; i < 140; ++i) locale += "-attr" + std::to_string(i);
  EXPECT_EQ(format(locale, "12"), "\u0661\u0662");
  EXPECT_EQ(format(locale + "-nu-latn", "1234"), "1,234");
}

TEST(NumberFormatTest, UnknownNumberingSystemKeepsDigitsFromKnownOne) {
  // "arab" digits with the symbols the data gives English for them.
  const std::string text = format("en-u-nu-arab", "-1234.5");
  // The symbols are left open; the checks are only that an Arabic-Indic digit appears and no ASCII
  // "1".
  EXPECT_NE(text.find("\u0661"), std::string::npos) << text;
  EXPECT_EQ(text.find('1'), std::string::npos) << text;
}

TEST(NumberFormatTest, LongValuesAreExact) {
  const std::string digits(32768, '9');
  const std::string text = format("en", "0." + digits);
  // All 32768 fraction digits come back unchanged, since fractions are never grouped.
  EXPECT_EQ(text, "0." + digits);
  const std::string integer = format("en", "1" + std::string(32767, '0'));
  // 32768 integer digits get 32767 / 3 = 10922 separators. 32768 mod 3 is 2, so the text opens
  // with the group "10".
  EXPECT_EQ(integer.size(), 32768u + 10922u);
  EXPECT_EQ(integer.substr(0, 9), "10,000,00");
}

TEST(NumberFormatTest, Errors) {
  const Case cases[] = {
      {"en", "1e+5", "I18N_FORMAT_NUMBER_VALUE: invalid exact decimal \"1e+5\": Failed to parse the input string"},
      {"en", "", "I18N_FORMAT_NUMBER_VALUE: invalid exact decimal \"\": Failed to parse the input string"},
      {"en", "1 000", "I18N_FORMAT_NUMBER_VALUE: invalid exact decimal \"1 000\": Failed to parse the input string"},
      {"en", "1e40000", "I18N_FORMAT_NUMBER_VALUE: invalid exact decimal \"1e40000\": Magnitude or number of digits exceeded"},
      {"en_US", "1", "I18N_FORMAT_LOCALE: invalid format locale \"en_US\": The given language subtag is invalid"},
      {"en_US", "x", "I18N_FORMAT_LOCALE: invalid format locale \"en_US\": The given language subtag is invalid"},
      {"en-u-nu-arab-u-ca-buddhist", "1", "I18N_FORMAT_LOCALE: invalid format locale \"en-u-nu-arab-u-ca-buddhist\": Duplicated extension"},
  };
  for (const Case& c : cases) EXPECT_EQ(format(c.locale, c.value), c.expected) << c.value;
  // Profile names are case-sensitive. The profile is checked before the locale, so the bad "en_US"
  // goes unreported here.
  EXPECT_EQ(format("en_US", "x", "Plain"),
            "I18N_FORMAT_PROFILE_UNKNOWN: unknown number format profile \"Plain\"");
}

}  // namespace
}  // namespace dravo::i18n
