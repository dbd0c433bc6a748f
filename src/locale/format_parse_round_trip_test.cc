// Whatever a formatter writes, the strict parser of the same locale and
// profile reads back: numbers, percents, dates, times and date-times at
// every length, over every locale the data ships and seeded variants that
// name each numbering system and each calendar the data knows. The values
// are seeded too; every month of the year is written as a date at each
// length, so that every month name (or number) the formatters write is read.
//
// The parsers refuse some of what the formatters write, by rule; each such
// refusal is expected here and checked for its answer:
//   - calendars that need era or leap-month fields (Chinese, Dangi,
//     Hebrew, simulated Hijri, Japanese, ROC): I18N_DATE_INPUT_CALENDAR;
//   - profiles that write two fields with no visible separator between
//     them (a day period right against the hour):
//     I18N_TEMPORAL_INPUT_UNSUPPORTED;
//   - years of the calendar's count outside 1..9999 (before its first
//     year, written with a sign or another era, or of five digits): refused;
//   - years written with one or three digits, or with two where the profile
//     has no window: "year_requires_four_digits";
//   - years written with two digits outside the profile's window: read as
//     the year of the window, so another date (or none).
#include <unicode/calendar.h>
#include <unicode/numsys.h>
#include <unicode/strenum.h>
#include <unicode/uloc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "locale/date_format.h"
#include "locale/date_parse.h"
#include "locale/datetime_parse.h"
#include "locale/exact_decimal.h"
#include "locale/number_format.h"
#include "locale/number_parse.h"
#include "locale/percent_format.h"
#include "locale/percent_parse.h"
#include "locale/temporal_test_support.h"
#include "locale/time_parse.h"

