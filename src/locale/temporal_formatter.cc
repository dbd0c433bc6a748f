#include "locale/temporal_formatter.h"

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/fpositer.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/tzfmt.h>
#include <unicode/udat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include "locale/date_digits.h"
#include "locale/icu_locale.h"
#include "locale/temporal_pattern_writer.h"

namespace dravo::i18n {
namespace {

constexpr double kMillisPerDay = 86400000.0;
constexpr int64_t kJulianDayOfEpoch = 2440588;

std::string icu_error_text(std::string_view what, UErrorCode status) {
  return std::string(what) + ": " + u_errorName(status);
}

// The locale for ICU (icu_locale.h) of the language identifier and the
// keywords that bear on dates. The other extensions and private-use subtags
// change nothing here, and ICU fails on some long locale names (a long
// "-g-" extension), so they are left out.
icu::Locale icu_locale(const LocaleId& locale) {
  LocaleId dated{locale.id, UnicodeExtension{}, std::nullopt, {}, {}};
  for (const auto& [key, value] : locale.unicode
                                      ? locale.unicode->keywords
                                      : std::vector<std::pair<std::string, std::string>>{}) {
    if (key == "ca" || key == "nu" || key == "hc" || key == "rg") {
      dated.unicode->keywords.emplace_back(key, value);
    }
  }
  icu::Locale out = to_icu_locale(dated);
  // ICU's date services keep locale names in buffers of a fixed size;
  // variants, which hardly any date data uses, give way.
  if (std::strlen(out.getName()) >= ULOC_FULLNAME_CAPACITY) {
    dated.id.variants.clear();
    out = to_icu_locale(dated);
  }
  return out;
}

// The zone of the formatters' calendars: UTC as a zone of the time-zone
// data, whose offset is one lookup. The zone of TimeZone::getGMT() works its
// offset out of the calendar date, which doubles the cost of setting a
// calendar's fields. Both have offset zero at every instant.
const icu::TimeZone& utc_zone() {
  static const icu::TimeZone* const zone = []() -> const icu::TimeZone* {
    std::unique_ptr<icu::TimeZone> made(icu::TimeZone::createTimeZone(u"Etc/GMT"));
    icu::UnicodeString id;
    if (made == nullptr || made->getID(id) != u"Etc/GMT" || made->getRawOffset() != 0 ||
        made->useDaylightTime()) {
      return icu::TimeZone::getGMT();
    }
    return made.release();
  }();
  return *zone;
}

// The name of an ICU date-format field as a "datetime" part.
std::string_view part_field_name(int32_t field) {
  switch (field) {
    case UDAT_ERA_FIELD:
      return "era";
    case UDAT_YEAR_FIELD:
    case UDAT_EXTENDED_YEAR_FIELD:
      return "year";
    case UDAT_YEAR_WOY_FIELD:
      return "weekYear";
    case UDAT_RELATED_YEAR_FIELD:
      return "relatedYear";
    case UDAT_YEAR_NAME_FIELD:
      return "yearName";
    case UDAT_MONTH_FIELD:
    case UDAT_STANDALONE_MONTH_FIELD:
      return "month";
    case UDAT_DATE_FIELD:
      return "day";
    case UDAT_HOUR_OF_DAY1_FIELD:
    case UDAT_HOUR_OF_DAY0_FIELD:
    case UDAT_HOUR1_FIELD:
    case UDAT_HOUR0_FIELD:
      return "hour";
    case UDAT_MINUTE_FIELD:
      return "minute";
    case UDAT_SECOND_FIELD:
      return "second";
    case UDAT_FRACTIONAL_SECOND_FIELD:
      return "fractionalSecond";
    case UDAT_DAY_OF_WEEK_FIELD:
    case UDAT_DOW_LOCAL_FIELD:
    case UDAT_STANDALONE_DAY_FIELD:
      return "weekday";
    case UDAT_DAY_OF_YEAR_FIELD:
      return "dayOfYear";
    case UDAT_DAY_OF_WEEK_IN_MONTH_FIELD:
      return "weekdayOrdinal";
    case UDAT_WEEK_OF_YEAR_FIELD:
      return "weekOfYear";
    case UDAT_WEEK_OF_MONTH_FIELD:
      return "weekOfMonth";
    case UDAT_AM_PM_FIELD:
    case UDAT_AM_PM_MIDNIGHT_NOON_FIELD:
    case UDAT_FLEXIBLE_DAY_PERIOD_FIELD:
      return "dayPeriod";
    case UDAT_TIMEZONE_FIELD:
    case UDAT_TIMEZONE_RFC_FIELD:
    case UDAT_TIMEZONE_GENERIC_FIELD:
    case UDAT_TIMEZONE_SPECIAL_FIELD:
    case UDAT_TIMEZONE_LOCALIZED_GMT_OFFSET_FIELD:
    case UDAT_TIMEZONE_ISO_FIELD:
    case UDAT_TIMEZONE_ISO_LOCAL_FIELD:
      return "timeZoneName";
    case UDAT_QUARTER_FIELD:
    case UDAT_STANDALONE_QUARTER_FIELD:
      return "quarter";
    case UDAT_JULIAN_DAY_FIELD:
      return "julianDay";
    case UDAT_MILLISECONDS_IN_DAY_FIELD:
      return "millisecondsInDay";
    default:
      return "unknown";
  }
}

struct Utf16Part {
  std::string_view field;
  int32_t start;
  int32_t end;
};

// Replaces the text of every part of `field` and moves the later parts.
void splice_part(icu::UnicodeString& text, std::vector<Utf16Part>& parts, std::string_view field,
                 const icu::UnicodeString& replacement) {
  for (size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].field != field) continue;
    const int32_t start = parts[i].start;
    const int32_t end = parts[i].end;
    const int32_t delta = replacement.length() - (end - start);
    text.replace(start, end - start, replacement);
    for (Utf16Part& part : parts) {
      if (part.start >= end) part.start += delta;
      if (part.end >= end) part.end += delta;
    }
    parts[i].end = start + replacement.length();
  }
}

