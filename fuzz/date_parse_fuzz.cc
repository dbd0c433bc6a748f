// Fuzzes the strict date, time and date-time parsers.
//
// The first byte picks a locale, a kind (date, time, date-time), a length
// and text or segment input; the rest is the user's text, cut at 0x1f into
// segments in segment mode. Templates are learned once per locale and kind
// with the parsers' own steps, so that the matcher and the validators run at
// full speed; every 64th input also takes the whole public call.
// Properties checked beyond "no crash, no hang":
//   - a valid result carries an in-range ISO date and time of day;
//   - a failure carries a token, and "ambiguous" only for month names;
//   - what the formatter writes for a valid result parses back to it
//     whenever it parses (write and read agree);
//   - the result JSON is written;
//   - the whole calls, also with any locale text, answer or fail with the
//     profile and locale errors only.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "locale/date_parse.h"
#include "locale/datetime_parse.h"
#include "locale/segment_input.h"
#include "locale/temporal_input.h"
#include "locale/time_parse.h"

namespace {

using namespace dravo::i18n;

void check(bool condition) {
  if (!condition) std::abort();
}

constexpr std::string_view kLocales[] = {"en",
                                         "de",
                                         "ja",
                                         "ar-EG",
                                         "fa",
                                         "th",
                                         "en-u-ca-buddhist",
                                         "en-u-ca-coptic",
                                         "ko",
                                         "hi",
                                         "en-u-ca-islamic-umalqura",
                                         "am",
                                         "ru",
                                         "en-u-hc-h23"};
constexpr TemporalKind kKinds[] = {TemporalKind::kDate, TemporalKind::kTime,
                                   TemporalKind::kDateTime};
constexpr TemporalLength kLengths[] = {TemporalLength::kShort, TemporalLength::kMedium,
                                       TemporalLength::kLong};

struct Learned {
  TemporalFormatter formatter;
  LocaleDigits digits;
  TemporalTemplate pattern;
};

// The template of one locale, kind and length, learned once; nothing when
// the locale's formatter makes no template.
Learned* learned_for(std::string_view tag, TemporalKind kind, TemporalLength length) {
  static std::map<std::tuple<std::string_view, TemporalKind, TemporalLength>,
                  std::optional<Learned>>
      cache;
  const auto key = std::make_tuple(tag, kind, length);
  if (auto it = cache.find(key); it != cache.end()) return it->second ? &*it->second : nullptr;
  std::optional<Learned>& slot = cache[key];
  const LocaleId locale = *parse_locale_id(tag);
  auto digits = temporal_locale_digits(locale, "fuzz");
  auto formatter = TemporalFormatter::create(locale, kind, length);
  check(digits.has_value() && formatter.has_value());
  const bool dated = kind != TemporalKind::kTime;
  auto pattern = inspect_temporal_parts(
      formatter->format(dated ? kProbeDate : kDayPeriodProbeDate,
                        kind == TemporalKind::kDate ? TimeOfDay{} : kProbeTime),
      *digits, "fuzz");
  if (!pattern) return nullptr;
  if (!pattern->month_is_numeric) {
    pattern->month_names = *learn_month_names(
        *formatter, dated && kind != TemporalKind::kDate ? kProbeTime : TimeOfDay{});
  }
  if (pattern->has(TemporalField::kDayPeriod)) {
    pattern->day_periods = *learn_day_period_names(*formatter, kDayPeriodProbeDate);
  }
  slot = Learned{std::move(*formatter), *digits, std::move(*pattern)};
  return &*slot;
}

void check_failure(const ParseFailure& failure) {
  check(failure.state != ParseState::kValid && !failure.token.empty());
  check(failure.state != ParseState::kAmbiguous || failure.token == "ambiguous_month_name");
}

void check_date(const IsoDate& date) {
  check(date.year >= 1 && date.year <= 9999 && date.month >= 1 && date.month <= 12);
  check(date.day >= 1 && date.day <= iso_days_in_month(date.year, date.month));
}

void check_time(const TimeOfDay& time) {
  check(time.hour <= 23 && time.minute <= 59 && time.second <= 59 && time.nanosecond == 0);
}

// Validates the fields as the kind's parser does and checks the outcome.
void validate(Learned& learned, TemporalKind kind, const TemporalParse<TemporalFieldMap>& fields,
              bool text_mode) {
  if (!fields) {
    check_failure(fields.error());
    check(write_date_parse_result_json(std::unexpected(fields.error())).has_value());
    return;
  }
  std::optional<IsoDate> date;
  std::optional<TimeOfDay> time;
  if (kind != TemporalKind::kTime) {
    auto d = validate_date_fields(*fields, 1950, learned.formatter);
    if (!d) return check_failure(d.error());
    check_date(*d);
    date = *d;
  }
  if (kind != TemporalKind::kDate) {
    auto t = validate_time_fields(*fields);
    if (!t) return check_failure(t.error());
    check_time(*t);
    time = *t;
  }
  if (date && time)
    check(write_datetime_parse_result_json(ParsedDateTime{*date, *time}).has_value());
  if (!text_mode) return;
  // Write the value and read it back.
  auto written =
      learned.formatter.format(date.value_or(kDayPeriodProbeDate), time.value_or(TimeOfDay{}));
  check(written.has_value());
  auto back = parse_temporal_text(learned.pattern, written->text, learned.digits);
  if (!back) return;
  if (date) {
    auto d = validate_date_fields(*back, 1950, learned.formatter);
    // A year written with two digits comes back through the window.
    if (d) check(*d == *date || back->find(TemporalField::kYear)->second.size() == 2);
  }
  if (time) {
    auto t = validate_time_fields(*back);
    if (t) check(*t == *time);
  }
}

std::vector<std::string_view> split_segments(std::string_view text) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (out.size() < 7) {
    const size_t cut = text.find('\x1f', start);
    out.push_back(
        text.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start));
    if (cut == std::string_view::npos) break;
    start = cut + 1;
  }
  return out;
}