namespace dravo::i18n {
namespace {

using namespace testing;

constexpr int32_t kWindowStart = 1950;
constexpr const char* kLengths[] = {"short", "medium", "long"};

TemporalLength length_named(std::string_view name) {
  return name == "short" ? TemporalLength::kShort
         : name == "medium" ? TemporalLength::kMedium
                            : TemporalLength::kLong;
}

// Short and medium profiles read two-digit years through a window; long
// ones refuse them.
std::optional<int32_t> window_of(std::string_view length) {
  return length == "long" ? std::nullopt : std::optional<int32_t>(kWindowStart);
}

struct Profiles {
  ProfileMap<NumberProfile> numbers;
  ProfileMap<PercentProfile> percents;
  ProfileMap<DateProfile> dates;
  ProfileMap<TimeProfile> times;
  ProfileMap<DateTimeProfile> datetimes;
};

Profiles make_profiles() {
  Profiles out;
  out.numbers["n"] = NumberProfile{};
  out.percents["p"] = PercentProfile{{PercentAffix::kRequired}};
  for (const char* name : kLengths) {
    const TemporalLength length = length_named(name);
    out.dates[name] =
        DateProfile{length, DateInputProfile{InputMode::kStrictText, window_of(name)}};
    out.times[name] = TimeProfile{length, TimeInputProfile{InputMode::kStrictText}};
    out.datetimes[name] = DateTimeProfile{
        length, TimeZoneNameStyle::kNone,
        DateTimeInputProfile{InputMode::kStrictText, window_of(name)}};
  }
  return out;
}

// The shipped locales, then each numbering system on English and on another
// locale, then each calendar on three locales.
std::vector<std::string> locales_under_test(std::mt19937& random) {
  std::vector<std::string> out = shipped_locale_tags();
  std::vector<std::string> plain;
  std::copy_if(out.begin(), out.end(), std::back_inserter(plain),
               [](const std::string& tag) { return tag.find("-u-") == std::string::npos; });
  const auto any_plain = [&]() { return plain[random() % plain.size()]; };
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::StringEnumeration> systems(icu::NumberingSystem::getAvailableNames(status));
  while (const char* system = systems->next(nullptr, status)) {
    out.push_back(std::string("en-u-nu-") + system);
    out.push_back(any_plain() + "-u-nu-" + system);
  }
  std::unique_ptr<icu::StringEnumeration> calendars(
      icu::Calendar::getKeywordValuesForLocale("calendar", icu::Locale("en"), false, status));
  while (const char* calendar = calendars->next(nullptr, status)) {
    const char* type = uloc_toUnicodeLocaleType("ca", calendar);
    for (int i = 0; i < 3; ++i) out.push_back(any_plain() + "-u-ca-" + type);
  }
  EXPECT_TRUE(U_SUCCESS(status));
  return out;
}

std::string date_json(const IsoDate& d) {
  return R"({"year":)" + std::to_string(d.year) + R"(,"month":)" + std::to_string(d.month) +
         R"(,"day":)" + std::to_string(d.day);
}
std::string time_json(const TimeOfDay& t) {
  return R"("hour":)" + std::to_string(t.hour) + R"(,"minute":)" + std::to_string(t.minute) +
         R"(,"second":)" + std::to_string(t.second) + R"(,"nanosecond":0})";
}
std::string valid_json(const std::string& value) {
  return R"({"state":"valid","value":)" + value + R"(,"error":null})";
}
bool is_valid(const std::string& json) { return json.starts_with(R"({"state":"valid")"); }

// What the formatter wrote for one value, read from its parts.
struct Written {
  std::string text;
  size_t year_digits = 0;      // characters of the year field
  bool has_second = false;
  bool joined_fields = false;  // two fields with nothing visible between them
};

bool editable(std::string_view field) {
  return field == "year" || field == "month" || field == "day" || field == "hour" ||
         field == "minute" || field == "second" || field == "dayPeriod";
}

size_t characters(std::string_view text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

Written written(TemporalFormatter& formatter, const IsoDate& date, const TimeOfDay& time) {
  auto formatted = formatter.format(date, time);
  EXPECT_TRUE(formatted);
  if (!formatted) return {};
  Written out{formatted->text};
  std::vector<TemporalPart> fields;
  for (const TemporalPart& part : formatted->parts) {
    if (part.category != "datetime" || !editable(part.field)) continue;
    fields.push_back(part);
    const std::string_view text =
        std::string_view(formatted->text).substr(part.start, part.end - part.start);
    if (part.field == "year") out.year_digits = characters(text);
    if (part.field == "second") out.has_second = true;
  }
  std::sort(fields.begin(), fields.end(),
            [](const TemporalPart& a, const TemporalPart& b) { return a.start < b.start; });
  for (size_t i = 1; i < fields.size(); ++i) {
    const size_t from = fields[i - 1].end;
    const std::string_view gap = std::string_view(formatted->text).substr(from, fields[i].start - from);
    out.joined_fields |= strip_bidi_marks(gap).empty();
  }
  return out;
}

bool refused_calendar(std::string_view type) {
  return type == "chinese" || type == "dangi" || type == "hebrew" || type == "islamic" ||
         type == "japanese" || type == "roc";
}

// The answer the date parsers owe for a date whose year the formatter wrote
// with `digits` characters: the date itself, or one of the refusals above.
enum class YearReading { kExact, kNeedsFourDigits, kRefused, kWindowMoves };

YearReading year_reading(TemporalFormatter& formatter, const IsoDate& date, size_t digits,
                         std::optional<int32_t> window) {
  const int32_t year = formatter.calendar_year(date);
  if (digits == 2 && window) {
    const int32_t first = formatter.calendar_year({*window, 1, 1});
    return year >= first && year <= first + 99 ? YearReading::kExact : YearReading::kWindowMoves;
  }
  if (year < 1 || year > 9999) return YearReading::kRefused;
  if (digits < 4) return YearReading::kNeedsFourDigits;
  return YearReading::kExact;
}

// Checks a date or date-time parse against the year's reading; `value` is
// the JSON of the whole valid value.
void expect_date_answer(YearReading reading, const std::string& parsed, const std::string& value,
                        const std::string& context) {
  switch (reading) {
    case YearReading::kExact:
      EXPECT_EQ(parsed, valid_json(value)) << context;
      break;
    case YearReading::kNeedsFourDigits:
      EXPECT_EQ(parsed, incomplete("year_requires_four_digits")) << context;
      break;
    case YearReading::kRefused:
      EXPECT_FALSE(is_valid(parsed)) << context << " -> " << parsed;
      break;
    case YearReading::kWindowMoves:
      EXPECT_NE(parsed, valid_json(value)) << context;
      break;
  }
}

// The expected refusals of a whole profile; true when the parser refused
// the profile as the rules say it must.
bool expected_profile_refusal(const I18nResult<std::string>& parsed, std::string_view calendar,
                              const Written& probe, bool has_date, const std::string& context) {
  if (has_date && refused_calendar(calendar)) {
    EXPECT_FALSE(parsed) << context;
    if (!parsed) EXPECT_EQ(parsed.error().code, std::string_view("I18N_DATE_INPUT_CALENDAR"));
    return true;
  }
  if (probe.joined_fields) {
    EXPECT_FALSE(parsed) << context;
    if (!parsed) {
      EXPECT_TRUE(parsed.error().message.ends_with("has no visible separator between fields"))
          << context << " " << parsed.error().message;
    }
    return true;
  }
  EXPECT_TRUE(parsed) << context << " " << (parsed ? "" : parsed.error().message);
  return !parsed;
}

IsoDate random_date(std::mt19937& random, uint8_t month) {
  // Half the years near the window, half anywhere in 1..9999.
  const int32_t year = random() % 2 ? int32_t(kWindowStart - 50 + random() % 200)
                                    : int32_t(1 + random() % 9999);
  return {year, month, uint8_t(1 + random() % iso_days_in_month(year, month))};
}

TimeOfDay random_time(std::mt19937& random) {
  return {uint8_t(random() % 24), uint8_t(random() % 60), uint8_t(random() % 60), 0};
}

// A value, what the formatter writes for it and how its year must read.
struct Sample {
  IsoDate date;
  TimeOfDay time;
  Written written;
  YearReading reading = YearReading::kExact;
};

// The formatter's calendar and the samples, learned with one loan of the
// formatter, which is returned before the operations under test borrow it.
std::string learn_samples(const std::string& locale, TemporalKind kind, std::string_view length,
                          std::vector<Sample>& samples) {
  auto formatter = borrow_temporal_formatter(*parse_locale_id(locale), kind, length_named(length));
  EXPECT_TRUE(formatter) << locale;
  if (!formatter) return {};
  for (Sample& s : samples) {
    s.written = written(**formatter, s.date, s.time);
    if (kind != TemporalKind::kTime) {
      s.reading = year_reading(**formatter, s.date, s.written.year_digits, window_of(length));
    }
    if (!s.written.has_second) s.time.second = 0;  // what the parser reads
  }
  return (*formatter)->calendar_type();
}

void check_dates(const Profiles& profiles, const std::string& locale, std::string_view length,
                 std::mt19937& random, size_t& checked) {
  const std::string profile(length);
  std::vector<Sample> samples;
  for (uint8_t month = 1; month <= 12; ++month) samples.push_back({random_date(random, month), {}, {}});
  const std::string calendar = learn_samples(locale, TemporalKind::kDate, length, samples);
  for (const Sample& s : samples) {
    auto text = format_date_with_profile(profiles.dates, locale, profile, s.date.year,
                                         s.date.month, s.date.day);
    ASSERT_EQ(text, s.written.text) << locale;
    const std::string context = locale + " date " + profile + ": " + *text;
    auto parsed = parse_date_json(profiles.dates, locale, profile, *text);
    if (expected_profile_refusal(parsed, calendar, s.written, true, context)) return;
    expect_date_answer(s.reading, *parsed, date_json(s.date) + "}", context);
    ++checked;
  }
}

void check_times(const Profiles& profiles, const std::string& locale, std::string_view length,
                 std::mt19937& random, size_t& checked) {
  const std::string profile(length);
  std::vector<Sample> samples;
  for (int i = 0; i < 2; ++i) samples.push_back({{}, random_time(random), {}});
  std::vector<TimeOfDay> times;
  for (const Sample& s : samples) times.push_back(s.time);
  const std::string calendar = learn_samples(locale, TemporalKind::kTime, length, samples);
  for (size_t i = 0; i < samples.size(); ++i) {
    const TimeOfDay& t = times[i];
    auto text = format_time_with_profile(profiles.times, locale, profile, t.hour, t.minute,
                                         t.second, 0);
    ASSERT_EQ(text, samples[i].written.text) << locale;
    const std::string context = locale + " time " + profile + ": " + *text;
    auto parsed = parse_time_json(profiles.times, locale, profile, *text);
    if (expected_profile_refusal(parsed, calendar, samples[i].written, false, context)) return;
    EXPECT_EQ(*parsed, valid_json("{" + time_json(samples[i].time))) << context;
    ++checked;
  }
}

void check_datetimes(const Profiles& profiles, const std::string& locale, std::string_view length,
                     std::mt19937& random, size_t& checked) {
  const std::string profile(length);
  std::vector<Sample> samples;
  std::vector<TimeOfDay> times;
  for (int i = 0; i < 4; ++i) {
    samples.push_back({random_date(random, uint8_t(1 + random() % 12)), random_time(random), {}});
    times.push_back(samples.back().time);
  }
  const std::string calendar = learn_samples(locale, TemporalKind::kDateTime, length, samples);
  for (size_t i = 0; i < samples.size(); ++i) {
    const Sample& s = samples[i];
    auto text = format_datetime_with_profile(profiles.datetimes, locale, profile, s.date,
                                             times[i], {});
    ASSERT_EQ(text, s.written.text) << locale;
    const std::string context = locale + " datetime " + profile + ": " + *text;
    auto parsed = parse_datetime_json(profiles.datetimes, locale, profile, *text);
    if (expected_profile_refusal(parsed, calendar, s.written, true, context)) return;
    expect_date_answer(s.reading, *parsed, date_json(s.date) + "," + time_json(s.time), context);
    ++checked;
  }
}

// An exact decimal text: a sign now and then, leading zeros now and then,
// up to 20 integer and 6 fraction digits, an exponent now and then.
std::string random_decimal(std::mt19937& random) {
  std::string out;
  if (random() % 3 == 0) out += random() % 2 ? "-" : "+";
  if (random() % 8 == 0) out += "00";
  const int integer = 1 + random() % 20;
  for (int i = 0; i < integer; ++i) out += char('0' + random() % 10);
  if (random() % 2) {
    out += '.';
    const int fraction = 1 + random() % 6;
    for (int i = 0; i < fraction; ++i) out += char('0' + random() % 10);
  }
  if (random() % 8 == 0) {
    out += random() % 2 ? "e-" : "e";
    out += char('1' + random() % 4);
  }
  return out;
}

// A number's value without leading integer or trailing fraction zeros.
std::string normalized(std::string_view value) {
  std::string sign;
  if (!value.empty() && (value[0] == '-' || value[0] == '+')) {
    if (value[0] == '-') sign = "-";
    value.remove_prefix(1);
  }
  std::string_view integer = value.substr(0, value.find('.'));
  std::string_view fraction = value.find('.') == std::string_view::npos
                                  ? std::string_view()
                                  : value.substr(value.find('.') + 1);
  while (integer.size() > 1 && integer[0] == '0') integer.remove_prefix(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  return sign + std::string(integer) + (fraction.empty() ? "" : "." + std::string(fraction));
}

std::string number_json(std::string_view value) {
  return R"({"state":"valid","value":")" + std::string(value) + R"(","error":null})";
}

// The value of a valid number result.
std::string parsed_value(const std::string& json) {
  const size_t start = json.find(R"("value":")");
  if (!is_valid(json) || start == std::string::npos) return json;
  const size_t from = start + 9;
  return json.substr(from, json.find('"', from) - from);
}

void check_numbers(const Profiles& profiles, const std::string& locale, std::mt19937& random,
                   size_t& checked) {
  for (int i = 0; i < 3; ++i) {
    const std::string value = random_decimal(random);
    auto text = format_number_with_profile(profiles.numbers, locale, "n", value);
    ASSERT_TRUE(text) << locale << " " << value;
    auto parsed = parse_number_json(profiles.numbers, locale, "n", *text);
    ASSERT_TRUE(parsed) << locale;
    // The digits come back as written, the exponent applied.
    EXPECT_EQ(*parsed, number_json(decimal_to_plain_string(*parse_exact_decimal(value))))
        << locale << " number " << value << ": " << *text;
    auto percent = format_percent_with_profile(profiles.percents, locale, "p", value);
    ASSERT_TRUE(percent) << locale << " " << value;
    auto ratio = parse_percent_json(profiles.percents, locale, "p", *percent);
    ASSERT_TRUE(ratio) << locale;
    EXPECT_EQ(normalized(parsed_value(*ratio)), normalized(parsed_value(*parsed)))
        << locale << " percent " << value << ": " << *percent << " -> " << *ratio;
    checked += 2;
  }
}

TEST(FormatParseRoundTripTest, EveryLocaleKindLengthAndField) {
  std::mt19937 random(20261214);
  const Profiles profiles = make_profiles();
  size_t checked = 0;
  for (const std::string& locale : locales_under_test(random)) {
    SCOPED_TRACE(locale);
    check_numbers(profiles, locale, random, checked);
    for (const char* length : kLengths) {
      check_dates(profiles, locale, length, random, checked);
      check_times(profiles, locale, length, random, checked);
      check_datetimes(profiles, locale, length, random, checked);
    }
    if (HasFailure()) break;  // one locale's report is enough
  }
  EXPECT_GT(checked, 40000u);
}

// The class this sweep guards: a month the formatter writes as a name made
// of digits, not all of them locale digits. Dzongkha's abbreviated months
// are Tibetan numerals from January to November and "12" in ASCII for
// December; each reads back as its month, and the digits the formatter
// never writes for a month stay refused.
TEST(FormatParseRoundTripTest, MonthNamesMadeOfDigits) {
  const Profiles profiles = make_profiles();
  struct Case {
    std::string_view input;
    std::string expected;
  };
  const Case cases[] = {
      {"སྤྱི་ལོ་༢༠༢༤ ཟླ་12 ཚེས་༠༥", valid_json(date_json({2024, 12, 5}) + "}")},
      {"སྤྱི་ལོ་༢༠༢༤ ཟླ་༡༡ ཚེས་༠༥", valid_json(date_json({2024, 11, 5}) + "}")},
      {"སྤྱི་ལོ་༢༠༢༤ ཟླ་༡ ཚེས་༠༥", valid_json(date_json({2024, 1, 5}) + "}")},
      {"སྤྱི་ལོ་༢༠༢༤ ཟླ་11 ཚེས་༠༥", invalid("unknown_month_name")},
      {"སྤྱི་ལོ་༢༠༢༤ ཟླ་༡༢ ཚེས་༠༥", invalid("wrong_date_separator")},
      {"སྤྱི་ལོ་2024 ཟླ་12 ཚེས་༠༥", invalid("foreign_or_invalid_digit")},
      {"སྤྱི་ལོ་༢༠༢༤ ཟླ་12 ཚེས་05", invalid("foreign_or_invalid_digit")},
      {"སྤྱི་ལོ་༢༠༢༤ ཟླ་", incomplete("missing_month_name")},
  };
  EXPECT_EQ(format_date_with_profile(profiles.dates, "dz", "medium", 2024, 12, 5), cases[0].input);
  for (const Case& c : cases) {
    EXPECT_EQ(result_text(parse_date_json(profiles.dates, "dz", "medium", c.input)), c.expected)
        << c.input;
  }
  // Segments read the month by number in locale digits, or by name.
  ProfileMap<DateProfile> segments;
  segments["s"] = {TemporalLength::kMedium, DateInputProfile{InputMode::kSegments, std::nullopt}};
  EXPECT_EQ(result_text(parse_date_segments_json(segments, "dz", "s", "༢༠༢༤", "12", "༥")),
            valid_json(date_json({2024, 12, 5}) + "}"));
  EXPECT_EQ(result_text(parse_date_segments_json(segments, "dz", "s", "༢༠༢༤", "༡༢", "༥")),
            valid_json(date_json({2024, 12, 5}) + "}"));
  EXPECT_EQ(result_text(parse_date_segments_json(segments, "dz", "s", "༢༠༢༤", "11", "༥")),
            invalid("unknown_month_name"));
  // Date-times learn the same names.
  const std::string datetime =
      *format_datetime_with_profile(profiles.datetimes, "dz", "medium", {2024, 12, 5}, {9, 5, 7, 0}, {});
  EXPECT_EQ(result_text(parse_datetime_json(profiles.datetimes, "dz", "medium", datetime)),
            valid_json(date_json({2024, 12, 5}) + "," + time_json({9, 5, 7, 0})))
      << datetime;
}

}  // namespace
}  // namespace dravo::i18n