// The UTF-8 text and, for every UTF-16 offset, its UTF-8 byte offset. An
// unpaired surrogate becomes U+FFFD, as ICU's own conversion writes it.
std::string to_utf8(const icu::UnicodeString& text, std::vector<size_t>& offsets) {
  const char16_t* units = text.getBuffer();
  const int32_t length = text.length();
  std::string out;
  out.reserve(static_cast<size_t>(length) * 3);
  offsets.assign(static_cast<size_t>(length) + 1, 0);
  int32_t i = 0;
  while (i < length) {
    const int32_t start = i;
    UChar32 c;
    U16_NEXT(units, i, length, c);
    if (U_IS_SURROGATE(c)) c = 0xFFFD;
    for (int32_t j = start; j < i; ++j) offsets[static_cast<size_t>(j)] = out.size();
    char bytes[U8_MAX_LENGTH];
    int32_t written = 0;
    U8_APPEND_UNSAFE(bytes, written, c);
    out.append(bytes, static_cast<size_t>(written));
  }
  offsets[static_cast<size_t>(length)] = out.size();
  return out;
}

UDateFormatStyle date_style(TemporalLength length) {
  switch (length) {
    case TemporalLength::kShort:
      return UDAT_SHORT;
    case TemporalLength::kMedium:
      return UDAT_MEDIUM;
    case TemporalLength::kLong:
      return UDAT_LONG;
  }
  return UDAT_MEDIUM;
}

// The time of day: hour and minute at short length, with the second at
// medium and long (a long time shows no zone unless one is asked for). "j"
// takes the locale's hour cycle.
icu::UnicodeString time_skeleton(TemporalLength length, TimeZoneNameStyle zone_style) {
  icu::UnicodeString skeleton(length == TemporalLength::kShort ? u"jm" : u"jms");
  if (zone_style == TimeZoneNameStyle::kShort) skeleton += u"z";
  if (zone_style == TimeZoneNameStyle::kLong) skeleton += u"zzzz";
  return skeleton;
}

std::expected<std::unique_ptr<icu::SimpleDateFormat>, std::string> date_format(
    const icu::Locale& locale, TemporalLength length) {
  std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(
      static_cast<icu::DateFormat::EStyle>(date_style(length)), locale));
  auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get());
  if (simple == nullptr) return std::unexpected("no date formatter for the locale");
  format.release();
  return std::unique_ptr<icu::SimpleDateFormat>(simple);
}

