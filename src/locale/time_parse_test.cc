/*
 * Tests strict time parsing through parse_time_json and parse_time_segments_json by comparing
 * their JSON result text with expected strings. A fixed profile map supplies text profiles at
 * three lengths, two segment profiles and one profile with no input mode, so each case picks its
 * behaviour by profile name. The cases cover 12- and 24-hour clocks, locale digits and day
 * periods, segment input, the order in which errors appear, and a round trip that formats sample
 * times in every shipped locale and parses them back.
 */
#include "locale/time_parse.h"

#include <gtest/gtest.h>

#include "locale/date_format.h"
#include "locale/temporal_test_support.h"

namespace dravo::i18n {
namespace {

using namespace testing;

// Rebuilt on each call. "segments" uses the short length, which writes no seconds, and
// "segments_seconds" uses the medium length, which does; that is why only the second of them asks
// for a second segment.
ProfileMap<TimeProfile> profiles() {
  ProfileMap<TimeProfile> map;
  map["short"] = {TemporalLength::kShort, TimeInputProfile{InputMode::kStrictText}};
  map["medium"] = {TemporalLength::kMedium, TimeInputProfile{InputMode::kStrictText}};
  map["long"] = {TemporalLength::kLong, TimeInputProfile{InputMode::kStrictText}};
  map["segments"] = {TemporalLength::kShort, TimeInputProfile{InputMode::kSegments}};
  map["segments_seconds"] = {TemporalLength::kMedium, TimeInputProfile{InputMode::kSegments}};
  // This profile has no TimeInputProfile, so both parse entry points stop with
  // I18N_TIME_INPUT_MODE before the locale is even read.
  map["display"] = {TemporalLength::kShort, std::nullopt};
  return map;
}

std::string parse(std::string_view locale, std::string_view profile, std::string_view input) {
  return result_text(parse_time_json(profiles(), locale, profile, input));
}

using Segment = std::optional<std::string_view>;
std::string segments(std::string_view locale, std::string_view profile, std::string_view hour,
                     std::string_view minute, Segment second, Segment day_period) {
  return result_text(
      parse_time_segments_json(profiles(), locale, profile, hour, minute, second, day_period));
}

// The nanosecond is fixed at 0 because the parser never yields another value; valid(13, 47, 0)
// gives {"state":"valid","value":{"hour":13,"minute":47,"second":0,"nanosecond":0},"error":null}.
std::string valid(int hour, int minute, int second) {
  return R"({"state":"valid","value":{"hour":)" + std::to_string(hour) + R"(,"minute":)" +
         std::to_string(minute) + R"(,"second":)" + std::to_string(second) +
         R"(,"nanosecond":0},"error":null})";
}

// English writes a narrow no-break space before the day period.
constexpr std::string_view kPm = "\u202fPM";
constexpr std::string_view kAm = "\u202fAM";

// Adds no space of its own, so the U+202F in kPm or kAm is the only separator; "1:47 PM" typed
// with an ordinary space fails as wrong_date_separator.
std::string en(std::string_view clock, std::string_view period) {
  return std::string(clock) + std::string(period);
}

TEST(TimeParseTest, TwelveHourClock) {
  // On the 12-hour clock, 12 AM maps to hour 0 and 12 PM stays 12. The hour is checked before the
  // minute, so "13:75 PM" reports the hour. A one-digit minute such as "1:5" is accepted.
  const std::pair<std::string, std::string> cases[] = {
      {en("1:47", kPm), valid(13, 47, 0)},
      {en("12:05", kAm), valid(0, 5, 0)},
      {en("12:05", kPm), valid(12, 5, 0)},
      {en("11:05", kAm), valid(11, 5, 0)},
      {en("01:05", kAm), valid(1, 5, 0)},
      {en("0:05", kAm), invalid("hour_out_of_range")},
      {en("13:05", kPm), invalid("hour_out_of_range")},
      {en("13:75", kPm), invalid("hour_out_of_range")},
      {en("1:60", kPm), invalid("time_field_out_of_range")},
      {en("1:5", kPm), valid(13, 5, 0)},
      {"1:47", incomplete("unfinished_date_separator")},
      {en("1:47", "\u202f"), incomplete("missing_day_period")},
      {"1:47 PM", invalid("wrong_date_separator")},
      {en("1:47", "\u202fpm"), invalid("unknown_day_period")},
      {"", incomplete("missing_date_field")},
      {"1", incomplete("unfinished_date_separator")},
      {"1:", incomplete("missing_date_field")},
      {"123:4", invalid("date_field_too_long")},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(parse("en", "short", input), expected) << input;
  }
  // The medium profile writes seconds, so they must be typed. A time without them fails at the
  // separator where the seconds were expected.
  EXPECT_EQ(parse("en", "medium", en("1:47:59", kPm)), valid(13, 47, 59));
  EXPECT_EQ(parse("en", "medium", en("1:47:60", kPm)), invalid("time_field_out_of_range"));
  EXPECT_EQ(parse("en", "medium", en("1:47", kPm)), invalid("wrong_date_separator"));
  EXPECT_EQ(parse("en", "long", en("1:47:59", kPm)), valid(13, 47, 59));
  // A clock that writes hours 0 through 11 still reads hours 1 through 12.
  EXPECT_EQ(parse("en-u-hc-h11", "short", en("0:30", kPm)), invalid("hour_out_of_range"));
  // With hc-h11 the formatter writes 0 through 11, but input is still read on a 1 to 12 clock, so
  // 12 PM gives 12.
  EXPECT_EQ(parse("en-u-hc-h11", "short", en("12:30", kPm)), valid(12, 30, 0));
}

TEST(TimeParseTest, TwentyFourHourClock) {
  EXPECT_EQ(parse("de", "medium", "23:59:59"), valid(23, 59, 59));
  EXPECT_EQ(parse("de", "medium", "24:00:00"), invalid("time_field_out_of_range"));
  EXPECT_EQ(parse("de", "medium", "00:00:60"), invalid("time_field_out_of_range"));
  EXPECT_EQ(parse("de", "short", "7:05"), valid(7, 5, 0));
  // The short profile writes no seconds, so ":00" is left over after the minute and counts as
  // trailing input.
  EXPECT_EQ(parse("de", "short", "07:05:00"), invalid("trailing_temporal_input"));
  EXPECT_EQ(parse("en-u-hc-h23", "short", "13:47"), valid(13, 47, 0));
  // Digits must be the locale's own: Arabic-Indic digits parse, and Latin digits in the same
  // position are rejected.
  EXPECT_EQ(parse("ar-EG", "short", "١:٤٧ م"), valid(13, 47, 0));
  EXPECT_EQ(parse("ar-EG", "short", "1:47 م"), invalid("foreign_or_invalid_digit"));
  // The Korean day period comes before the hour; the AM form with 12 maps to hour 0, just as in
  // English.
  EXPECT_EQ(parse("ko", "short", "오후 1:47"), valid(13, 47, 0));
  EXPECT_EQ(parse("ko", "short", "오전 12:47"), valid(0, 47, 0));
}

TEST(TimeParseTest, Segments) {
  EXPECT_EQ(segments("en", "segments", "1", "47", std::nullopt, "PM"), valid(13, 47, 0));
  // An empty second segment is read the same as an absent one.
  EXPECT_EQ(segments("en", "segments", "12", "00", "", "AM"), valid(0, 0, 0));
  // The short segments profile writes no seconds, so any second given, even "00", is refused.
  EXPECT_EQ(segments("en", "segments", "1", "47", "00", "PM"), invalid("unexpected_second"));
  EXPECT_EQ(segments("en", "segments", "1", "47", std::nullopt, std::nullopt),
            incomplete("missing_day_period"));
  EXPECT_EQ(segments("en", "segments", "1", "47", std::nullopt, "PM "),
            invalid("trailing_day_period_input"));
  EXPECT_EQ(segments("en", "segments", "13", "47", std::nullopt, "PM"),
            invalid("hour_out_of_range"));
  EXPECT_EQ(segments("en", "segments_seconds", "1", "47", std::nullopt, "PM"),
            incomplete("missing_second"));
  EXPECT_EQ(segments("en", "segments_seconds", "1", "47", "59", "PM"), valid(13, 47, 59));
  EXPECT_EQ(segments("de", "segments", "13", "47", std::nullopt, std::nullopt), valid(13, 47, 0));
  // German writes no day period, so empty segments are read as absent while any day-period text is
  // refused.
  EXPECT_EQ(segments("de", "segments", "13", "47", "", ""), valid(13, 47, 0));
  EXPECT_EQ(segments("de", "segments", "13", "47", std::nullopt, "PM"),
            invalid("unexpected_day_period"));
  EXPECT_EQ(segments("de", "segments", "24", "00", std::nullopt, std::nullopt),
            invalid("time_field_out_of_range"));
}

TEST(TimeParseTest, Errors) {
  EXPECT_EQ(parse("en", "nope", ""),
            "I18N_FORMAT_PROFILE_UNKNOWN: unknown time format profile \"nope\"");
  // The profile is checked before the locale, so the invalid "en_US" is never reported here.
  EXPECT_EQ(parse("en_US", "nope", ""),
            "I18N_FORMAT_PROFILE_UNKNOWN: unknown time format profile \"nope\"");
  const std::string no_input =
      "I18N_TIME_INPUT_MODE: time format profile \"display\" does not declare an input mode";
  EXPECT_EQ(parse("en", "display", ""), no_input);
  EXPECT_EQ(segments("en", "display", "", "", std::nullopt, std::nullopt), no_input);
  // A profile that declares the other input mode is refused with I18N_TEMPORAL_INPUT_MODE, in both
  // directions.
  EXPECT_EQ(parse("en", "segments", ""),
            "I18N_TEMPORAL_INPUT_MODE: time format profile \"segments\" does not declare "
            "strict_text input");
  EXPECT_EQ(segments("en", "short", "", "", std::nullopt, std::nullopt),
            "I18N_TEMPORAL_INPUT_MODE: time format profile \"short\" does not declare segments "
            "input");
  EXPECT_EQ(parse("en-", "short", ""),
            "I18N_FORMAT_LOCALE: invalid format locale \"en-\": Invalid subtag");
  // A day period written right against the hour leaves no separator to match.
  EXPECT_EQ(parse("zh-TW", "short", "下午1:47"),
            "I18N_TEMPORAL_INPUT_UNSUPPORTED: temporal profile \"short\" has no visible separator "
            "between fields");
  // Times are not restricted by the calendar.
  EXPECT_EQ(parse("ja-u-ca-japanese", "short", "13:47"), valid(13, 47, 0));
}

// Whatever the locale's formatter writes parses back to the time, in every
// locale the data ships whose formatter makes a template (a day period
// written right against the hour leaves no separator).
TEST(TimeParseTest, FormattedTextParsesBackInEveryLocale) {
  // The samples cover midnight, single-digit fields, both sides of noon and the last second of the
  // day.
  const TimeOfDay times[] = {{0, 0, 0, 0},    {1, 5, 9, 0},    {11, 59, 0, 0},
                             {12, 30, 15, 0}, {13, 47, 59, 0}, {23, 59, 59, 0}};
  size_t parsed = 0;
  for (const std::string& locale : shipped_locale_tags()) {
    for (const std::string_view profile : {"short", "medium"}) {
      for (const TimeOfDay& t : times) {
        auto formatted =
            format_time_with_profile(profiles(), locale, profile, t.hour, t.minute, t.second, 0);
        ASSERT_TRUE(formatted);
        auto result = parse_time_json(profiles(), locale, profile, *formatted);
        // The only failure allowed is the no-separator error. break skips the rest of this
        // profile's times and moves on to the next profile.
        if (!result) {
          EXPECT_EQ(result.error().message, "temporal profile \"" + std::string(profile) +
                                                "\" has no visible separator between fields")
              << locale;
          break;
        }
        // The short profile formats no seconds, so the parsed second is 0 there.
        EXPECT_EQ(*result, valid(t.hour, t.minute, profile == "short" ? 0 : t.second))
            << locale << " " << *formatted;
        ++parsed;
      }
    }
  }
  // The lower bound makes sure most locales really parse, so the test cannot pass only by taking
  // the break for them.
  EXPECT_GT(parsed, 8000u);
}

}  // namespace
}  // namespace dravo::i18n
