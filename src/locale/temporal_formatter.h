// The locale's date, time and date-time formatter, with the parts of its
// output and the conversions between the ISO calendar and its own.
//
// A TemporalFormatter writes what the CLDR data (through ICU) prescribes for
// a locale and a length: the calendar of the locale's "ca" keyword or of its
// region, its numbering system and hour cycle. Values always arrive in the
// ISO (proleptic Gregorian) calendar and are converted into the formatter's
// calendar before they are written; the wall-clock fields written are
// exactly the ones given (no time zone shifts them).
//
//   auto f = TemporalFormatter::create(*parse_locale_id("en"), TemporalKind::kDate,
//                                      TemporalLength::kMedium);
//   f->format({1987, 11, 23}, {})->text  -> "Nov 23, 1987"
//
// The parts name each field as "datetime" parts: "year", "month", "day",
// "hour", "minute", "second", "dayPeriod", "era", "weekday",
// "timeZoneName", ...; their ranges are UTF-8 byte offsets into the text.
#ifndef DRAVO_LOCALE_TEMPORAL_FORMATTER_H_
#define DRAVO_LOCALE_TEMPORAL_FORMATTER_H_

#include <unicode/uversion.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/object_pool.h"
#include "locale/format_registry.h"
#include "locale/locale_id.h"

U_NAMESPACE_BEGIN
class Calendar;
class Locale;
class SimpleDateFormat;
class TimeZone;
class TimeZoneFormat;
U_NAMESPACE_END

namespace dravo::i18n {

class TemporalPatternWriter;

// A date of the ISO (proleptic Gregorian) calendar; year 0 is 1 BC.
struct IsoDate {
  int32_t year = 1970;
  uint8_t month = 1;
  uint8_t day = 1;
  bool operator==(const IsoDate&) const = default;
};

struct TimeOfDay {
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;  // 60 is written as 60
  uint32_t nanosecond = 0;
  bool operator==(const TimeOfDay&) const = default;
};

bool is_iso_leap_year(int64_t year);
uint8_t iso_days_in_month(int64_t year, uint8_t month);
// Days since 1970-01-01, and back (any year that fits).
int64_t iso_to_epoch_days(int64_t year, unsigned month, unsigned day);
struct IsoDateWide {
  int64_t year;
  uint8_t month;
  uint8_t day;
};
IsoDateWide epoch_days_to_iso(int64_t days);

struct TemporalPart {
  std::string_view category;  // "datetime"
  std::string_view field;     // "year", "month", ... (static text)
  size_t start = 0;           // UTF-8 byte offsets into the text
  size_t end = 0;
};

struct FormattedParts {
  std::string text;
  std::vector<TemporalPart> parts;  // in the writer's order
};

enum class TemporalKind { kDate, kTime, kDateTime };

// The zone a date-time is written with.
struct ZoneValue {
  std::string zone_id;  // a canonical identifier (resolve_time_zone)
  int32_t offset_seconds = 0;
  int64_t epoch_seconds = 0;
};

// The canonical zone identifier for an IANA identifier, or nothing when the
// data does not know it.
std::optional<std::string> resolve_time_zone(std::string_view iana_id);

// The library named in I18N_TIME_ZONE_DATA messages.
inline constexpr std::string_view kLocaleDataLibrary = "ICU";

class TemporalFormatter {
 public:
  // `zone_style` adds the zone name to a date-time formatter; kNone for
  // dates and times. Fails with the data library's description.
  static std::expected<TemporalFormatter, std::string> create(
      const LocaleId& locale, TemporalKind kind, TemporalLength length,
      TimeZoneNameStyle zone_style = TimeZoneNameStyle::kNone);

  TemporalFormatter(TemporalFormatter&&) noexcept;
  TemporalFormatter& operator=(TemporalFormatter&&) noexcept;
  ~TemporalFormatter();

  // The formatter's calendar as the data names it ("gregorian",
  // "buddhist", "japanese", "islamic-umalqura", ...).
  const std::string& calendar_type() const { return calendar_type_; }

