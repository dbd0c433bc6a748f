/*
 * Tests strict percent parsing: expected parse results for English and other locales in required
 * and omit modes, the affixes learned from the probes, learn_percent_affixes on its own, the digit
 * limits of percent_to_ratio, and the JSON operation with its configuration errors. Expected
 * results are built with small helpers and compared whole, state, value and token together.
 */
#include "locale/percent_parse.h"

#include <gtest/gtest.h>

namespace dravo::i18n {
namespace {

ProfileMap<PercentProfile> profiles() {
  ProfileMap<PercentProfile> map;
  map["required"] = PercentProfile{{PercentAffix::kRequired}};
  map["omit"] = PercentProfile{{PercentAffix::kOmit}};
  return map;
}

// The parse result of a text; configuration errors fail the test.
NumberParseResult parse(std::string_view locale, std::string_view input,
                        std::string_view profile = "required") {
  // A fresh parser is built for each case, bypassing the cache. "p" is only the profile name used
  // in error messages, and a locale that fails to build records a test failure and returns an
  // empty result.
  auto parser = build_percent_parser(*parse_locale_id(locale), "p");
  EXPECT_TRUE(parser) << locale;
  if (!parser) return {};
  return parse_percent(*parser, profiles().at(std::string(profile)).input.affix, input);
}

// Only a valid result carries a value, and the other two carry only a token.
NumberParseResult valid(std::string_view value) {
  return {ParseState::kValid, std::string(value), {}};
}
NumberParseResult incomplete(std::string_view token) {
  return {ParseState::kIncomplete, std::nullopt, token};
}
NumberParseResult invalid(std::string_view token) {
  return {ParseState::kInvalid, std::nullopt, token};
}

// The JSON of the whole operation, or "CODE: message".
std::string parse_json(std::string_view locale, std::string_view input,
                       std::string_view profile = "required") {
  auto json = parse_percent_json(profiles(), locale, profile, input);
  return json ? *json : std::string(json.error().code) + ": " + json.error().message;
}

struct Case {
  std::string_view locale;
  std::string_view input;
  NumberParseResult expected;
  std::string_view profile = "required";
};

TEST(PercentParseTest, English) {
  // Bodies reach the number parser unchanged. "%" and "-%" match with an empty body and are
  // incomplete, "5%%" leaves "5%" with a bad digit, and " 5%" leaves leading whitespace. Typed
  // zeros survive the division, so "100%" gives "1.00" and "0012%" gives "00.12". "--5%" stays
  // -0.05 because an existing minus is not doubled. In omit mode a percent sign or a bidi control
  // counts as an invalid digit.
  const Case cases[] = {
      {"en", "12.5%", valid("0.125")},
      {"en", "-5%", valid("-0.05")},
      {"en", "+5%", valid("0.05")},
      {"en", "5", incomplete("missing_percent_affix")},
      {"en", "", incomplete("missing_percent_affix")},
      {"en", "%", incomplete("empty")},
      {"en", "-%", incomplete("empty")},
      {"en", "5% ", invalid("wrong_percent_affix")},
      {"en", "%5", invalid("wrong_percent_affix")},
      {"en", " 5%", invalid("whitespace")},
      {"en", "5%%", invalid("foreign_or_invalid_digit")},
      {"en", "1,23%", incomplete("unfinished_group")},
      {"en", "1,234.5%", valid("12.345")},
      {"en", "\u202e5%", invalid("bidi_control")},
      {"en", "5%\u2066", invalid("bidi_control")},
      {"en", "\u200e5%", valid("0.05")},
      {"en", "5\u200f%\u061c", valid("0.05")},
      {"en", "100%", valid("1.00")},
      {"en", "0012%", valid("00.12")},
      {"en", "-0%", valid("-0.00")},
      {"en", "--5%", valid("-0.05")},
      {"en", "5.%", incomplete("missing_fraction_digits")},
      {"en", "\u066a", invalid("wrong_percent_affix")},
      {"en", "\xff%", invalid("foreign_or_invalid_digit")},
      {"en", "12.5", valid("0.125"), "omit"},
      {"en", "12.5%", invalid("foreign_or_invalid_digit"), "omit"},
      {"en", "\u202e5", invalid("foreign_or_invalid_digit"), "omit"},
      {"en", "-5", valid("-0.05"), "omit"},
      {"en", "", incomplete("empty"), "omit"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse(c.locale, c.input, c.profile), c.expected) << c.locale << " " << c.input;
  }
}

TEST(PercentParseTest, OtherLocales) {
  // de needs the no-break space before the sign. ar-EG needs Arabic-Indic digits and U+066A
  // together, and -u-nu-latn switches both to Latin forms.
  const Case cases[] = {
      {"de", "12,5\u00a0%", valid("0.125")},
      {"de", "12,5%", invalid("wrong_percent_affix")},
      {"tr", "%50", valid("0.50")},
      {"tr", "-%50", valid("-0.50")},
      {"ar-EG", "\u0665\u0660\u066a", valid("0.50")},
      {"ar-EG", "\u0665\u0660%", invalid("wrong_percent_affix")},
      {"ar-EG", "50\u066a", invalid("foreign_or_invalid_digit")},
      {"ar-EG-u-nu-latn", "50%", valid("0.50")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse(c.locale, c.input, c.profile), c.expected) << c.locale << " " << c.input;
  }
}

TEST(PercentParseTest, LearnedPatterns) {
  auto en = build_percent_parser(*parse_locale_id("en"), "p");
  ASSERT_TRUE(en);
  EXPECT_EQ(en->patterns[0], (PercentPattern{true, "-", "%"}));
  EXPECT_EQ(en->patterns[1], (PercentPattern{false, "+", "%"}));
  EXPECT_EQ(en->patterns[2], (PercentPattern{false, "", "%"}));
  auto arab = build_percent_parser(*parse_locale_id("ar-EG"), "p");
  ASSERT_TRUE(arab);
  EXPECT_NE(arab->patterns[2].suffix.find("\u066a"), std::string::npos);
  // No bidi mark may remain in any learned affix, because input is matched only after its own
  // marks are removed.
  for (const PercentPattern& pattern : arab->patterns) {
    for (std::string_view mark : {"\u200e", "\u200f", "\u061c"}) {
      EXPECT_EQ(pattern.prefix.find(mark), std::string::npos);
      EXPECT_EQ(pattern.suffix.find(mark), std::string::npos);
    }
  }
}

TEST(PercentParseTest, LearnAffixes) {
  // The right-to-left mark before the minus and the left-to-right mark before the sign are both
  // stripped from the learned affixes.
  EXPECT_EQ(*learn_percent_affixes("\u200f-1,2\u200e%", "1,2", true, "p"),
            (PercentPattern{true, "-", "%"}));
  // "12%" does not contain "1,2", so the localized number was not preserved and learning fails.
  auto missing = learn_percent_affixes("12%", "1,2", false, "p");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, "I18N_PERCENT_PARSE_DATA");
  EXPECT_EQ(missing.error().message, "percent profile \"p\" did not preserve its localized number");
}

TEST(PercentParseTest, RatioLimits) {
  const auto ok = [](const std::string& value) { return valid(value); };
  EXPECT_EQ(percent_to_ratio(ok("5"), false), ok("0.05"));
  EXPECT_EQ(percent_to_ratio(ok("-5"), true), ok("-0.05"));
  // "0." with 32766 zeros, divided by 100, becomes "0." with 32768 zeros, which is 32770
  // characters.
  EXPECT_EQ(percent_to_ratio(ok("0." + std::string(32766, '0')), false).value->size(), 32768 + 2u);
  // With one more zero the division fails. The value is zero, so the result is still valid, and it
  // is "-0" because negative is set.
  EXPECT_EQ(percent_to_ratio(ok("0." + std::string(32767, '0')), true), ok("-0"));
  // A non-zero value at the same length is out of range instead.
  EXPECT_EQ(percent_to_ratio(ok("0." + std::string(32766, '0') + "1"), false),
            invalid("number_out_of_range"));
  const NumberParseResult bad = incomplete("empty");
  // Results that are not valid pass through untouched, even when negative is set.
  EXPECT_EQ(percent_to_ratio(bad, true), bad);
}

TEST(PercentParseTest, JsonAndConfigurationErrors) {
  EXPECT_EQ(parse_json("en", "12.5%"), R"({"state":"valid","value":"0.125","error":null})");
  EXPECT_EQ(parse_json("en", "5", "omit"), R"({"state":"valid","value":"0.05","error":null})");
  EXPECT_EQ(parse_json("en", "5"),
            R"({"state":"incomplete","value":null,"error":"missing_percent_affix"})");
  // The unknown profile is reported rather than the bad locale.
  EXPECT_EQ(parse_json("en_US", "5%", "nope"),
            "I18N_FORMAT_PROFILE_UNKNOWN: unknown percent format profile \"nope\"");
  EXPECT_EQ(parse_json("en_US", "5%"),
            "I18N_FORMAT_LOCALE: invalid format locale \"en_US\": The given language subtag is invalid");
}

}  // namespace
}  // namespace dravo::i18n
