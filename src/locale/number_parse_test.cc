/*
 * Tests parsing end to end through parse_number_json, comparing its JSON text against strings
 * built by valid, incomplete and invalid. Errors come back as "CODE: message" text, so one string
 * comparison covers results and errors alike. Table tests cover decimal and scientific notation in
 * en, de, fr, pl, hi and ar-EG. Other tests check the digit-count limit and the fields of parsers
 * built from locale data. The last two cover configuration errors and the JSON writer on its own.
 */
#include "locale/number_parse.h"

#include <gtest/gtest.h>

namespace dravo::i18n {
namespace {

// "decimal" keeps the default notation, which reads no exponent; "scientific" turns on exponent
// reading.
ProfileMap<NumberProfile> profiles() {
  ProfileMap<NumberProfile> map;
  map["decimal"] = NumberProfile{};
  map["scientific"] = NumberProfile{{NumberNotation::kDecimalOrScientific}};
  return map;
}

// The result JSON, or "CODE: message".
std::string parse(std::string_view locale, std::string_view input,
                  std::string_view profile = "decimal") {
  // A failed call is flattened to its code and message so it can be compared with EXPECT_EQ like a
  // result.
  auto json = parse_number_json(profiles(), locale, profile, input);
  return json ? *json : std::string(json.error().code) + ": " + json.error().message;
}

std::string valid(std::string_view value) {
  // The value is spliced in unescaped, which holds because valid values are ASCII digits, '-' and
  // '.'.
  return R"({"state":"valid","value":")" + std::string(value) + R"(","error":null})";
}
std::string incomplete(std::string_view token) {
  return R"({"state":"incomplete","value":null,"error":")" + std::string(token) + R"("})";
}
std::string invalid(std::string_view token) {
  return R"({"state":"invalid","value":null,"error":")" + std::string(token) + R"("})";
}

// One table row: the locale text, the input and the exact JSON or error text expected.
struct Case {
  std::string_view locale;
  std::string_view input;
  std::string expected;
};

// Rows follow the check order: white space, sign, decimal separator, groups, digits. In French and
// Polish a trailing white-space grouping separator counts as a group still being typed. In ar-EG
// only the locale's own digits are accepted, and both the locale minus prefix and ASCII '-' are.
TEST(NumberParseTest, DecimalNotation) {
  const Case cases[] = {
      {"en", "1,234.5", valid("1234.5")},
      {"en", "1234567", valid("1234567")},
      {"en", "1,234,567", valid("1234567")},
      {"en", "1,23", incomplete("unfinished_group")},
      {"en", "1,", incomplete("unfinished_group")},
      {"en", "1,,", incomplete("unfinished_group")},
      {"en", ",", incomplete("unfinished_group")},
      {"en", "1,.5", incomplete("unfinished_group")},
      {"en", ",1", invalid("empty_group")},
      {"en", "1,,2", invalid("empty_group")},
      {"en", "1,2345", invalid("wrong_primary_group")},
      {"en", "1234,567", invalid("wrong_leading_group")},
      {"en", "1,23,456", invalid("wrong_secondary_group")},
      {"en", "12.", incomplete("missing_fraction_digits")},
      {"en", ".5", incomplete("missing_integer_digits")},
      {"en", ".", incomplete("missing_integer_digits")},
      {"en", "1.2.3", invalid("multiple_decimal_separators")},
      {"en", "1.2,3", invalid("grouping_in_fraction")},
      {"en", "1a.2,3", invalid("foreign_or_invalid_digit")},
      {"en", " 1", invalid("whitespace")},
      {"en", "1\u00a0", invalid("whitespace")},
      {"en", "1 2", invalid("foreign_or_invalid_digit")},
      {"en", "-", incomplete("sign_without_digits")},
      {"en", "+", incomplete("sign_without_digits")},
      {"en", "+5", valid("5")},
      {"en", "-0", valid("-0")},
      {"en", "-1,234.50", valid("-1234.50")},
      {"en", "007", valid("007")},
      {"en", "", incomplete("empty")},
      {"en", "1e5", invalid("foreign_or_invalid_digit")},
      {"en", "\xff", invalid("foreign_or_invalid_digit")},
      {"en", "--1", invalid("foreign_or_invalid_digit")},
      {"de", "1.234,5", valid("1234.5")},
      {"de", "1,234.5", invalid("grouping_in_fraction")},
      {"fr", "1\u202f234,5", valid("1234.5")},
      // A white-space grouping separator at the end is a group being typed.
      {"fr", "1\u202f", incomplete("unfinished_group")},
      {"fr", "1\u202f\u202f", incomplete("unfinished_group")},
      {"fr", "1\u202f2", incomplete("unfinished_group")},
      {"fr", "1 ", invalid("whitespace")},
      {"fr", "1 \u202f", invalid("whitespace")},
      {"fr", "\u202f1", invalid("whitespace")},
      {"fr", "-1\u202f", incomplete("unfinished_group")},
      {"pl", "12\u00a0", incomplete("unfinished_group")},
      {"hi", "12,34,567", valid("1234567")},
      {"hi", "1,234", valid("1234")},
      {"hi", "123,456", invalid("wrong_leading_group")},
      {"hi", "1,23,45,678", valid("12345678")},
      {"hi", "1,234,567", invalid("wrong_secondary_group")},
      {"ar-EG", "\u0661\u066c\u0662\u0663\u0664\u066b\u0665", valid("1234.5")},
      {"ar-EG", "\u061c-\u0665", valid("-5")},
      {"ar-EG", "-\u0665", valid("-5")},
      {"ar-EG", "123", invalid("foreign_or_invalid_digit")},
      {"ar-EG-u-nu-latn", "1,234.5", valid("1234.5")},
  };
  // The failure message shows the locale and the input.
  for (const Case& c : cases) {
    EXPECT_EQ(parse(c.locale, c.input), c.expected) << c.locale << " [" << c.input << "]";
  }
}

// Mantissas keep their zeros through the shift ("0012e-2" gives "00.12"). "1,500" shows that text
// without e parses as plain decimal. The last rows test the exponent's ±32767 range against the
// exact decimal's size limit.
TEST(NumberParseTest, ScientificNotation) {
  const Case cases[] = {
      {"en", "1e5", valid("100000")},
      {"en", "1E-2", valid("0.01")},
      {"en", "2.50e1", valid("25.0")},
      {"en", "1.50e1", valid("15.0")},
      {"en", "001.50e1", valid("0015.0")},
      {"en", "0012e-2", valid("00.12")},
      {"en", "-0e2", valid("-000")},
      {"en", "1,500", valid("1500")},
      {"en", "1e", incomplete("missing_exponent_digits")},
      {"en", "1e-", incomplete("missing_exponent_digits")},
      {"en", "1e+", incomplete("missing_exponent_digits")},
      {"en", "1e5e", invalid("multiple_exponents")},
      {"en", "1e1e1", invalid("multiple_exponents")},
      {"en", "1e1E", invalid("multiple_exponents")},
      {"en", "1e32768", invalid("exponent_out_of_range")},
      {"en", "1e-32768", invalid("exponent_out_of_range")},
      {"en", "1e99999999999999999999", invalid("exponent_out_of_range")},
      {"en", "1e+x", invalid("foreign_or_invalid_exponent_digit")},
      {"en", "1e 5", invalid("foreign_or_invalid_exponent_digit")},
      {"en", "e5", incomplete("empty")},
      {"en", "1,2e5", incomplete("unfinished_group")},
      {"en", "10e32767", invalid("number_out_of_range")},
      {"en", "1e-32767", valid("0." + std::string(32766, '0') + "1")},
      {"en", "0.01e-32767", invalid("number_out_of_range")},
      {"en", "00e32767", valid("0")},
      {"en", "-00e32767", valid("-0")},
      {"ar-EG", "\u0661e\u0662", valid("100")},
      {"ar-EG", "\u0661e2", invalid("foreign_or_invalid_exponent_digit")},
  };
  // Every row uses the "scientific" profile.
  for (const Case& c : cases) {
    EXPECT_EQ(parse(c.locale, c.input, "scientific"), c.expected)
        << c.locale << " [" << c.input << "]";
  }
}

// 32768 integer digits is the largest count accepted; one more, or 32769 in the fraction, is out
// of range.
TEST(NumberParseTest, DigitLimits) {
  EXPECT_EQ(parse("en", std::string(32768, '1')), valid(std::string(32768, '1')));
  EXPECT_EQ(parse("en", std::string(32769, '1')), invalid("number_out_of_range"));
  EXPECT_EQ(parse("en", "0." + std::string(32769, '1')), invalid("number_out_of_range"));
}

// hi groups three digits, then two; en gets a secondary size equal to its primary size; ar-EG
// defaults to "arab" digits. A "nu" keyword supplies its digits even when the other symbols come
// from the locale's default system.
TEST(NumberParseTest, ParserFromLocaleData) {
  auto hi = build_number_parser(*parse_locale_id("hi"), "p");
  ASSERT_TRUE(hi);
  EXPECT_EQ(hi->primary_group, 3u);
  EXPECT_EQ(hi->secondary_group, 2u);
  auto en = build_number_parser(*parse_locale_id("en"), "p");
  ASSERT_TRUE(en);
  EXPECT_EQ(en->secondary_group, 3u);
  EXPECT_EQ(en->numbering_system, "latn");
  EXPECT_EQ(en->digits[7], U'7');
  auto ar = build_number_parser(*parse_locale_id("ar-EG"), "p");
  ASSERT_TRUE(ar);
  EXPECT_EQ(ar->numbering_system, "arab");
  EXPECT_EQ(ar->digits[0], U'\u0660');
  // A requested numbering system's digits, whatever symbols come with them.
  auto thai = build_number_parser(*parse_locale_id("ar-EG-u-nu-thai"), "p");
  ASSERT_TRUE(thai);
  EXPECT_EQ(thai->digits[1], U'\u0e51');
}

// "en_US" is rejected as a locale because of its underscore, but an unknown profile is reported
// first.
TEST(NumberParseTest, ConfigurationErrors) {
  EXPECT_EQ(parse("en_US", "1", "missing"),
            "I18N_FORMAT_PROFILE_UNKNOWN: unknown number format profile \"missing\"");
  EXPECT_EQ(parse("en_US", "1"),
            "I18N_FORMAT_LOCALE: invalid format locale \"en_US\": The given language subtag is invalid");
  EXPECT_EQ(parse("", "1"),
            "I18N_FORMAT_LOCALE: invalid format locale \"\": The given language subtag is invalid");
}

// The writer is tested directly: null for an absent value and for an empty error token.
TEST(NumberParseTest, ResultJson) {
  EXPECT_EQ(write_number_parse_result_json({ParseState::kIncomplete, std::nullopt, "unfinished_group"}).value(),
            R"({"state":"incomplete","value":null,"error":"unfinished_group"})");
  EXPECT_EQ(write_number_parse_result_json({ParseState::kValid, "-0.5", {}}).value(),
            R"({"state":"valid","value":"-0.5","error":null})");
}

}  // namespace
}  // namespace dravo::i18n