std::expected<icu::UnicodeString, std::string> date_pattern(const icu::Locale& locale,
                                                            TemporalLength length) {
  auto format = date_format(locale, length);
  if (!format) return std::unexpected(std::move(format.error()));
  icu::UnicodeString pattern;
  (*format)->toPattern(pattern);
  return pattern;
}

// The locale's pattern joining a date and a time of the length's date
// style, "{1}, {0}" or "{1} 'at' {0}". ICU joins its own date and time
// style patterns with it, so it is recovered from their join; only when
// that fails is a pattern generator (several times dearer) asked.
std::expected<icu::UnicodeString, std::string> date_time_glue(const icu::Locale& locale,
                                                              TemporalLength length,
                                                              const icu::UnicodeString& date) {
  const auto style = static_cast<icu::DateFormat::EStyle>(date_style(length));
  std::unique_ptr<icu::DateFormat> joined(
      icu::DateFormat::createDateTimeInstance(style, icu::DateFormat::kShort, locale));
  std::unique_ptr<icu::DateFormat> time(
      icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
  auto* joined_simple = dynamic_cast<icu::SimpleDateFormat*>(joined.get());
  auto* time_simple = dynamic_cast<icu::SimpleDateFormat*>(time.get());
  if (joined_simple != nullptr && time_simple != nullptr) {
    icu::UnicodeString glue, time_pattern;
    joined_simple->toPattern(glue);
    time_simple->toPattern(time_pattern);
    const int32_t date_at = glue.indexOf(date);
    if (date_at >= 0) {
      glue.replace(date_at, date.length(), u"{1}");
      const int32_t time_at = glue.indexOf(time_pattern);
      if (time_at >= 0 && glue.indexOf(u"{1}") >= 0) {
        glue.replace(time_at, time_pattern.length(), u"{0}");
        if (glue.indexOf(u"{1}") >= 0) return glue;
      }
    }
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(locale, status));
  if (U_FAILURE(status)) return std::unexpected(icu_error_text("date-time patterns", status));
  icu::UnicodeString glue = generator->getDateTimeFormat(date_style(length), status);
  if (U_FAILURE(status)) return std::unexpected(icu_error_text("date-time glue", status));
  return glue;
}

// The pattern of a time or date-time formatter: the time from its skeleton,
// joined to the date style's pattern for a date-time.
std::expected<icu::UnicodeString, std::string> time_pattern_for(const icu::Locale& locale,
                                                                TemporalKind kind,
                                                                TemporalLength length,
                                                                TimeZoneNameStyle zone_style) {
  UErrorCode status = U_ZERO_ERROR;
  // The skeleton formatter goes through ICU's cache of best patterns; a
  // pattern generator of its own costs several times a whole format call.
  std::unique_ptr<icu::DateFormat> time_format(icu::DateFormat::createInstanceForSkeleton(
      time_skeleton(length, zone_style), locale, status));
  auto* simple_time = dynamic_cast<icu::SimpleDateFormat*>(time_format.get());
  if (U_FAILURE(status) || simple_time == nullptr) {
    return std::unexpected(
        icu_error_text("time pattern", U_FAILURE(status) ? status : U_INTERNAL_PROGRAM_ERROR));
  }
  icu::UnicodeString time;
  simple_time->toPattern(time);
  if (kind == TemporalKind::kTime) return time;
  auto date = date_pattern(locale, length);
  if (!date) return date;
  auto glue = date_time_glue(locale, length, *date);
  if (!glue) return glue;
  glue->findAndReplace(u"{1}", *date);
  glue->findAndReplace(u"{0}", time);
  return *glue;
}

// The zone's name at the instant when the offset is the zone's own offset
// then; otherwise the offset itself, localised.
// `format`, `time_zone` and `time_zone_id` keep the zone names of the
// locale and the last zone between calls.
std::expected<icu::UnicodeString, std::string> zone_text(
    const icu::Locale& locale, const ZoneValue& zone, TimeZoneNameStyle style,
    std::unique_ptr<icu::TimeZoneFormat>& format, std::unique_ptr<icu::TimeZone>& time_zone,
    std::string& time_zone_id) {
  UErrorCode status = U_ZERO_ERROR;
  if (time_zone == nullptr || time_zone_id != zone.zone_id) {
    time_zone.reset(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.zone_id)));
    time_zone_id = zone.zone_id;
  }
  if (format == nullptr) {
    format.reset(icu::TimeZoneFormat::createInstance(locale, status));
    if (U_FAILURE(status) || format == nullptr) {
      format.reset();
      return std::unexpected(
          icu_error_text("time-zone names", U_FAILURE(status) ? status : U_MEMORY_ALLOCATION_ERROR));
    }
  }
  // Far beyond any zone rule; keeps the instant exact in a double.
  constexpr int64_t kEpochLimit = int64_t{1} << 40;
  const double instant =
      static_cast<double>(std::clamp(zone.epoch_seconds, -kEpochLimit, kEpochLimit)) * 1000.0;
  int32_t raw = 0;
  int32_t dst = 0;
  time_zone->getOffset(instant, false, raw, dst, status);
  if (U_FAILURE(status)) return std::unexpected(icu_error_text("time-zone offset", status));
  const int32_t offset_millis = zone.offset_seconds * 1000;
  icu::UnicodeString text;
  if (raw + dst == offset_millis) {
    format->format(style == TimeZoneNameStyle::kLong ? UTZFMT_STYLE_SPECIFIC_LONG
                                                     : UTZFMT_STYLE_SPECIFIC_SHORT,
                   *time_zone, instant, text);
  } else if (style == TimeZoneNameStyle::kLong) {
    format->formatOffsetLocalizedGMT(offset_millis, text, status);
  } else {
    format->formatOffsetShortLocalizedGMT(offset_millis, text, status);
  }
  if (U_FAILURE(status)) return std::unexpected(icu_error_text("time-zone name", status));
  return text;
}

}  // namespace

