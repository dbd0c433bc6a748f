/*
 * Tests strict date parsing through parse_date_json and parse_date_segments_json by comparing each
 * call's single result string with an expected JSON or "CODE: message" text. profiles() builds a
 * fresh map of named profiles on every call: strict text at three lengths, two short profiles with
 * two-digit-year windows, two segment profiles and one with no input mode. The tables cover field
 * limits, separators, bidi marks, locale digits and several non-ISO calendars, each answered as an
 * ISO date. Further tests check the order of profile, locale and calendar errors, that formatter
 * output parses back in every shipped locale, and that the two-digit window is applied in the
 * locale's own calendar.
 */
#include "locale/date_parse.h"

#include <gtest/gtest.h>

#include "locale/date_format.h"
#include "locale/temporal_test_support.h"

namespace dravo::i18n {
namespace {

using namespace testing;

// Rebuilt on every call, so no test can change the profiles another test sees.
ProfileMap<DateProfile> profiles() {
  // With the default window of nullopt, a two-digit year is refused: "11/23/87" under "short"
  // gives year_requires_four_digits.
  const auto strict = [](TemporalLength length, std::optional<int32_t> window = std::nullopt) {
    return DateProfile{length, DateInputProfile{InputMode::kStrictText, window}};
  };
  ProfileMap<DateProfile> map;
  map["medium"] = strict(TemporalLength::kMedium);
  map["long"] = strict(TemporalLength::kLong);
  map["short"] = strict(TemporalLength::kShort);
  // Window 1950 maps two digits into 1950 through 2049: "49" gives 2049, "50" gives 1950 and "87"
  // gives 1987.
  map["short_1950"] = strict(TemporalLength::kShort, 1950);
  map["short_2000"] = strict(TemporalLength::kShort, 2000);
  // This profile has no window, so a year segment of "87" is incomplete. Its medium length lets
  // the month segment be a number or a name such as "Nov".
  map["segments"] = {TemporalLength::kMedium, DateInputProfile{InputMode::kSegments, std::nullopt}};
  // At short length the month segment must be digits: "Nov" gives foreign_or_invalid_digit. The
  // 1950 window admits "87".
  map["segments_short"] = {TemporalLength::kShort, DateInputProfile{InputMode::kSegments, 1950}};
  // With no input profile, both parse entry points answer I18N_DATE_INPUT_MODE before looking at
  // the input.
  map["display"] = {TemporalLength::kMedium, std::nullopt};
  return map;
}

// result_text folds both outcomes into one string, so a table row can expect either result JSON or
// an error's "CODE: message" text.
std::string parse(std::string_view locale, std::string_view profile, std::string_view input) {
  return result_text(parse_date_json(profiles(), locale, profile, input));
}

std::string segments(std::string_view locale, std::string_view profile, std::string_view year,
                     std::string_view month, std::string_view day) {
  return result_text(parse_date_segments_json(profiles(), locale, profile, year, month, day));
}

// Rebuilds the exact JSON the parser writes, including key order and "error":null, because
// comparisons are whole-string.
std::string valid(int32_t year, int month, int day) {
  return R"({"state":"valid","value":{"year":)" + std::to_string(year) + R"(,"month":)" +
         std::to_string(month) + R"(,"day":)" + std::to_string(day) + R"(},"error":null})";
}

struct Case {
  std::string_view locale, profile, input;
  std::string expected;
};

TEST(DateParseTest, StrictText) {
  // Year padding is accepted ("01987"), but five digits give invalid_date and "0000" is out of
  // range. Month names are case-sensitive. A trailing space or a U+202B embedding is refused,
  // while U+200E is skipped. In Buddhist-era text the "BE" era is required: without it the input
  // is unfinished, and with "AD" it is a wrong separator.
  const Case cases[] = {
      {"en", "medium", "Nov 23, 1987", valid(1987, 11, 23)},
      {"en", "long", "November 23, 1987", valid(1987, 11, 23)},
      {"en", "medium", "Nov 23, 01987", valid(1987, 11, 23)},
      {"en", "medium", "Nov 23, 10000", invalid("invalid_date")},
      {"en", "medium", "Nov 23, 0000", invalid("date_out_of_range")},
      {"en", "medium", "Nov 23, 0001", valid(1, 11, 23)},
      {"en", "medium", "Feb 29, 2023", invalid("invalid_date")},
      {"en", "medium", "Feb 29, 2024", valid(2024, 2, 29)},
      {"en", "medium", "Feb 0, 2024", invalid("invalid_date")},
      {"en", "medium", "Nov 23, 987", incomplete("year_requires_four_digits")},
      {"en", "medium", "Nov 23, 1", incomplete("year_requires_four_digits")},
      {"en", "medium", "Nov 23", incomplete("unfinished_date_separator")},
      {"en", "medium", "Nov 23,", incomplete("unfinished_date_separator")},
      {"en", "medium", "Nov 23, ", incomplete("missing_date_field")},
      {"en", "medium", "", incomplete("missing_month_name")},
      {"en", "medium", "Nv 23, 1987", invalid("unknown_month_name")},
      {"en", "medium", "nov 23, 1987", invalid("unknown_month_name")},
      {"en", "medium", "Nov 23 1987", invalid("wrong_date_separator")},
      {"en", "medium", "Nov 23, 1987 ", invalid("trailing_temporal_input")},
      {"en", "medium", "Nov\u202b 23, 1987", invalid("bidi_control")},
      {"en", "medium", "Nov\u200e 23, 1987", valid(1987, 11, 23)},
      // June and July are written "Jun" and "Jul"; "June" is not a name here.
      {"en", "medium", "June 1, 2024", invalid("wrong_date_separator")},
      {"en", "short", "11/23/87", incomplete("year_requires_four_digits")},
      {"en", "short", "11/23/1987", valid(1987, 11, 23)},
      {"en", "short", "11/23/", incomplete("missing_date_field")},
      {"en", "short", "11-23-1987", invalid("wrong_date_separator")},
      {"en", "short", "13/23/1987", invalid("invalid_date")},
      {"en", "short", "0/23/1987", invalid("invalid_date")},
      {"en", "short", "111/23/1987", invalid("date_field_too_long")},
      {"en", "short", "11/23/198700", invalid("date_field_too_long")},
      {"en", "short_1950", "11/23/87", valid(1987, 11, 23)},
      {"en", "short_1950", "1/2/49", valid(2049, 1, 2)},
      {"en", "short_1950", "1/2/50", valid(1950, 1, 2)},
      {"en", "short_1950", "1/2/99", valid(1999, 1, 2)},
      {"en", "short_2000", "1/2/00", valid(2000, 1, 2)},
      {"de", "medium", "23.11.1987", valid(1987, 11, 23)},
      {"de", "long", "23. November 1987", valid(1987, 11, 23)},
      {"ja", "long", "1987年11月23日", valid(1987, 11, 23)},
      // Digits of the locale's numbering system only.
      {"ar-EG", "medium", "٢٣\u200f/١١\u200f/١٩٨٧", valid(1987, 11, 23)},
      {"ar-EG", "medium", "٢٣/١١/١٩٨٧", valid(1987, 11, 23)},
      {"ar-EG", "medium", "23/11/1987", invalid("foreign_or_invalid_digit")},
      {"en-u-nu-arab", "short", "١١/٢٣/١٩٨٧", valid(1987, 11, 23)},
      // Other calendars: typed in the calendar, answered in ISO.
      {"th", "medium", "23 พ.ย. 2530", valid(1987, 11, 23)},
      {"th", "medium", "23 พ.ย. 0543", invalid("date_out_of_range")},
      {"th", "medium", "23 พ.ย. 543", incomplete("year_requires_four_digits")},
      {"en-u-ca-buddhist", "medium", "Nov 23, 2530 BE", valid(1987, 11, 23)},
      {"en-u-ca-buddhist", "medium", "Nov 23, 2530", incomplete("unfinished_date_separator")},
      {"en-u-ca-buddhist", "medium", "Nov 23, 2530 AD", invalid("wrong_date_separator")},
      {"fa", "long", "۲ آذر ۱۳۶۶", valid(1987, 11, 23)},
      {"fa", "long", "۳۱ اسفند ۱۴۰۲", invalid("invalid_date")},
      {"fa", "long", "۲۹ اسفند ۱۴۰۲", valid(2024, 3, 19)},
      {"en-u-ca-islamic-umalqura", "medium", "Rab. II 1, 1408 AH", valid(1987, 11, 23)},
      {"en-u-ca-islamic-civil", "medium", "Rab. II 1, 1408 AH", valid(1987, 11, 23)},
      {"en-u-ca-coptic", "medium", "Hator 13, 1704 ERA1", valid(1987, 11, 23)},
      {"en-u-ca-coptic", "medium", "Nasie 6, 1703 ERA1", valid(1987, 9, 11)},
      {"en-u-ca-coptic", "medium", "Nasie 7, 1703 ERA1", invalid("invalid_date")},
      {"en-u-ca-ethiopic", "medium", "Hedar 13, 1980 ERA1", valid(1987, 11, 23)},
      {"en-u-ca-ethiopic-amete-alem", "medium", "Hedar 13, 7480 ERA0", valid(1987, 11, 23)},
      {"en-u-ca-indian", "medium", "Agrahayana 2, 1909 Saka", valid(1987, 11, 23)},
      {"en-u-ca-iso8601", "medium", "Nov 23, 1987", valid(1987, 11, 23)},
  };
  // The streamed locale and input name the failing row, since one test covers every row.
  for (const Case& c : cases) {
    EXPECT_EQ(parse(c.locale, c.profile, c.input), c.expected) << c.locale << " " << c.input;
  }
}

TEST(DateParseTest, Segments) {
  struct SegmentCase {
    std::string_view locale, profile, year, month, day;
    std::string expected;
  };
  // Under "segments" a numeric or named month is accepted, but "Nov." is refused as trailing
  // input. A trailing space in the year counts as a foreign digit. A leading U+200F in the day is
  // skipped, while a U+202E inside it is refused.
  const SegmentCase cases[] = {
      {"en", "segments", "1987", "11", "23", valid(1987, 11, 23)},
      {"en", "segments", "1987", "Nov", "23", valid(1987, 11, 23)},
      {"en", "segments", "1987", "Nov.", "23", invalid("trailing_month_input")},
      {"en", "segments", "1987", "", "23", incomplete("missing_month_name")},
      {"en", "segments", "1987", "123", "23", invalid("unknown_month_name")},
      {"en", "segments", "1987", "2", "30", invalid("invalid_date")},
      {"en", "segments", "1987 ", "11", "23", invalid("foreign_or_invalid_digit")},
      {"en", "segments", "87", "11", "23", incomplete("year_requires_four_digits")},
      {"en", "segments", "1987", "11", "", incomplete("missing_date_field")},
      {"en", "segments", "1987", "11", "\u200f23", valid(1987, 11, 23)},
      {"en", "segments", "1987", "11", "2\u202e3", invalid("bidi_control")},
      {"en", "segments_short", "87", "11", "23", valid(1987, 11, 23)},
      {"en", "segments_short", "1987", "", "23", incomplete("missing_date_field")},
      {"en", "segments_short", "1987", "123", "23", invalid("date_field_too_long")},
      {"en", "segments_short", "1987", "Nov", "23", invalid("foreign_or_invalid_digit")},
      {"th", "segments", "2530", "11", "23", valid(1987, 11, 23)},
  };
  // The pipes in the failure message separate year, month and day so that empty segments stay
  // visible.
  for (const SegmentCase& c : cases) {
    EXPECT_EQ(segments(c.locale, c.profile, c.year, c.month, c.day), c.expected)
        << c.locale << " " << c.year << "|" << c.month << "|" << c.day;
  }
}

// The profile is looked up first: "en_US" with "nope" still reports the unknown profile, and
// "en_US" gives the locale error only once "medium" resolves. The input-mode check also comes
// before the locale check.
TEST(DateParseTest, ProfileLocaleAndCalendarErrors) {
  EXPECT_EQ(parse("en", "nope", ""),
            "I18N_FORMAT_PROFILE_UNKNOWN: unknown date format profile \"nope\"");
  EXPECT_EQ(parse("en_US", "nope", ""),
            "I18N_FORMAT_PROFILE_UNKNOWN: unknown date format profile \"nope\"");
  EXPECT_EQ(parse("en", "display", ""),
            "I18N_DATE_INPUT_MODE: date format profile \"display\" does not declare an input mode");
  EXPECT_EQ(segments("en", "display", "", "", ""),
            "I18N_DATE_INPUT_MODE: date format profile \"display\" does not declare an input mode");
  EXPECT_EQ(parse("en", "segments", ""),
            "I18N_DATE_INPUT_MODE: date format profile \"segments\" does not declare strict_text "
            "input");
  EXPECT_EQ(segments("en", "medium", "", "", ""),
            "I18N_DATE_INPUT_MODE: date format profile \"medium\" does not declare segments input");
  EXPECT_EQ(parse("en_US", "medium", ""),
            "I18N_FORMAT_LOCALE: invalid format locale \"en_US\": The given language subtag is "
            "invalid");
  // Each pair is a locale tag and the calendar name the error message must end with; "islamic" is
  // reported as HijriSimulatedMecca.
  const std::pair<std::string_view, std::string_view> refused[] = {
      {"en-u-ca-japanese", "Japanese"},
      {"ja-JP-u-ca-japanese", "Japanese"},
      {"en-u-ca-hebrew", "Hebrew"},
      {"en-u-ca-chinese", "Chinese"},
      {"en-u-ca-dangi", "Dangi"},
      {"en-u-ca-roc", "Roc"},
      {"en-u-ca-islamic", "HijriSimulatedMecca"},
  };
  for (const auto& [locale, calendar] : refused) {
    const std::string expected =
        "I18N_DATE_INPUT_CALENDAR: date profile \"medium\" needs explicit era or leap-month fields "
        "for calendar " +
        std::string(calendar);
    // The input "anything" is never read, because the calendar is refused while the input is being
    // prepared.
    EXPECT_EQ(parse(locale, "medium", "anything"), expected) << locale;
    // Segments mode refuses the same calendars, even with all three segments empty.
    EXPECT_EQ(segments(locale, "segments", "", "", ""),
              "I18N_DATE_INPUT_CALENDAR: date profile \"segments\" needs explicit era or "
              "leap-month fields for calendar " +
                  std::string(calendar))
        << locale;
  }
}

// Whatever the locale's formatter writes parses back to the date, in every
// locale the data ships (two-digit years through the window).
TEST(DateParseTest, FormattedTextParsesBackInEveryLocale) {
  // An ordinary date and a leap day, so that Feb 29 must survive each locale's format and parse.
  const IsoDate dates[] = {{1987, 11, 23}, {2024, 2, 29}};
  size_t parsed = 0;
  for (const std::string& locale : shipped_locale_tags()) {
    // short_1950 is used so that two-digit-year output comes back through the window; both test
    // years lie in 1950 through 2049.
    for (const std::string_view profile : {"short_1950", "medium", "long"}) {
      for (const IsoDate& d : dates) {
        auto formatted =
            format_date_with_profile(profiles(), locale, profile, d.year, d.month, d.day);
        // ASSERT stops the test at the first locale whose formatter fails, instead of parsing a
        // missing value.
        ASSERT_TRUE(formatted) << locale;
        auto result = parse_date_json(profiles(), locale, profile, *formatted);
        ASSERT_TRUE(result) << locale << " " << result.error().message;
        EXPECT_EQ(*result, valid(d.year, d.month, d.day))
            << locale << " " << profile << " " << *formatted;
        ++parsed;
      }
    }
  }
  // Each locale adds 6 parses (3 profiles × 2 dates), so passing needs at least 667 locales (667 ×
  // 6 = 4002). This catches a locale list that quietly shrinks or comes back empty.
  EXPECT_GT(parsed, 4000u);
}

TEST(DateParseTest, TwoDigitYearWindowInTheLocalesCalendar) {
  // Thai short dates write two digits of the Buddhist year: 30 is 2530 BE,
  // ISO 1987, inside the window that starts in ISO 1950 (2493 BE).
  EXPECT_EQ(format_date_with_profile(profiles(), "th", "short_1950", 1987, 11, 23), "23/11/30");
  EXPECT_EQ(parse("th", "short_1950", "23/11/30"), valid(1987, 11, 23));
  // "92" lands on 2592 BE, the last year of the window, which is ISO 2049.
  EXPECT_EQ(parse("th", "short_1950", "1/1/92"), valid(2049, 1, 1));
  // "93" wraps to 2493 BE, the first year of the window, which is ISO 1950.
  EXPECT_EQ(parse("th", "short_1950", "1/1/93"), valid(1950, 1, 1));
  // Without a window, the same Thai text is refused as a two-digit year.
  EXPECT_EQ(parse("th", "short", "23/11/30"), incomplete("year_requires_four_digits"));
}

}  // namespace
}  // namespace dravo::i18n
