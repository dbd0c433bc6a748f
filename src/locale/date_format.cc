/*
 * Checks and formats ISO dates, times and date-times for a locale under a named profile. Each
 * public function looks up the profile first, then the locale, then range-checks the fields, and
 * only then hands the value to write_with, which borrows the locale's formatter and writes the
 * text. A date-time whose profile names the zone also resolves the zone identifier and checks the
 * offset before formatting; when the profile names no zone, the zone arguments are never read. Any
 * failure of the formatter, in building it or in writing, becomes a format data error tagged with
 * the kind word and the profile name.
 */
#include "locale/date_format.h"

#include <utility>

#include "common/quote_text.h"
#include "locale/format_data_error.h"
#include "locale/locale_id.h"
#include "locale/temporal_input.h"

namespace dravo::i18n {
namespace {

constexpr int32_t kMaxOffsetSeconds = 18 * 3600;

// Both ends are inclusive. The message carries the field name as given, so year 2023, month 2, day
// 29 yields "The day = 29 argument is out of range 1..=28".
I18nResult<void> check_range(std::string_view code, std::string_view name, int64_t value,
                             int64_t low, int64_t high) {
  if (value >= low && value <= high) return {};
  return std::unexpected(i18n_error(code, "The " + std::string(name) + " = " +
                                              std::to_string(value) + " argument is out of range " +
                                              std::to_string(low) + "..=" + std::to_string(high)));
}

// Builds the formatter and writes the value; a failure of either is the
// data error of `kind`.
I18nResult<std::string> write_with(const FormatLocale& locale, TemporalKind kind, TemporalLength length,
                                   TimeZoneNameStyle zone_style, std::string_view kind_word,
                                   std::string_view profile, const IsoDate& date,
                                   const TimeOfDay& time, const ZoneValue* zone) {
  // Either failure is wrapped with the same kind word and profile, so callers cannot tell a
  // missing formatter from a failed write except through the wrapped inner error.
  auto formatter = borrow_temporal_formatter(locale, kind, length, zone_style);
  if (!formatter) return std::unexpected(format_data_error(kind_word, profile, formatter.error()));
  auto written = (*formatter)->format_text(date, time, zone);
  if (!written) return std::unexpected(format_data_error(kind_word, profile, written.error()));
  return std::move(*written);
}

}  // namespace

// The day's upper bound depends on the year and month, so those are checked first and
// iso_days_in_month only ever sees a month in 1..=12. For example, 1900-02 gives 28 and 2024-02
// gives 29.
I18nResult<void> check_date_fields(const IsoDate& date, std::string_view code) {
  if (auto ok = check_range(code, "year", date.year, -9999, 9999); !ok) return ok;
  if (auto ok = check_range(code, "month", date.month, 1, 12); !ok) return ok;
  return check_range(code, "day", date.day, 1, iso_days_in_month(date.year, date.month));
}

I18nResult<void> check_time_fields(const TimeOfDay& time, std::string_view code) {
  if (auto ok = check_range(code, "Hour", time.hour, 0, 23); !ok) return ok;
  if (auto ok = check_range(code, "Minute", time.minute, 0, 59); !ok) return ok;
  // The upper bound of 60 admits a leap second, which is formatted as given rather than rolled
  // into the next minute.
  if (auto ok = check_range(code, "Second", time.second, 0, 60); !ok) return ok;
  return check_range(code, "Nanosecond", time.nanosecond, 0, 999999999);
}

I18nError time_zone_offset_error() {
  return i18n_error("I18N_TIME_ZONE_OFFSET",
                    "invalid UTC offset: The time zone offset was invalid. Must be within "
                    "\u00b118:00:00.");
}

I18nResult<std::string> format_date_with_profile(const ProfileMap<DateProfile>& profiles,
                                                 std::string_view locale, std::string_view profile,
                                                 int32_t year, uint8_t month, uint8_t day) {
  auto found = find_date_profile(profiles, profile);
  if (!found) return std::unexpected(std::move(found.error()));
  auto locale_id = find_format_locale(locale);
  if (!locale_id) return std::unexpected(std::move(locale_id.error()));
  // The date is built only after the profile and locale are found, so an unknown profile or locale
  // wins over a bad field.
  const IsoDate date{year, month, day};
  if (auto ok = check_date_fields(date, "I18N_DATE_VALUE"); !ok) return std::unexpected(ok.error());
  // A date has no time or zone, so an empty TimeOfDay and a null zone are passed.
  return write_with(**locale_id, TemporalKind::kDate, (*found)->length, TimeZoneNameStyle::kNone,
                    "date", profile, date, {}, nullptr);
}

I18nResult<std::string> format_time_with_profile(const ProfileMap<TimeProfile>& profiles,
                                                 std::string_view locale, std::string_view profile,
                                                 uint8_t hour, uint8_t minute, uint8_t second,
                                                 uint32_t nanosecond) {
  auto found = find_time_profile(profiles, profile);
  if (!found) return std::unexpected(std::move(found.error()));
  auto locale_id = find_format_locale(locale);
  if (!locale_id) return std::unexpected(std::move(locale_id.error()));
  const TimeOfDay time{hour, minute, second, nanosecond};
  if (auto ok = check_time_fields(time, "I18N_TIME_VALUE"); !ok) return std::unexpected(ok.error());
  // A time is written with a default IsoDate and no zone.
  return write_with(**locale_id, TemporalKind::kTime, (*found)->length, TimeZoneNameStyle::kNone,
                    "time", profile, IsoDate{}, time, nullptr);
}

I18nResult<std::string> format_datetime_with_profile(const ProfileMap<DateTimeProfile>& profiles,
                                                     std::string_view locale,
                                                     std::string_view profile, const IsoDate& date,
                                                     const TimeOfDay& time,
                                                     const ZoneArguments& zone) {
  auto found = find_datetime_profile(profiles, profile);
  if (!found) return std::unexpected(std::move(found.error()));
  auto locale_id = find_format_locale(locale);
  if (!locale_id) return std::unexpected(std::move(locale_id.error()));
  if (auto ok = check_date_fields(date, "I18N_DATETIME_VALUE"); !ok) {
    return std::unexpected(ok.error());
  }
  if (auto ok = check_time_fields(time, "I18N_DATETIME_VALUE"); !ok) {
    return std::unexpected(ok.error());
  }
  const TimeZoneNameStyle style = (*found)->time_zone_name;
  // Without a zone name the zone arguments are skipped entirely, so an unknown identifier or an
  // offset beyond 18 hours still formats.
  if (style == TimeZoneNameStyle::kNone) {
    return write_with(**locale_id, TemporalKind::kDateTime, (*found)->length, style, "datetime",
                      profile, date, time, nullptr);
  }
  // The identifier is resolved before the offset is checked, so "Not/AZone" with offset 100000
  // reports I18N_TIME_ZONE_DATA, not the offset error.
  auto zone_id = resolve_time_zone(zone.time_zone);
  if (!zone_id) {
    return std::unexpected(
        i18n_error("I18N_TIME_ZONE_DATA", std::string(kLocaleDataLibrary) +
                                              " does not recognize IANA time-zone ID " +
                                              quote_text(zone.time_zone)));
  }
  if (zone.offset_seconds < -kMaxOffsetSeconds || zone.offset_seconds > kMaxOffsetSeconds) {
    return std::unexpected(time_zone_offset_error());
  }
  // The resolved zone is moved into a local ZoneValue; its address stays valid for the whole
  // write_with call below.
  const ZoneValue value{std::move(*zone_id), zone.offset_seconds, zone.epoch_seconds};
  return write_with(**locale_id, TemporalKind::kDateTime, (*found)->length, style, "datetime",
                    profile, date, time, &value);
}

}  // namespace dravo::i18n
