// Formats and strictly parses dates, times and date-times for a few locales.
//
//   date_bench
//
// For each locale, times (best of several rounds, per call):
//   format date / time / datetime   the whole format calls (profile,
//               locale, formatter construction, text), as the catalog runs
//               them;
//   parse date / time / datetime    the whole strict-parse calls on the
//               formatted texts: every call learns its template again, and a
//               date written with a month name writes a day of each month
//               of the learning year;
//   match core  parse_temporal_text and validate_date_fields alone, with the
//               date template learned once.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "locale/date_format.h"
#include "locale/date_parse.h"
#include "locale/datetime_parse.h"
#include "locale/temporal_input.h"
#include "locale/time_parse.h"

namespace {

using namespace dravo::i18n;

const char* const kLocales[] = {"en", "de", "ja", "ar-EG", "th"};
const IsoDate kDates[] = {{1987, 11, 23}, {2024, 2, 29}, {2001, 7, 4}, {1999, 12, 31}};
const TimeOfDay kTimes[] = {{13, 47, 59, 0}, {0, 5, 9, 0}, {12, 0, 0, 0}, {23, 59, 59, 0}};

// Best time per call, in microseconds.
double best_per_call(const std::function<void()>& round, size_t calls, int rounds = 5) {
  double best = 1e30;
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    round();
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best / static_cast<double>(calls);
}

}  // namespace

int main() {
  ProfileMap<DateProfile> dates;
  dates["p"] = {TemporalLength::kMedium, DateInputProfile{InputMode::kStrictText, std::nullopt}};
  ProfileMap<TimeProfile> times;
  times["p"] = {TemporalLength::kMedium, TimeInputProfile{InputMode::kStrictText}};
  ProfileMap<DateTimeProfile> datetimes;
  datetimes["p"] = {TemporalLength::kMedium, TimeZoneNameStyle::kNone,
                    DateTimeInputProfile{InputMode::kStrictText, std::nullopt}};
  size_t sink = 0;
  std::printf("%-6s %9s %9s %9s %9s %9s %9s %9s  (microseconds per call)\n", "locale", "fmt date",
              "fmt time", "fmt dt", "parse d", "parse t", "parse dt", "match");
  for (const char* tag : kLocales) {
    std::vector<std::string> date_texts, time_texts, datetime_texts;
    for (size_t i = 0; i < std::size(kDates); ++i) {
      const IsoDate& d = kDates[i];
      const TimeOfDay& t = kTimes[i];
      date_texts.push_back(*format_date_with_profile(dates, tag, "p", d.year, d.month, d.day));
      time_texts.push_back(
          *format_time_with_profile(times, tag, "p", t.hour, t.minute, t.second, 0));
      datetime_texts.push_back(*format_datetime_with_profile(datetimes, tag, "p", d, t, {}));
    }
    const size_t n = std::size(kDates);
    const double format_date = best_per_call(
        [&] {
          for (const IsoDate& d : kDates) {
            sink += format_date_with_profile(dates, tag, "p", d.year, d.month, d.day)->size();
          }
        },
        n);
    const double format_time = best_per_call(
        [&] {
          for (const TimeOfDay& t : kTimes) {
            sink +=
                format_time_with_profile(times, tag, "p", t.hour, t.minute, t.second, 0)->size();
          }
        },
        n);
    const double format_datetime = best_per_call(
        [&] {
          for (size_t i = 0; i < n; ++i) {
            sink +=
                format_datetime_with_profile(datetimes, tag, "p", kDates[i], kTimes[i], {})->size();
          }
        },
        n);
    const double parse_date = best_per_call(
        [&] {
          for (const std::string& text : date_texts)
            sink += parse_date_json(dates, tag, "p", text)->size();
        },
        n);
    const double parse_time = best_per_call(
        [&] {
          for (const std::string& text : time_texts)
            sink += parse_time_json(times, tag, "p", text)->size();
        },
        n);
    const double parse_datetime = best_per_call(
        [&] {
          for (const std::string& text : datetime_texts) {
            sink += parse_datetime_json(datetimes, tag, "p", text)->size();
          }
        },
        n);

    const LocaleId locale = *parse_locale_id(tag);
    const LocaleDigits digits = *temporal_locale_digits(locale, "p");
    TemporalFormatter formatter =
        *TemporalFormatter::create(locale, TemporalKind::kDate, TemporalLength::kMedium);
    TemporalTemplate pattern =
        *inspect_temporal_parts(formatter.format(kProbeDate, {}), digits, "p");
    if (!pattern.month_is_numeric) pattern.month_names = *learn_month_names(formatter, {});
    const double match = best_per_call(
        [&] {
          for (int repeat = 0; repeat < 100; ++repeat) {
            for (const std::string& text : date_texts) {
              auto fields = parse_temporal_text(pattern, text, digits);
              sink += validate_date_fields(*fields, std::nullopt, formatter)->day;
            }
          }
        },
        n * 100);
    std::printf("%-6s %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %9.2f\n", tag, format_date, format_time,
                format_datetime, parse_date, parse_time, parse_datetime, match);
  }
  return sink == 0;
}
