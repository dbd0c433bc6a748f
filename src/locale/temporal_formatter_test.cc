#include "locale/temporal_formatter.h"

#include <gtest/gtest.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <optional>
#include <string>
#include <vector>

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

// format_text writes most Gregorian dates without ICU's formatter; format,
// which gathers the parts, always goes through it. Both must give the same
// text for every locale the data has, with keywords that change the
// calendar, the digits and the hour cycle.
TEST(TemporalFormatterTest, TextWrittenDirectlyIsTheTextOfTheDataLibrary) {
  std::vector<std::string> tags = {"en-u-nu-arab", "en-u-hc-h23", "de-u-hc-h12", "ar-EG-u-nu-latn",
                                   "hi-u-nu-deva", "fa", "th-u-ca-gregory", "ja-u-ca-japanese",
                                   "zh-u-nu-hanidec", "en-u-ca-buddhist", "und"};
  int32_t available = 0;
  const icu::Locale* locales = icu::Locale::getAvailableLocales(available);
  for (int32_t i = 0; i < available; ++i) {
    UErrorCode status = U_ZERO_ERROR;
    std::string tag = locales[i].toLanguageTag<std::string>(status);
    if (!tag.empty()) tags.push_back(std::move(tag));
  }
  std::vector<std::pair<IsoDate, TimeOfDay>> values;
  for (int64_t day = iso_to_epoch_days(2024, 1, 1); day < iso_to_epoch_days(2025, 1, 1); day += 11) {
    const IsoDateWide date = epoch_days_to_iso(day);
    const auto step = static_cast<uint8_t>(values.size());
    values.push_back({{static_cast<int32_t>(date.year), date.month, date.day},
                      {static_cast<uint8_t>(step % 24), static_cast<uint8_t>((step * 11) % 60),
                       static_cast<uint8_t>((step * 17) % 60), 0}});
  }
  for (const int32_t year : {1, 2, 12, 123, 999, 1000, 1234, 1999, 2000, 2009, 2010, 9999}) {
    values.push_back({{year, 3, 4}, {0, 0, 0, 0}});
    values.push_back({{year, 10, 31}, {12, 30, 5, 123456789}});
  }
  for (uint8_t hour = 0; hour < 24; ++hour) values.push_back({{1987, 11, 23}, {hour, 59, 9, 0}});
  for (const std::string& tag : tags) {
    const auto locale = parse_locale_id(tag);
    if (!locale) continue;
    for (const TemporalKind kind : {TemporalKind::kDate, TemporalKind::kTime, TemporalKind::kDateTime}) {
      for (const TemporalLength length :
           {TemporalLength::kShort, TemporalLength::kMedium, TemporalLength::kLong}) {
        auto formatter = TemporalFormatter::create(*locale, kind, length);
        if (!formatter) continue;
        for (const auto& [date, time] : values) {
          const auto text = formatter->format_text(date, time);
          const auto parts = formatter->format(date, time);
          ASSERT_TRUE(text && parts) << tag;
          ASSERT_EQ(*text, parts->text) << tag << " " << static_cast<int>(kind) << " "
                                        << static_cast<int>(length) << " " << date.year << "-"
                                        << int{date.month} << "-" << int{date.day} << " "
                                        << int{time.hour} << ":" << int{time.minute};
        }
      }
    }
  }
}

}  // namespace
}  // namespace dravo::i18n