// The whole public calls, profiles and all.
void run_public(std::string_view tag, TemporalKind kind, TemporalLength length,
                std::string_view text) {
  ProfileMap<DateProfile> dates;
  dates["p"] = {length, DateInputProfile{InputMode::kStrictText, 1950}};
  ProfileMap<TimeProfile> times;
  times["p"] = {length, TimeInputProfile{InputMode::kStrictText}};
  ProfileMap<DateTimeProfile> datetimes;
  datetimes["p"] = {length, TimeZoneNameStyle::kNone,
                    DateTimeInputProfile{InputMode::kStrictText, std::nullopt}};
  I18nResult<std::string> result;
  switch (kind) {
    case TemporalKind::kDate:
      result = parse_date_json(dates, tag, "p", text);
      break;
    case TemporalKind::kTime:
      result = parse_time_json(times, tag, "p", text);
      break;
    case TemporalKind::kDateTime:
      result = parse_datetime_json(datetimes, tag, "p", text);
      break;
  }
  if (!result) {
    const std::string_view code = result.error().code;
    // The number parser, which gives the locale's digits, may refuse some
    // long locale names.
    const bool number_data = code == "I18N_FORMAT_DATA" && result.error().message.starts_with(
                                                               "could not construct number parser");
    check(code.starts_with("I18N_TEMPORAL_INPUT") || code == "I18N_TIME_INPUT_UNSUPPORTED" ||
          code == "I18N_FORMAT_LOCALE" || code == "I18N_DATE_INPUT_CALENDAR" || number_data);
  }
  if (result) check(result->starts_with("{\"state\":\"") && result->ends_with("}"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 2048) return 0;
  const uint8_t selector = data[0];
  const uint8_t mode = data[1];
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::string_view tag = kLocales[selector % std::size(kLocales)];
  const TemporalKind kind = kKinds[(selector / 16) % 3];
  const TemporalLength length = kLengths[mode % 3];
  Learned* learned = learned_for(tag, kind, length);
  if (learned == nullptr) return 0;
  if (mode & 0x80) {
    const auto segments = split_segments(text);
    const auto at = [&](size_t i) {
      return i < segments.size() ? segments[i] : std::string_view();
    };
    const auto optional_at = [&](size_t i) {
      return i < segments.size() ? std::optional(segments[i]) : std::nullopt;
    };
    TemporalParse<TemporalFieldMap> fields;
    if (kind == TemporalKind::kTime) {
      fields = collect_time_segments(learned->pattern, learned->digits, at(0), at(1),
                                     optional_at(2), optional_at(3));
    } else {
      fields = collect_date_segments(learned->pattern, learned->digits, at(0), at(1), at(2));
      if (fields && kind == TemporalKind::kDateTime) {
        auto time = collect_time_segments(learned->pattern, learned->digits, at(3), at(4),
                                          optional_at(5), optional_at(6));
        if (time) {
          merge_segment_fields(*fields, std::move(*time));
        } else {
          fields = std::unexpected(time.error());
        }
      }
    }
    validate(*learned, kind, fields, false);
  } else {
    validate(*learned, kind, parse_temporal_text(learned->pattern, text, learned->digits), true);
  }
  if (mode % 64 == 63) run_public(tag, kind, length, text);
  // Any locale text: what precedes the first 0x1f names the locale.
  if (mode % 64 == 62) {
    const size_t cut = text.find('\x1f');
    if (cut != std::string_view::npos) {
      run_public(text.substr(0, cut), kind, length, text.substr(cut + 1));
    }
  }
  return 0;
}