bool is_iso_leap_year(int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

uint8_t iso_days_in_month(int64_t year, uint8_t month) {
  switch (month) {
    case 2:
      return is_iso_leap_year(year) ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    default:
      return 31;
  }
}

// The civil-day algorithms of the proleptic Gregorian calendar, in 400-year
// eras so that negative years need no special case.
int64_t iso_to_epoch_days(int64_t year, unsigned month, unsigned day) {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t year_of_era = year - era * 400;
  const int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

IsoDateWide epoch_days_to_iso(int64_t days) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t day_of_era = days - era * 146097;
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t mp = (5 * day_of_year + 2) / 153;
  const auto day = static_cast<uint8_t>(day_of_year - (153 * mp + 2) / 5 + 1);
  const auto month = static_cast<uint8_t>(mp < 10 ? mp + 3 : mp - 9);
  return {year_of_era + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

std::optional<std::string> resolve_time_zone(std::string_view iana_id) {
  // ICU reads an identifier up to its first NUL ("UTC\0x" would be UTC);
  // no identifier holds one.
  if (iana_id.find('\0') != std::string_view::npos) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString canonical;
  UBool is_system_id = false;
  icu::TimeZone::getCanonicalID(icu::UnicodeString::fromUTF8(iana_id), canonical, is_system_id,
                                status);
  if (U_FAILURE(status) || !is_system_id) {
    return std::nullopt;
  }
  std::string out;
  canonical.toUTF8String(out);
  if (out == "Etc/Unknown") return std::nullopt;
  return out;
}

TemporalFormatter::TemporalFormatter() = default;
TemporalFormatter::TemporalFormatter(TemporalFormatter&&) noexcept = default;
TemporalFormatter& TemporalFormatter::operator=(TemporalFormatter&&) noexcept = default;
TemporalFormatter::~TemporalFormatter() = default;

std::expected<TemporalFormatter, std::string> TemporalFormatter::create(
    const LocaleId& locale, TemporalKind kind, TemporalLength length,
    TimeZoneNameStyle zone_style) {
  UErrorCode status = U_ZERO_ERROR;
  TemporalFormatter out;
  out.locale_ = std::make_unique<icu::Locale>(icu_locale(locale));
  if (out.locale_->isBogus())
    return std::unexpected(icu_error_text("locale", U_ILLEGAL_ARGUMENT_ERROR));
  if (kind != TemporalKind::kDateTime) zone_style = TimeZoneNameStyle::kNone;
  out.kind_ = kind;
  out.zone_style_ = zone_style;
  if (kind == TemporalKind::kDate) {
    // The locale's own date formatter keeps the numbering overrides that
    // some date patterns carry.
    auto format = date_format(*out.locale_, length);
    if (!format) return std::unexpected(std::move(format.error()));
    out.format_ = std::move(*format);
  } else {
    auto pattern = time_pattern_for(*out.locale_, kind, length, zone_style);
    if (!pattern) return std::unexpected(std::move(pattern.error()));
    out.format_ = std::make_unique<icu::SimpleDateFormat>(*pattern, *out.locale_, status);
    if (U_FAILURE(status)) return std::unexpected(icu_error_text("date-time formatter", status));
  }
  // Writes the numeric fields without ICU's number formatter when that
  // changes no text (date_digits.h).
  adopt_digit_number_format(*out.format_);
  out.calendar_.reset(out.format_->getCalendar()->clone());
  if (out.calendar_ == nullptr) return std::unexpected("no calendar for the locale");
  out.calendar_->setTimeZone(utc_zone());
  out.calendar_->setLenient(true);
  if (auto* gregorian = dynamic_cast<icu::GregorianCalendar*>(out.calendar_.get())) {
    // Proleptic: no Julian calendar before 1582.
    gregorian->setGregorianChange(-1e300, status);
    if (U_FAILURE(status)) return std::unexpected(icu_error_text("calendar", status));
  }
  out.format_->setTimeZone(*icu::TimeZone::getGMT());
  out.calendar_type_ = out.calendar_->getType();
  out.set_iso({1987, 11, 23}, {});
  out.current_era_ = out.calendar_->get(UCAL_ERA, status);
  out.era_year_offset_ =
      out.calendar_->get(UCAL_EXTENDED_YEAR, status) - out.calendar_->get(UCAL_YEAR, status);
  if (U_FAILURE(status)) return std::unexpected(icu_error_text("calendar era", status));
  out.proleptic_gregorian_ = out.calendar_type_ == "gregorian" &&
                             dynamic_cast<icu::GregorianCalendar*>(out.calendar_.get()) != nullptr &&
                             out.era_year_offset_ == 0;
  out.adopt_pattern_writer();
  return out;
}

namespace {

std::expected<TemporalFormatterLoan, std::string> borrow_temporal_formatter(
    const LocaleId& locale, std::string_view canonical, TemporalKind kind, TemporalLength length,
    TimeZoneNameStyle zone_style) {
  static ObjectPool<TemporalFormatter> pool(64);
  std::string key;
  key.reserve(canonical.size() + 6);
  key += canonical;
  for (const int setting :
       {static_cast<int>(kind), static_cast<int>(length), static_cast<int>(zone_style)}) {
    key += '|';
    key += static_cast<char>('0' + setting);
  }
  return pool.borrow(key, [&] { return TemporalFormatter::create(locale, kind, length, zone_style); });
}

}  // namespace

std::expected<TemporalFormatterLoan, std::string> borrow_temporal_formatter(
    const LocaleId& locale, TemporalKind kind, TemporalLength length,
    TimeZoneNameStyle zone_style) {
  return borrow_temporal_formatter(locale, to_string(locale), kind, length, zone_style);
}

std::expected<TemporalFormatterLoan, std::string> borrow_temporal_formatter(
    const FormatLocale& locale, TemporalKind kind, TemporalLength length,
    TimeZoneNameStyle zone_style) {
  return borrow_temporal_formatter(locale.id, locale.text, kind, length, zone_style);
}

void TemporalFormatter::set_iso(const IsoDate& date, const TimeOfDay& time) {
  const int64_t days = iso_to_epoch_days(date.year, date.month, date.day);
  const double millis = days * kMillisPerDay +
                        ((time.hour * 60.0 + time.minute) * 60.0 + time.second) * 1000.0 +
                        std::floor(time.nanosecond / 1e6);
  UErrorCode status = U_ZERO_ERROR;
  calendar_->setTime(millis, status);
}

std::expected<FormattedParts, std::string> TemporalFormatter::format(const IsoDate& date,
                                                                     const TimeOfDay& time,
                                                                     const ZoneValue* zone) {
  // A leap second is written as 59 and then shown as 60, so that it does
  // not roll over into the next minute (or day).
  TimeOfDay shown = time;
  if (shown.second > 59) shown.second = 59;
  set_iso(date, shown);
  const icu::SimpleDateFormat& writer = writer_for_current_date();
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString text;
  icu::FieldPositionIterator positions;
  writer.format(*calendar_, text, &positions, status);
  if (U_FAILURE(status)) return std::unexpected(icu_error_text("format", status));
  std::vector<Utf16Part> parts;
  icu::FieldPosition position;
  while (positions.next(position)) {
    parts.push_back(
        {part_field_name(position.getField()), position.getBeginIndex(), position.getEndIndex()});
  }
  if (time.second > 59) {
    if (const icu::NumberFormat* numbers = writer.getNumberFormatForField(u's')) {
      icu::UnicodeString second;
      numbers->format(static_cast<int32_t>(time.second), second);
      splice_part(text, parts, "second", second);
    }
  }
  if (zone_style_ != TimeZoneNameStyle::kNone) {
    if (zone == nullptr) return std::unexpected("a zone is required");
    auto name = zone_text(*locale_, *zone, zone_style_, zone_format_, zone_, zone_id_);
    if (!name) return std::unexpected(std::move(name.error()));
    splice_part(text, parts, "timeZoneName", *name);
  }
  FormattedParts out;
  std::vector<size_t> offsets;
  out.text = to_utf8(text, offsets);
  for (const Utf16Part& part : parts) {
    if (part.start < 0 || part.end < part.start || part.end > text.length()) {
      return std::unexpected("part out of range");
    }
    out.parts.push_back({"datetime", part.field, offsets[static_cast<size_t>(part.start)],
                         offsets[static_cast<size_t>(part.end)]});
  }
  return out;
}

std::expected<std::string, std::string> TemporalFormatter::format_text(const IsoDate& date,
                                                                      const TimeOfDay& time,
                                                                      const ZoneValue* zone) {
  if (time.second > 59 || zone_style_ != TimeZoneNameStyle::kNone) {
    auto written = format(date, time, zone);
    if (!written) return std::unexpected(std::move(written.error()));
    return std::move(written->text);
  }
  if (writer_ != nullptr && TemporalPatternWriter::writes_year(date.year)) {
    // Written into the thread's scratch text, which keeps its capacity, and
    // copied out at its final size: one allocation at most (none for a
    // short text) instead of one for every time the text outgrows itself.
    thread_local std::string scratch;
    scratch.clear();
    writer_->write(date, time, scratch);
    if (scratch.capacity() > 4096) {
      std::string out = std::move(scratch);
      scratch = std::string();
      return out;
    }
    return scratch;
  }
  return icu_text(date, time);
}

std::expected<std::string, std::string> TemporalFormatter::icu_text(const IsoDate& date,
                                                                   const TimeOfDay& time) {
  set_iso(date, time);
  const icu::SimpleDateFormat& writer = writer_for_current_date();
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString text;
  writer.format(*calendar_, text, nullptr, status);
  if (U_FAILURE(status)) return std::unexpected(icu_error_text("format", status));
  std::string out;
  text.toUTF8String(out);
  return out;
}

void TemporalFormatter::adopt_pattern_writer() {
  if (!proleptic_gregorian_ || zone_style_ != TimeZoneNameStyle::kNone) return;
  auto writer = TemporalPatternWriter::compile(*format_);
  if (!writer) return;
  std::string mine;
  const auto same = [&](const IsoDate& date, const TimeOfDay& time) {
    const auto theirs = icu_text(date, time);
    mine.clear();
    writer->write(date, time, mine);
    return theirs && mine == *theirs;
  };
  // Every month and weekday, one- and two-digit days, years of one to four
  // digits, and every hour with minutes and seconds of one and two digits.
  uint8_t step = 0;
  const auto next_time = [&] {
    ++step;
    return TimeOfDay{static_cast<uint8_t>(step % 24), static_cast<uint8_t>((step * 7) % 60),
                     static_cast<uint8_t>((step * 13) % 60), 0};
  };
  for (uint8_t month = 1; month <= 12; ++month) {
    for (const uint8_t day : {1, 9, 10, 19, 20, 28}) {
      if (!same({2024, month, day}, next_time())) return;
    }
    if (!same({2023, month, iso_days_in_month(2023, month)}, next_time())) return;
  }
  for (const int32_t year : {1, 9, 10, 99, 100, 999, 1000, 1987, 2000, 9999}) {
    if (!same({year, 1, 1}, next_time()) || !same({year, 12, 31}, next_time())) return;
  }
  for (const TimeOfDay time : {TimeOfDay{0, 0, 0, 0}, TimeOfDay{12, 0, 0, 0},
                               TimeOfDay{23, 59, 59, 0}, TimeOfDay{11, 5, 9, 999999999}}) {
    if (!same({1987, 11, 23}, time)) return;
  }
  writer_ = std::make_unique<TemporalPatternWriter>(std::move(*writer));
}

// A year before the current era written without its era would read as a
// year of the current era (1 BC as 1), so such dates show the era, as the
// CLDR's automatic year style does.
const icu::SimpleDateFormat& TemporalFormatter::writer_for_current_date() {
  UErrorCode status = U_ZERO_ERROR;
  if (kind_ == TemporalKind::kTime || calendar_->get(UCAL_ERA, status) == current_era_ ||
      U_FAILURE(status)) {
    return *format_;
  }
  if (era_format_ == nullptr) {
    icu::UnicodeString pattern;
    format_->toPattern(pattern);
    icu::UnicodeString skeleton = icu::DateTimePatternGenerator::staticGetSkeleton(pattern, status);
    if (U_FAILURE(status) || skeleton.indexOf(u'G') >= 0) return *format_;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(*locale_, status));
    if (U_FAILURE(status)) return *format_;
    // The whole year: a two-digit year says nothing of another era.
    skeleton.findAndReplace(u"yy", u"y");
    const icu::UnicodeString with_era = generator->getBestPattern(skeleton + u"G", status);
    auto era_format = std::make_unique<icu::SimpleDateFormat>(with_era, *locale_, status);
    if (U_FAILURE(status)) return *format_;
    era_format_ = std::move(era_format);
  }
  return *era_format_;
}

uint8_t TemporalFormatter::calendar_month(const IsoDate& date) {
  set_iso(date, {});
  UErrorCode status = U_ZERO_ERROR;
  return static_cast<uint8_t>(calendar_->get(UCAL_MONTH, status) + 1);
}

int32_t TemporalFormatter::calendar_year(const IsoDate& date) {
  if (proleptic_gregorian_) return date.year;
  set_iso(date, {});
  UErrorCode status = U_ZERO_ERROR;
  return calendar_->get(UCAL_EXTENDED_YEAR, status) - era_year_offset_;
}

std::optional<IsoDateWide> TemporalFormatter::calendar_to_iso(int32_t year, uint32_t month,
                                                              uint32_t day) {
  if (month < 1 || month > 99 || day < 1 || day > 99) return std::nullopt;
  if (proleptic_gregorian_ && year >= -9999 && year <= 9999) {
    if (month > 12 || day > iso_days_in_month(year, static_cast<uint8_t>(month))) {
      return std::nullopt;
    }
    return IsoDateWide{year, static_cast<uint8_t>(month), static_cast<uint8_t>(day)};
  }
  calendar_->clear();
  calendar_->set(UCAL_ERA, current_era_);
  calendar_->set(UCAL_YEAR, year);
  calendar_->set(UCAL_MONTH, static_cast<int32_t>(month) - 1);
  calendar_->set(UCAL_DATE, static_cast<int32_t>(day));
  UErrorCode status = U_ZERO_ERROR;
  // A lenient calendar rolls a day or month that does not exist into the
  // next month or year; reading the fields back shows it.
  const int32_t month_read = calendar_->get(UCAL_MONTH, status);
  const int32_t day_read = calendar_->get(UCAL_DATE, status);
  const int32_t julian_day = calendar_->get(UCAL_JULIAN_DAY, status);
  if (U_FAILURE(status) || month_read != static_cast<int32_t>(month) - 1 ||
      day_read != static_cast<int32_t>(day)) {
    return std::nullopt;
  }
  return epoch_days_to_iso(julian_day - kJulianDayOfEpoch);
}

}  // namespace dravo::i18n