  // Writes the ISO date (ignored by time formatters) at the time of day,
  // with the zone when the formatter shows one (required then).
  std::expected<FormattedParts, std::string> format(const IsoDate& date, const TimeOfDay& time,
                                                    const ZoneValue* zone = nullptr);

  // The text of format alone, written without gathering the parts where no
  // part has to be rewritten (no leap second, no zone name).
  std::expected<std::string, std::string> format_text(const IsoDate& date, const TimeOfDay& time,
                                                      const ZoneValue* zone = nullptr);

  // The ordinal (1-based) of the ISO date's month within its year of the
  // formatter's calendar.
  uint8_t calendar_month(const IsoDate& date);

  // The year in which the ISO date falls, counted as the calendar counts
  // the current era (the count calendar_to_iso takes).
  int32_t calendar_year(const IsoDate& date);

  // The ISO date of year/month/day of the formatter's calendar (the year
  // counted as the calendar counts the current era, the month as an
  // ordinal), or nothing when the calendar has no such month and day.
  std::optional<IsoDateWide> calendar_to_iso(int32_t year, uint32_t month, uint32_t day);

 private:
  TemporalFormatter();
  void set_iso(const IsoDate& date, const TimeOfDay& time);
  // format_text through ICU's formatter.
  std::expected<std::string, std::string> icu_text(const IsoDate& date, const TimeOfDay& time);
  // Keeps a TemporalPatternWriter when it writes what ICU writes.
  void adopt_pattern_writer();
  const U_ICU_NAMESPACE::SimpleDateFormat& writer_for_current_date();

  std::unique_ptr<U_ICU_NAMESPACE::Locale> locale_;
  std::unique_ptr<U_ICU_NAMESPACE::SimpleDateFormat> format_;
  // The same fields with the era, for dates before the current era; built
  // when first needed.
  std::unique_ptr<U_ICU_NAMESPACE::SimpleDateFormat> era_format_;
  TemporalKind kind_ = TemporalKind::kDate;
  std::unique_ptr<U_ICU_NAMESPACE::Calendar> calendar_;  // GMT, lenient, proleptic
  std::string calendar_type_;
  int32_t current_era_ = 0;
  // The extended year less the year of the current era.
  int32_t era_year_offset_ = 0;
  // The proleptic Gregorian calendar, whose dates of the current era are
  // ISO dates: its conversions need no calendar arithmetic.
  bool proleptic_gregorian_ = false;
  TimeZoneNameStyle zone_style_ = TimeZoneNameStyle::kNone;
  // The zone names of the locale and the last zone written, built when
  // first needed.
  std::unique_ptr<U_ICU_NAMESPACE::TimeZoneFormat> zone_format_;
  std::unique_ptr<U_ICU_NAMESPACE::TimeZone> zone_;
  std::string zone_id_;
  // Writes the Gregorian dates of years 1 to 9999 without ICU, when the
  // pattern allows it (temporal_pattern_writer.h).
  std::unique_ptr<TemporalPatternWriter> writer_;
};

// A formatter of TemporalFormatter::create's arguments, lent to one caller
// until the loan ends. The process keeps the formatters it built for the
// most recently used locales and profiles in a bounded pool (object_pool.h):
// building one costs hundreds of times what writing a value costs. Every
// method sets the calendar fields it reads, so a formatter that wrote other
// values before writes what a new one would. Safe to call from several
// threads.
using TemporalFormatterLoan = ObjectPool<TemporalFormatter>::Loan;
std::expected<TemporalFormatterLoan, std::string> borrow_temporal_formatter(
    const LocaleId& locale, TemporalKind kind, TemporalLength length,
    TimeZoneNameStyle zone_style = TimeZoneNameStyle::kNone);
// The same, for a locale whose canonical text is at hand.
std::expected<TemporalFormatterLoan, std::string> borrow_temporal_formatter(
    const FormatLocale& locale, TemporalKind kind, TemporalLength length,
    TimeZoneNameStyle zone_style = TimeZoneNameStyle::kNone);

}  // namespace dravo::i18n

#endif  // DRAVO_LOCALE_TEMPORAL_FORMATTER_H_
