/*
 * Drives collect_date_segments, collect_time_segments and merge_segment_fields with templates
 * built in code and ASCII digits. Results are compared as field_map_text output, which reads
 * "field=value" pairs on success and a state followed by a token on failure. Because the templates
 * are hand-built, each case controls exactly whether month names, a second and a day period are
 * expected.
 */
#include "locale/segment_input.h"

#include <gtest/gtest.h>

#include "locale/temporal_test_support.h"

namespace dravo::i18n {
namespace {

using F = TemporalField;
using testing::field_map_text;
constexpr const LocaleDigits& kAscii = testing::kAsciiDigits;

TemporalTemplate date_template(bool month_is_numeric) {
  TemporalTemplate t;
  t.fields = {F::kMonth, F::kDay, F::kYear};
  // Separators are set to make the template complete, but segment reading never uses them.
  t.separators = {"", " ", ", ", ""};
  t.month_is_numeric = month_is_numeric;
  // Both the long and the short name map to month 11. "Twin" maps to two months, so it yields
  // ambiguous_month_name rather than a value.
  if (!month_is_numeric) t.month_names = {{"November", {11}}, {"Nov", {11}}, {"Twin", {1, 2}}};
  return t;
}

TemporalTemplate time_template(bool seconds, bool day_period) {
  TemporalTemplate t;
  t.fields = {F::kHour, F::kMinute};
  if (seconds) t.fields.push_back(F::kSecond);
  if (day_period) {
    t.fields.push_back(F::kDayPeriod);
    // The flag on each day period becomes the "am" or "pm" value seen in the expected results.
    t.day_periods = {{"AM", false}, {"PM", true}};
  }
  // There is one separator before, between and after the fields, so the count is the number of
  // fields plus one.
  t.separators.assign(t.fields.size() + 1, ":");
  return t;
}

TEST(SegmentInputTest, DateSegments) {
  struct Case {
    bool numeric;
    std::string_view year, month, day;
    std::string_view expected;
  };
  // The paired "123" rows show the template choosing the error: a numeric template gives
  // date_field_too_long and a name template gives unknown_month_name. A leading U+200F mark on the
  // day is ignored, while U+202E in the month is refused.
  const Case cases[] = {
      {true, "1987", "11", "23", "year=1987 month=11 day=23"},
      {false, "1987", "11", "23", "year=1987 month=11 day=23"},
      {false, "1987", "November", "23", "year=1987 month=11 day=23"},
      {false, "1987", "Nov", "23", "year=1987 month=11 day=23"},
      {false, "1987", "Nov.", "23", "invalid trailing_month_input"},
      {false, "1987", "Twin", "23", "ambiguous ambiguous_month_name"},
      {true, "1987", "123", "23", "invalid date_field_too_long"},
      {false, "1987", "123", "23", "invalid unknown_month_name"},
      {true, "1987", "", "23", "incomplete missing_date_field"},
      {false, "1987", "", "23", "incomplete missing_month_name"},
      {true, "1987 ", "11", "23", "invalid foreign_or_invalid_digit"},
      {true, "", "x", "23", "incomplete missing_date_field"},
      {true, "123456", "11", "23", "invalid date_field_too_long"},
      {true, "1987", "1\u202e", "23", "invalid bidi_control"},
      {true, "1987", "11", "\u200f23", "year=1987 month=11 day=23"},
      {true, "1987", "11", "", "incomplete missing_date_field"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(field_map_text(
                  collect_date_segments(date_template(c.numeric), kAscii, c.year, c.month, c.day)),
              c.expected)
        << c.year << "|" << c.month << "|" << c.day;
  }
}

TEST(SegmentInputTest, TimeSegments) {
  using O = std::optional<std::string_view>;
  struct Case {
    bool seconds, day_period;
    std::string_view hour, minute;
    O second, period;
    std::string_view expected;
  };
  // The rows contrast an absent segment with an empty one. An unwanted second or day period may be
  // absent or empty. When a second is wanted, absence gives missing_second, while "" gives
  // missing_date_field from the numeric reader.
  const Case cases[] = {
      {false, false, "13", "47", std::nullopt, std::nullopt, "hour=13 minute=47"},
      {false, false, "13", "47", O(""), O(""), "hour=13 minute=47"},
      {false, false, "13", "47", O("00"), std::nullopt, "invalid unexpected_second"},
      {false, false, "13", "47", std::nullopt, O("PM"), "invalid unexpected_day_period"},
      {true, false, "13", "47", std::nullopt, std::nullopt, "incomplete missing_second"},
      {true, false, "13", "47", O(""), std::nullopt, "incomplete missing_date_field"},
      {true, false, "13", "47", O("59"), std::nullopt, "hour=13 minute=47 second=59"},
      {false, true, "1", "47", std::nullopt, std::nullopt, "incomplete missing_day_period"},
      {false, true, "1", "47", std::nullopt, O(""), "incomplete missing_day_period"},
      {false, true, "1", "47", std::nullopt, O("PM"), "hour=1 minute=47 dayPeriod=pm"},
      {false, true, "1", "47", std::nullopt, O("\u200fAM"), "hour=1 minute=47 dayPeriod=am"},
      {false, true, "1", "47", std::nullopt, O("PM "), "invalid trailing_day_period_input"},
      {false, true, "1", "47", std::nullopt, O("XM"), "invalid unknown_day_period"},
      {false, true, "1", "47", std::nullopt, O("\u2067PM"), "invalid bidi_control"},
      {false, false, "", "47", std::nullopt, std::nullopt, "incomplete missing_date_field"},
      {false, false, "13", "4x", std::nullopt, std::nullopt, "invalid foreign_or_invalid_digit"},
      // The first failing field in the order hour, minute, second, day period.
      {true, true, "1", "x", std::nullopt, std::nullopt, "invalid foreign_or_invalid_digit"},
      {true, true, "1", "2", std::nullopt, O("x"), "incomplete missing_second"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(field_map_text(collect_time_segments(time_template(c.seconds, c.day_period), kAscii,
                                                   c.hour, c.minute, c.second, c.period)),
              c.expected)
        << c.hour << "|" << c.minute;
  }
}

TEST(SegmentInputTest, MergeReplacesEqualFields) {
  TemporalFieldMap target{{F::kYear, "1987"}, {F::kHour, "1"}};
  // The source is a temporary because merge_segment_fields takes it by rvalue and clears it.
  merge_segment_fields(target, TemporalFieldMap{{F::kHour, "2"}, {F::kMinute, "3"}});
  // The hour is replaced, the year is kept and the minute is added.
  EXPECT_EQ(target, (TemporalFieldMap{{F::kYear, "1987"}, {F::kHour, "2"}, {F::kMinute, "3"}}));
}

}  // namespace
}  // namespace dravo::i18n
