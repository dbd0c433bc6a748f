/*
 * Checks format_relative_time_with_profile through a small wrapper that builds a one-entry profile
 * map and turns each result into one string, the text or "CODE: message". The phrase cases cover
 * sign handling, the choice of plural pattern when fraction digits are visible, grouping and
 * exponent input across locales. The error cases pin the order in which failures are reported. A
 * sweep over every available locale checks that patterns holding no number come out unchanged.
 */
#include "locale/plural_samples_test_support.h"
#include "locale/relative_time_format.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace dravo::i18n {
namespace {

// The text, or "CODE: message".
std::string format(std::string_view locale, std::string_view value,
                   std::string_view unit = "day", std::string_view profile = "days") {
  // Only the profile "days" exists, so any other profile name passed in reaches
  // I18N_FORMAT_PROFILE_UNKNOWN.
  ProfileMap<RelativeTimeProfile> profiles;
  profiles["days"] = RelativeTimeProfile{};
  auto text = format_relative_time_with_profile(profiles, locale, profile, value, unit);
  // Flattening success and error into one string lets every case be a single EXPECT_EQ.
  return text ? *text : std::string(text.error().code) + ": " + text.error().message;
}

TEST(RelativeTimeFormatTest, Phrases) {
  const std::tuple<std::string_view, std::string_view, std::string_view> cases[] = {
      {"en", "1", "in 1 day"},
      {"en", "-1", "1 day ago"},
      {"en", "0", "in 0 days"},
      {"en", "-0", "0 days ago"},
      {"en", "2", "in 2 days"},
      {"en", "+3", "in 3 days"},
      {"en", "3", "in 3 days"},
      {"en", "-3", "3 days ago"},
      {"en", "2.5", "in 2.5 days"},
      {"en", "1.0", "in 1.0 days"},
      {"en", "-1234.50", "1,234.50 days ago"},
      {"en", "1e1", "in 10 days"},
      {"de", "1", "in 1 Tag"},
      {"de", "-2", "vor 2 Tagen"},
      {"de", "-1.5", "vor 1,5 Tagen"},
      {"fr", "-1", "il y a 1 jour"},
      {"ru", "21", "\u0447\u0435\u0440\u0435\u0437 21 \u0434\u0435\u043d\u044c"},
      {"ru", "1000021", "\u0447\u0435\u0440\u0435\u0437 1\u00a0000\u00a0021 \u0434\u0435\u043d\u044c"},
      {"ru", "1.5", "\u0447\u0435\u0440\u0435\u0437 1,5 \u0434\u043d\u044f"},
  };
  for (const auto& [locale, value, expected] : cases) {
    EXPECT_EQ(format(locale, value), expected) << locale << " " << value;
  }
  // Twenty nines with nine fraction digits is far beyond double precision, so the expected text
  // shows the magnitude is written digit for digit and grouped.
  const std::string big = format("en", "-" + std::string(20, '9') + ".123456789");
  EXPECT_EQ(big, "99,999,999,999,999,999,999.123456789 days ago");
}

TEST(RelativeTimeFormatTest, ErrorsInOrder) {
  // The value "x" is never parsed here because an earlier check fails first; "Days" differs from
  // "days" only in case, so the profile lookup is case-sensitive.
  EXPECT_EQ(format("en_US", "x", "days", "Days"),
            "I18N_FORMAT_PROFILE_UNKNOWN: unknown relative_time format profile \"Days\"");
  // The unit must be exactly "day": plural, capitalised, padded and empty forms are each refused,
  // and the message quotes the unit as it was given.
  for (std::string_view unit : {"days", "Day", " day", ""}) {
    EXPECT_EQ(format("en_US", "x", unit),
              "I18N_RELATIVE_TIME_UNIT: relative-time profile \"days\" requires unit 'day'; got \"" +
                  std::string(unit) + "\"");
  }
  // "en_US" with an underscore fails locale parsing, which comes before the value "x" is looked
  // at.
  EXPECT_EQ(format("en_US", "x"),
            "I18N_FORMAT_LOCALE: invalid format locale \"en_US\": The given language subtag is invalid");
  // Nothing is trimmed, so a trailing space makes the decimal invalid.
  EXPECT_EQ(format("en", "1 "),
            "I18N_FORMAT_NUMBER_VALUE: invalid exact decimal \"1 \": Failed to parse the input string");
}

TEST(RelativeTimeFormatTest, PatternsWithoutANumberAreTheirText) {
  EXPECT_EQ(format("he", "2"), "\u05d1\u05e2\u05d5\u05d3 \u05d9\u05d5\u05de\u05d9\u05d9\u05dd");
  EXPECT_EQ(format("he", "-2"), "\u05dc\u05e4\u05e0\u05d9 \u05d9\u05d5\u05de\u05d9\u05d9\u05dd");
}

// Every relative-day pattern without a number in the data of every locale,
// both directions: a value of that plural category formats as the pattern.
TEST(RelativeTimeFormatTest, EveryPatternWithoutANumberFormatsAsItsText) {
  size_t checked = 0;
  for (const std::string& locale : available_locale_tags()) {
    for_each_plural_pattern(
        nullptr, locale, {"fields", "day", "relativeTime", "*"},
        [&](const std::vector<std::string>& keys, const std::string& keyword,
            const std::string& pattern) {
          // Patterns with a "{0}" placeholder are covered by the phrase cases; only number-free
          // patterns are swept here.
          if (pattern.find("{0}") != std::string::npos) return;
          const auto value = plural_sample(locale, keyword);
          // Plural categories with no sample value for the locale are skipped.
          if (!value) return;
          ++checked;
          // keys[3] is the direction key under fields/day/relativeTime, and a past pattern needs a
          // minus sign for the formatter to choose it.
          const std::string signed_value = keys[3] == "past" ? "-" + *value : *value;
          EXPECT_EQ(format(locale, signed_value), pattern) << locale << " " << signed_value;
        });
  }
  // Guards against the sweep passing because it checked nothing.
  EXPECT_GT(checked, 10u);
}

}  // namespace
}  // namespace dravo::i18n
