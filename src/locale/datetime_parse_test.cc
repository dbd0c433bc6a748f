/*
 * Tests parse_datetime_json and parse_datetime_segments_json against whole expected strings:
 * result JSON built by valid() or failure_json(), or error text as "CODE: message". profiles()
 * supplies strict-text profiles at medium and short length, one with a long zone-name style, a
 * 1950-window short profile, two segment profiles and one without input. The tests cover the date
 * half winning over the time half, the U+202F separator before the day period, seconds and day
 * periods in segments, the order of setup errors, and formatter round trips across sixteen locale
 * tags.
 */
#include "locale/datetime_parse.h"

#include <gtest/gtest.h>

#include "locale/date_format.h"
#include "locale/temporal_test_support.h"

namespace dravo::i18n {
namespace {

using namespace testing;

ProfileMap<DateTimeProfile> profiles() {
  // Defaults give no two-digit window and no zone name, so most profiles differ only in length and
  // mode.
  const auto profile = [](TemporalLength length, InputMode mode,
                          std::optional<int32_t> window = std::nullopt,
                          TimeZoneNameStyle zone = TimeZoneNameStyle::kNone) {
    return DateTimeProfile{length, zone, DateTimeInputProfile{mode, window}};
  };
  ProfileMap<DateTimeProfile> map;
  map["medium"] = profile(TemporalLength::kMedium, InputMode::kStrictText);
  // A long zone-name style, used to show that the parser ignores the zone.
  map["medium_zoned"] = profile(TemporalLength::kMedium, InputMode::kStrictText, std::nullopt,
                                TimeZoneNameStyle::kLong);
  map["short"] = profile(TemporalLength::kShort, InputMode::kStrictText);
  map["short_1950"] = profile(TemporalLength::kShort, InputMode::kStrictText, 1950);
  // Short length with the 1950 window: "87" is accepted, and the pattern has no seconds, so a "00"
  // second is unexpected.
  map["segments"] = profile(TemporalLength::kShort, InputMode::kSegments, 1950);
  // Medium length brings seconds into the pattern, so a missing second segment is incomplete.
  map["segments_seconds"] = profile(TemporalLength::kMedium, InputMode::kSegments);
  // No input profile: both entry points give I18N_DATETIME_INPUT_MODE.
  map["display"] = {TemporalLength::kMedium, TimeZoneNameStyle::kNone, std::nullopt};
  return map;
}

std::string parse(std::string_view locale, std::string_view profile, std::string_view input) {
  return result_text(parse_datetime_json(profiles(), locale, profile, input));
}

std::string segments(std::string_view locale, std::string_view profile,
                     const DateTimeSegments& input) {
  return result_text(parse_datetime_segments_json(profiles(), locale, profile, input));
}

// nanosecond is always 0 here, because no tested input carries fractional seconds.
std::string valid(int32_t year, int month, int day, int hour, int minute, int second) {
  return R"({"state":"valid","value":{"year":)" + std::to_string(year) + R"(,"month":)" +
         std::to_string(month) + R"(,"day":)" + std::to_string(day) + R"(,"hour":)" +
         std::to_string(hour) + R"(,"minute":)" + std::to_string(minute) + R"(,"second":)" +
         std::to_string(second) + R"(,"nanosecond":0},"error":null})";
}

TEST(DateTimeParseTest, StrictText) {
  // The en medium pattern puts U+202F before "PM"; a plain space there gives wrong_date_separator.
  // "13:47:59 PM" parses as text but fails as hour_out_of_range.
  const std::pair<std::string_view, std::string> cases[] = {
      {"Nov 23, 1987, 1:47:59\u202fPM", valid(1987, 11, 23, 13, 47, 59)},
      {"Nov 31, 1987, 1:47:59\u202fPM", failure_json("invalid", "invalid_date")},
      // Both halves fail: the date half is reported.
      {"Nov 31, 1987, 1:60:59\u202fPM", failure_json("invalid", "invalid_date")},
      {"Nov 23, 1987, 13:47:59\u202fPM", failure_json("invalid", "hour_out_of_range")},
      {"Nov 23, 1987", failure_json("incomplete", "unfinished_date_separator")},
      {"Nov 23, 1987, ", failure_json("incomplete", "missing_date_field")},
      {"Nov 23, 87, 1:47:59\u202fPM", failure_json("incomplete", "year_requires_four_digits")},
      {"Nov 23, 1987, 1:47:59 PM", failure_json("invalid", "wrong_date_separator")},
      {"", failure_json("incomplete", "missing_month_name")},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(parse("en", "medium", input), expected) << input;
  }
  // The zone name style of the profile plays no part.
  EXPECT_EQ(parse("en", "medium_zoned", "Nov 23, 1987, 1:47:59\u202fPM"),
            valid(1987, 11, 23, 13, 47, 59));
  // "49" becomes 2049 through the 1950 window, and the short pattern has no seconds, so second is
  // 0.
  EXPECT_EQ(parse("en", "short_1950", "11/23/49, 1:47\u202fAM"), valid(2049, 11, 23, 1, 47, 0));
  EXPECT_EQ(parse("en", "short", "11/23/49, 1:47\u202fAM"),
            failure_json("incomplete", "year_requires_four_digits"));
  EXPECT_EQ(parse("de", "medium", "23.11.1987, 13:47:59"), valid(1987, 11, 23, 13, 47, 59));
  // Two Buddhist digits through the window that starts in ISO 1950.
  EXPECT_EQ(parse("th", "short_1950", "23/11/30 13:47"), valid(1987, 11, 23, 13, 47, 0));
  // Thai medium text uses the four-digit Buddhist year 2530 for ISO 1987.
  EXPECT_EQ(parse("th", "medium", "23 พ.ย. 2530 13:47:59"), valid(1987, 11, 23, 13, 47, 59));
  // Persian digits with the Arabic comma separating date and time; 2 Azar 1366 is ISO 1987-11-23.
  EXPECT_EQ(parse("fa", "medium", "۲ آذر ۱۳۶۶، ۱۳:۴۷:۵۹"), valid(1987, 11, 23, 13, 47, 59));
}

TEST(DateTimeParseTest, Segments) {
  // The "PM" day period turns hour "1" into 13.
  EXPECT_EQ(segments("en", "segments", {"1987", "11", "23", "1", "47", std::nullopt, "PM"}),
            valid(1987, 11, 23, 13, 47, 0));
  // An empty second segment is accepted like nullopt under a profile without seconds, and "AM"
  // keeps hour 1.
  EXPECT_EQ(segments("en", "segments", {"87", "11", "23", "1", "47", "", "AM"}),
            valid(1987, 11, 23, 1, 47, 0));
  // The date segments fail first: reported whatever the time segments give.
  EXPECT_EQ(segments("en", "segments", {"1987", "11", "", "25", "47", std::nullopt, "PM"}),
            failure_json("incomplete", "missing_date_field"));
  // "25" is refused as an hour, even with a day period supplied.
  EXPECT_EQ(segments("en", "segments", {"1987", "11", "23", "25", "47", std::nullopt, "PM"}),
            failure_json("invalid", "hour_out_of_range"));
  // A second segment is refused when the profile's pattern has no seconds.
  EXPECT_EQ(segments("en", "segments", {"1987", "11", "23", "1", "47", "00", "PM"}),
            failure_json("invalid", "unexpected_second"));
  // Feb 30 and minute 60 both fail; the date's invalid_date is reported.
  EXPECT_EQ(segments("en", "segments", {"1987", "2", "30", "1", "60", std::nullopt, "PM"}),
            failure_json("invalid", "invalid_date"));
  EXPECT_EQ(
      segments("en", "segments_seconds", {"1987", "Nov", "23", "1", "47", std::nullopt, "PM"}),
      failure_json("incomplete", "missing_second"));
  // Medium segments accept the month name "Nov" and need the second.
  EXPECT_EQ(segments("en", "segments_seconds", {"1987", "Nov", "23", "1", "47", "59", "PM"}),
            valid(1987, 11, 23, 13, 47, 59));
  // The de pattern has no day period, so nullopt is given and "13" is read directly.
  EXPECT_EQ(
      segments("de", "segments", {"1987", "11", "23", "13", "47", std::nullopt, std::nullopt}),
      valid(1987, 11, 23, 13, 47, 0));
}

// A profile with no input mode gives I18N_DATETIME_INPUT_MODE, while a profile declaring the other
// mode gives I18N_TEMPORAL_INPUT_MODE.
TEST(DateTimeParseTest, Errors) {
  EXPECT_EQ(parse("en", "nope", ""),
            "I18N_FORMAT_PROFILE_UNKNOWN: unknown datetime format profile \"nope\"");
  const std::string no_input =
      "I18N_DATETIME_INPUT_MODE: datetime format profile \"display\" does not declare an input "
      "mode";
  EXPECT_EQ(parse("en", "display", ""), no_input);
  // Empty segments are enough here, because the mode is rejected before any segment is read.
  EXPECT_EQ(segments("en", "display", {}), no_input);
  EXPECT_EQ(parse("en", "segments", ""),
            "I18N_TEMPORAL_INPUT_MODE: datetime format profile \"segments\" does not declare "
            "strict_text input");
  EXPECT_EQ(segments("en", "medium", {}),
            "I18N_TEMPORAL_INPUT_MODE: datetime format profile \"medium\" does not declare "
            "segments input");
  EXPECT_EQ(
      parse("e", "medium", ""),
      "I18N_FORMAT_LOCALE: invalid format locale \"e\": The given language subtag is invalid");
  for (const std::string_view locale : {"ja-u-ca-japanese", "he-u-ca-hebrew"}) {
    // The first 25 characters are exactly "I18N_DATE_INPUT_CALENDAR:", so only the code is
    // compared.
    EXPECT_EQ(parse(locale, "medium", "x").substr(0, 25), "I18N_DATE_INPUT_CALENDAR:");
    EXPECT_EQ(segments(locale, "segments", {}).substr(0, 25), "I18N_DATE_INPUT_CALENDAR:");
  }
  // The message names a "date profile" even when a date-time parse is refused.
  EXPECT_EQ(parse("ja-u-ca-japanese", "medium", "x"),
            "I18N_DATE_INPUT_CALENDAR: date profile \"medium\" needs explicit era or leap-month "
            "fields for calendar Japanese");
}

// Whatever the locale's formatter writes parses back.
TEST(DateTimeParseTest, FormattedTextParsesBack) {
  const std::string_view locales[] = {
      "en", "de", "fr", "ja", "ko", "ar-EG", "fa", "hi",
      "th", "ru", "pl", "es", "tr", "uk",    "vi", "en-u-ca-buddhist"};
  // Midnight and a leap day are included, along with single-digit month, day and second values.
  const std::pair<IsoDate, TimeOfDay> values[] = {{{1987, 11, 23}, {13, 47, 59, 0}},
                                                  {{2024, 2, 29}, {0, 0, 0, 0}},
                                                  {{2001, 7, 4}, {12, 5, 9, 0}}};
  size_t parsed = 0;
  for (const std::string_view locale : locales) {
    for (const auto& [d, t] : values) {
      auto formatted = format_datetime_with_profile(profiles(), locale, "medium", d, t, {});
      ASSERT_TRUE(formatted);
      auto result = parse_datetime_json(profiles(), locale, "medium", *formatted);
      // An unsupported-template error skips the value without counting it.
      if (!result && result.error().code == std::string_view("I18N_TEMPORAL_INPUT_UNSUPPORTED"))
        continue;
      ASSERT_TRUE(result) << locale << " " << result.error().message;
      EXPECT_EQ(*result, valid(d.year, d.month, d.day, t.hour, t.minute, t.second))
          << locale << " " << *formatted;
      ++parsed;
    }
  }
  // 16 locales × 2 = 32, so more than 32 of the 48 pairs must parse, which allows at most 15
  // skips.
  EXPECT_GT(parsed, std::size(locales) * 2);
}

}  // namespace
}  // namespace dravo::i18n
