#include "locale/temporal_formatter.h"

#include <gtest/gtest.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <optional>

namespace dravo::i18n {
namespace {

// ICU's proleptic Gregorian calendar, lenient, at GMT: the date of year,
// month and day of the current era, or nothing when the calendar rolls the
// day or month over (it does not exist).
std::optional<IsoDateWide> icu_gregorian_date(int32_t year, uint32_t month, uint32_t day) {
  UErrorCode status = U_ZERO_ERROR;
  icu::GregorianCalendar calendar(*icu::TimeZone::getGMT(), status);
  calendar.setGregorianChange(-1e300, status);
  calendar.setLenient(true);
  calendar.clear();
  calendar.set(UCAL_ERA, icu::GregorianCalendar::AD);
  calendar.set(UCAL_YEAR, year);
  calendar.set(UCAL_MONTH, static_cast<int32_t>(month) - 1);
  calendar.set(UCAL_DATE, static_cast<int32_t>(day));
  const int32_t month_read = calendar.get(UCAL_MONTH, status);
  const int32_t day_read = calendar.get(UCAL_DATE, status);
  const int32_t julian_day = calendar.get(UCAL_JULIAN_DAY, status);
  EXPECT_TRUE(U_SUCCESS(status));
  if (month_read != static_cast<int32_t>(month) - 1 || day_read != static_cast<int32_t>(day)) {
    return std::nullopt;
  }
  return epoch_days_to_iso(julian_day - 2440588);
}

// The Gregorian formatter converts its dates without calendar arithmetic;
// it must give what the calendar gives: the same dates, the same refusals
// of days that do not exist, the same years.
TEST(TemporalFormatterTest, GregorianConversionsAgreeWithTheCalendarArithmetic) {
  auto formatter =
      TemporalFormatter::create(*parse_locale_id("en"), TemporalKind::kDate, TemporalLength::kShort);
  ASSERT_TRUE(formatter);
  ASSERT_EQ(formatter->calendar_type(), "gregorian");
  for (const int32_t year : {-9999, -401, -400, -101, -100, -5, -4, -1, 0, 1, 4, 99, 100, 1582,
                             1600, 1700, 1900, 1987, 2000, 2023, 2024, 2100, 9999}) {
    for (uint32_t month = 1; month <= 14; ++month) {
      for (const uint32_t day : {1u, 15u, 28u, 29u, 30u, 31u, 32u, 99u}) {
        const auto expected = icu_gregorian_date(year, month, day);
        const auto got = formatter->calendar_to_iso(year, month, day);
        ASSERT_EQ(got.has_value(), expected.has_value()) << year << "-" << month << "-" << day;
        if (got) {
          EXPECT_EQ(got->year, expected->year) << year << "-" << month << "-" << day;
          EXPECT_EQ(got->month, expected->month) << year << "-" << month << "-" << day;
          EXPECT_EQ(got->day, expected->day) << year << "-" << month << "-" << day;
        }
      }
    }
    EXPECT_EQ(formatter->calendar_year({year, 6, 30}), year);
  }
}

}  // namespace
}  // namespace dravo::i18n
