// Locale-aware formatting of dates, times and date-times under named
// profiles.
//
// The caller gives ISO calendar fields; the profile gives the length (and,
// for date-times, whether and how the zone is named); the locale gives the
// calendar, numbering system and hour cycle. The text is what the locale's
// formatter writes (temporal_formatter.h), unchanged:
//
//   format_date_with_profile(dates, "en", "medium", 1987, 11, 23) -> "Nov 23, 1987"
//   format_time_with_profile(times, "de", "short", 13, 47, 0, 0)  -> "13:47"
//
// Checks run in this order and the first failure is the result:
// I18N_FORMAT_PROFILE_UNKNOWN, I18N_FORMAT_LOCALE, the field ranges
// (I18N_DATE_VALUE / I18N_TIME_VALUE / I18N_DATETIME_VALUE "The {field} =
// {value} argument is out of range {low}..={high}"), for a date-time with a
// zone name I18N_TIME_ZONE_DATA and I18N_TIME_ZONE_OFFSET, and
// I18N_FORMAT_DATA. The formatters are lent from the pool of
// borrow_temporal_formatter, which changes no result.
#ifndef DRAVO_LOCALE_DATE_FORMAT_H_
#define DRAVO_LOCALE_DATE_FORMAT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "locale/format_registry.h"
#include "locale/i18n_error.h"
#include "locale/temporal_formatter.h"

namespace dravo::i18n {

// The zone arguments of a date-time. They are looked at only when the
// profile names the zone; the wall-clock fields are never shifted by them.
struct ZoneArguments {
  std::string_view time_zone;  // an IANA identifier
  int32_t offset_seconds = 0;  // the UTC offset in force, within ±64800
  int64_t epoch_seconds = 0;   // the instant, which picks the zone's naming
};

I18nResult<std::string> format_date_with_profile(const ProfileMap<DateProfile>& profiles,
                                                 std::string_view locale, std::string_view profile,
                                                 int32_t year, uint8_t month, uint8_t day);

I18nResult<std::string> format_time_with_profile(const ProfileMap<TimeProfile>& profiles,
                                                 std::string_view locale, std::string_view profile,
                                                 uint8_t hour, uint8_t minute, uint8_t second,
                                                 uint32_t nanosecond);

I18nResult<std::string> format_datetime_with_profile(const ProfileMap<DateTimeProfile>& profiles,
                                                     std::string_view locale,
                                                     std::string_view profile, const IsoDate& date,
                                                     const TimeOfDay& time,
                                                     const ZoneArguments& zone);

// Range checks of the fields, in the order year, month, day and hour,
// minute, second (0..=60), nanosecond; `code` is the caller's value code.
I18nResult<void> check_date_fields(const IsoDate& date, std::string_view code);
I18nResult<void> check_time_fields(const TimeOfDay& time, std::string_view code);

// I18N_TIME_ZONE_OFFSET "invalid UTC offset: The time zone offset was
// invalid. Must be within ±18:00:00."
I18nError time_zone_offset_error();

}  // namespace dravo::i18n

#endif  // DRAVO_LOCALE_DATE_FORMAT_H_
