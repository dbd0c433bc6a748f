/*
 * Tests format_unit_with_profile against English, German, French, Danish and Arabic expectations,
 * checks the order in which its errors appear, and checks patterns that spell the count out. A
 * fixed map binds "long", "short" and "narrow" to the three widths. format flattens an error to
 * "CODE: message" so that successes and failures compare as one string. The last test walks the
 * ICU unit tables for every available locale and width and checks each pattern without "{0}"
 * against a sample value of its plural category.
 */
#include "locale/plural_samples_test_support.h"
#include "locale/unit_format.h"

#include <gtest/gtest.h>
#include <string>
#include <unicode/measunit.h>
#include <utility>
#include <vector>

#include "common/quote_text.h"

namespace dravo::i18n {
namespace {

ProfileMap<UnitProfile> profiles() {
  ProfileMap<UnitProfile> map;
  map["long"] = UnitProfile{UnitWidth::kLong};
  map["short"] = UnitProfile{UnitWidth::kShort};
  map["narrow"] = UnitProfile{UnitWidth::kNarrow};
  return map;
}

// The text, or "CODE: message".
std::string format(std::string_view locale, std::string_view profile, std::string_view value,
                   std::string_view unit) {
  auto text = format_unit_with_profile(profiles(), locale, profile, value, unit);
  return text ? *text : std::string(text.error().code) + ": " + text.error().message;
}

TEST(UnitFormatTest, Formats) {
  struct Case {
    std::string_view locale, profile, value, unit, expected;
  };
  const Case cases[] = {
      {"en", "long", "1", "meter", "1 meter"},
      {"en", "long", "1.0", "meter", "1.0 meters"},
      {"en", "long", "2", "meter", "2 meters"},
      {"en", "long", "-1", "meter", "-1 meter"},
      {"en", "long", "+3", "meter", "+3 meters"},
      {"en", "long", "1234.50", "kilogram", "1,234.50 kilograms"},
      {"en", "short", "5", "kilometer-per-hour", "5 km/h"},
      {"en", "long", "1.5", "liter-per-100-kilometer", "1.5 liters per 100 kilometers"},
      {"en", "long", "2", "square-meter", "2 square meters"},
      {"en", "narrow", "5", "kilometer", "5km"},
      {"en", "long", "0001", "meter", "0,001 meter"},
      {"de", "long", "1.5", "meter", "1,5 Meter"},
      {"fr", "long", "1.5", "meter", "1,5\u00a0m\u00e8tre"},
      {"fr", "long", "2", "meter", "2\u00a0m\u00e8tres"},
      // A numbering system the data lacks is ignored.
      {"en-u-nu-xxxx", "long", "1234.5", "meter", "1,234.5 meters"},
      {"en-u-nu-roman", "long", "3", "meter", "3 meters"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format(c.locale, c.profile, c.value, c.unit), c.expected) << c.value << " " << c.unit;
  }
  // The integer part has 30001 digits. Checking the tail shows the fraction and the unit survive
  // with no rounding of the long value.
  const std::string big = format("en", "long", "1" + std::string(30000, '0') + ".5", "meter");
  EXPECT_TRUE(big.ends_with("000.5 meters")) << big.substr(0, 60);
}

TEST(UnitFormatTest, ErrorsInOrder) {
  // Every argument here is wrong, but the unknown profile is reported first.
  EXPECT_EQ(format("en_US", "wide", "x", "Meter"),
            "I18N_FORMAT_PROFILE_UNKNOWN: unknown unit format profile \"wide\"");
  for (std::string_view unit : {"", "Meter", "kilometer_per_hour", "meter ", "m\u00e8tre"}) {
    EXPECT_EQ(format("en_US", "long", "x", unit),
              "I18N_UNIT_ID: unit ID " + quote_text(unit) +
                  " must use lowercase ASCII letters, digits, and '-'");
  }
  // The unit ID passes and the underscore locale fails, which is reported before the invalid value
  // "x".
  EXPECT_EQ(format("en_US", "long", "x", "meter"),
            "I18N_FORMAT_LOCALE: invalid format locale \"en_US\": The given language subtag is invalid");
  EXPECT_EQ(format("en", "long", "1.", "meter"),
            "I18N_FORMAT_NUMBER_VALUE: invalid exact decimal \"1.\": Failed to parse the input string");
  // Each of these passes the ID check but fails in the unit data: an unknown unit, a mixed unit, a
  // lone "-" and a digit. Only the prefix is compared because the ICU detail text differs from
  // case to case.
  for (std::string_view unit : {"no-such-unit", "foot-and-inch", "-", "1"}) {
    const std::string missing = format("en", "long", "1.5", unit);
    EXPECT_TRUE(missing.starts_with("I18N_FORMAT_DATA: could not construct unit profile \"long\": "))
        << unit << ": " << missing;
  }
}

TEST(UnitFormatTest, PatternsWithoutANumberAreTheirText) {
  // For "1" and "2" the Arabic long patterns hold no number and are returned as they stand; "3"
  // uses a pattern with a number, written in the locale's digits.
  EXPECT_EQ(format("ar", "long", "1", "meter"), "\u0645\u062a\u0631");
  EXPECT_EQ(format("ar", "long", "2", "meter"), "\u0645\u062a\u0631\u0627\u0646");
  EXPECT_EQ(format("da", "long", "1.5", "kilometer-per-hour"), "kilometer i timen");
  EXPECT_EQ(format("ar", "long", "3", "meter"), "\u0663 \u0623\u0645\u062a\u0627\u0631");
}

// Every plural pattern without a number in the unit data of every locale,
// at every width: a value of that plural category formats as the pattern.
TEST(UnitFormatTest, EveryPatternWithoutANumberFormatsAsItsText) {
  // Maps each ICU unit table to the profile name whose width reads it.
  const std::pair<const char*, std::string_view> widths[] = {
      {"units", "long"}, {"unitsShort", "short"}, {"unitsNarrow", "narrow"}};
  size_t checked = 0;
  for (const std::string& locale : available_locale_tags()) {
    for (const auto& [table, profile] : widths) {
      for_each_plural_pattern(
          "unit", locale, {table, "*", "*"},
          [&](const std::vector<std::string>& keys, const std::string& keyword,
              const std::string& pattern) {
            // Patterns that hold the number are covered by the other tests.
            if (pattern.find("{0}") != std::string::npos) return;
            UErrorCode status = U_ZERO_ERROR;
            const icu::MeasureUnit unit = icu::MeasureUnit::forIdentifier(keys[2], status);
            // keys[1] is the unit type and keys[2] is the unit name; entries that ICU does not
            // resolve to the same type are skipped.
            if (U_FAILURE(status) || keys[1] != unit.getType()) return;
            // Some plural categories have no sample for a locale; those patterns are skipped.
            const auto value = plural_sample(locale, keyword);
            if (!value) return;
            ++checked;
            EXPECT_EQ(format(locale, profile, *value, keys[2]), pattern)
                << locale << " " << keys[2] << " " << profile << " " << keyword;
          });
    }
  }
  // The lower bound keeps the test from passing when the table walk finds almost nothing.
  EXPECT_GT(checked, 100u);
}

}  // namespace
}  // namespace dravo::i18n
