// Formatting and parsing from several threads at once, with the locale data
// that the calls keep between them, give what one thread alone gives.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "locale/date_format.h"
#include "locale/date_parse.h"
#include "locale/list_format.h"
#include "locale/number_format.h"
#include "locale/percent_format.h"
#include "locale/relative_time_format.h"
#include "locale/unit_format.h"

namespace dravo::i18n {
namespace {

// Ten locales with different scripts, numbering systems and calendars; every thread works through
// all ten, so the same locale's kept data is requested from several threads at once.
constexpr std::string_view kLocales[] = {"en", "de", "ar-EG", "th-u-nu-thai", "ja-u-ca-japanese",
                                         "fa", "he", "hi", "ru", "zh-Hant-TW"};

// An error becomes "code: message" text, so a locale whose call fails still gives a string that
// can be compared between runs.
std::string text_of(const I18nResult<std::string>& result) {
  return result ? *result : std::string(result.error().code) + ": " + result.error().message;
}

// Every result of one locale, in a fixed order.
std::vector<std::string> results_for(std::string_view locale) {
  // Each profile map holds one profile under a one-letter name that the calls below refer to.
  ProfileMap<NumberProfile> numbers;
  numbers["n"] = {};
  ProfileMap<PercentProfile> percents;
  percents["p"] = {};
  ProfileMap<DateProfile> dates;
  dates["d"] = {TemporalLength::kMedium, DateInputProfile{InputMode::kStrictText, 1950}};
  ProfileMap<TimeProfile> times;
  times["t"] = {TemporalLength::kShort, std::nullopt};
  ProfileMap<DateTimeProfile> datetimes;
  datetimes["z"] = {TemporalLength::kLong, TimeZoneNameStyle::kLong, std::nullopt};
  ProfileMap<ListProfile> lists;
  lists["l"] = {ListKind::kOr, ListLength::kShort};
  ProfileMap<UnitProfile> units;
  units["u"] = {UnitWidth::kShort};
  ProfileMap<RelativeTimeProfile> relative;
  relative["r"] = {};
  std::vector<std::string> out;
  // Each of the three values passes through four formatters, giving twelve results.
  for (const std::string_view value : {"-1234567.891", "2", "1.5"}) {
    out.push_back(text_of(format_number_with_profile(numbers, locale, "n", value)));
    out.push_back(text_of(format_percent_with_profile(percents, locale, "p", value)));
    out.push_back(text_of(format_unit_with_profile(units, locale, "u", value, "kilometer")));
    out.push_back(text_of(format_relative_time_with_profile(relative, locale, "r", value, "day")));
  }
  // Each day adds four results, namely the date, the parse of that date's own text, a time and a
  // date-time, so a locale gives 12 + 12 + 1 = 25 results in a fixed order.
  for (const uint8_t day : {1, 15, 28}) {
    const std::string date = text_of(format_date_with_profile(dates, locale, "d", 2024, 2, day));
    out.push_back(date);
    out.push_back(text_of(parse_date_json(dates, locale, "d", date)));
    out.push_back(text_of(format_time_with_profile(times, locale, "t", day, 5, 9, 0)));
    out.push_back(text_of(format_datetime_with_profile(datetimes, locale, "z", {2024, 7, day},
                                                       {13, 47, 59, 0},
                                                       {"Europe/Berlin", 7200, 1719856079})));
  }
  const std::vector<std::string> items = {"a", "b", "c"};
  out.push_back(text_of(format_list_with_profile(lists, locale, "l", items)));
  return out;
}

// The expected results come from the main thread alone, before any other thread is started.
TEST(KeptLocaleDataTest, ThreadsCallingAtOnceGetWhatOneThreadGets) {
  std::vector<std::vector<std::string>> expected;
  for (const std::string_view locale : kLocales) expected.push_back(results_for(locale));
  // seen[t] is written only by thread t, so the vectors need no lock; they are read only after
  // every join.
  std::vector<std::vector<std::vector<std::string>>> seen(4);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < seen.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < std::size(kLocales); ++i) {
          // Thread t starts at locale offset t. The threads overlap on locales while each still
          // covers all ten, and three rounds give 30 entries per thread.
          seen[t].push_back(results_for(kLocales[(i + t) % std::size(kLocales)]));
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (size_t t = 0; t < seen.size(); ++t) {
    for (size_t k = 0; k < seen[t].size(); ++k) {
      // Entry k of thread t came from locale (k % 10 + t) % 10. For example, thread 3, entry 18
      // gives (8 + 3) % 10 = 1, which is "de".
      const size_t locale = (k % std::size(kLocales) + t) % std::size(kLocales);
      EXPECT_EQ(seen[t][k], expected[locale]) << kLocales[locale] << " thread " << t;
    }
  }
}

}  // namespace
}  // namespace dravo::i18n
