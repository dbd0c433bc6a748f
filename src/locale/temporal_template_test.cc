/*
 * Tests the template layer with hand-built templates, hand-made formatter parts and a few real
 * formatters. Each parse result, field map or failure, is turned into one line by field_map_text,
 * so a case is a single string comparison. Probe inspection gets parts that are out of order,
 * overlapping, empty or past the end, which checks both the learned separators and the error
 * codes. Month-name learning runs medium date formatters for the Gregorian, Coptic and Persian
 * calendars. The digit scanner, bidi handling, required fields, part collection and the JSON entry
 * writers are covered as well.
 */
#include "locale/temporal_template.h"

#include <gtest/gtest.h>

#include "locale/locale_id.h"
#include "locale/temporal_test_support.h"

namespace dravo::i18n {
namespace {

using F = TemporalField;
using testing::field_map_text;
constexpr const LocaleDigits& kAscii = testing::kAsciiDigits;

// Arabic-Indic digits U+0660 to U+0669, zero first as LocaleDigits requires. Under this table,
// typed ASCII digits count as foreign.
constexpr LocaleDigits kArabic{U'\u0660', U'\u0661', U'\u0662', U'\u0663', U'\u0664',
                               U'\u0665', U'\u0666', U'\u0667', U'\u0668', U'\u0669'};

// month/day/year with "/" between the fields.
TemporalTemplate slash_template() {
  TemporalTemplate t;
  t.fields = {F::kMonth, F::kDay, F::kYear};
  // Four separators for three fields: empty before the month and after the year, "/" between each
  // two. month_is_numeric keeps its default of true.
  t.separators = {"", "/", "/", ""};
  return t;
}

// "MMM d, y" with learned names, "Mar" and "March" among them.
TemporalTemplate name_template() {
  TemporalTemplate t;
  t.fields = {F::kMonth, F::kDay, F::kYear};
  t.separators = {"", " ", ", ", ""};
  t.month_is_numeric = false;
  // "Mar" and "March" both stand for 3, so a text starting "March" tests longest match. "Mars"
  // maps to 4 to show that the longer name beats "Mar". "Twin" maps to two months to produce an
  // ambiguous result.
  t.month_names = {{"Mar", {3}}, {"March", {3}}, {"Mars", {4}}, {"May", {5}}, {"Twin", {6, 7}}};
  return t;
}

TEST(TemporalTemplateTest, MatchesNumericTemplate) {
  // Years take up to 5 digits and other fields up to 2, with leading zeros kept ("0987", "01987").
  // A sixth year digit or a third month digit fails instead of being split off. Empty input is
  // incomplete at the first field, and "11" is incomplete at the separator. U+200F and U+200E are
  // dropped before matching, but U+202B and U+2066 reject the whole text. A stray 0xFF byte counts
  // as a foreign digit.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"11/23/1987", "year=1987 month=11 day=23"},
      {"1/2/0987", "year=0987 month=1 day=2"},
      {"", "incomplete missing_date_field"},
      {"11", "incomplete unfinished_date_separator"},
      {"11/23", "incomplete unfinished_date_separator"},
      {"11/23/", "incomplete missing_date_field"},
      {"11-23-1987", "invalid wrong_date_separator"},
      {"11/23/01987", "year=01987 month=11 day=23"},
      {"11/23/019870", "invalid date_field_too_long"},
      {"111/23/1987", "invalid date_field_too_long"},
      {"11/23/1987 ", "invalid trailing_temporal_input"},
      {"x1/23/1987", "invalid foreign_or_invalid_digit"},
      {"11/\u200f23\u200e/1987", "year=1987 month=11 day=23"},
      {"11/23/1987\u202b", "invalid bidi_control"},
      {"\u2066", "invalid bidi_control"},
      {"11/23/\xff", "invalid foreign_or_invalid_digit"},
  };
  // Streaming the input names the failing case in the test output.
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(field_map_text(parse_temporal_text(slash_template(), input, kAscii)), expected)
        << input;
  }
}

TEST(TemporalTemplateTest, LocaleDigitsOnly) {
  // Locale digits come back as ASCII in the map: the Arabic "١١" becomes month=11.
  EXPECT_EQ(field_map_text(parse_temporal_text(
                slash_template(), "\u0661\u0661/\u0662/\u0661\u0669\u0668\u0667", kArabic)),
            "year=1987 month=11 day=2");
  EXPECT_EQ(field_map_text(parse_temporal_text(slash_template(), "11/2/1987", kArabic)),
            "invalid foreign_or_invalid_digit");
}

TEST(TemporalTemplateTest, MonthNames) {
  // "Marc" matches "Mar" as the longest name that starts it. The leftover "c" then fails the " "
  // separator. "Ma" is reported as invalid, not incomplete, although it begins several names.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"March 3, 2024", "year=2024 month=3 day=3"},
      {"Mar 3, 2024", "year=2024 month=3 day=3"},
      {"Mars 3, 2024", "year=2024 month=4 day=3"},
      {"Marc 3, 2024", "invalid wrong_date_separator"},
      {"", "incomplete missing_month_name"},
      {"Ma", "invalid unknown_month_name"},
      {"June 1, 2024", "invalid unknown_month_name"},
      {"Twin 1, 2024", "ambiguous ambiguous_month_name"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(field_map_text(parse_temporal_text(name_template(), input, kAscii)), expected)
        << input;
  }
}

// The map stores "am" or "pm" rather than the learned name, so "PM" gives dayPeriod=pm. Names
// match case-sensitively: "pm" is unknown. "PMX" matches "PM" and leaves "X" as trailing input.
TEST(TemporalTemplateTest, DayPeriods) {
  TemporalTemplate t;
  t.fields = {F::kHour, F::kMinute, F::kDayPeriod};
  t.separators = {"", ":", " ", ""};
  t.day_periods = {{"AM", false}, {"PM", true}};
  EXPECT_EQ(field_map_text(parse_temporal_text(t, "1:47 PM", kAscii)),
            "hour=1 minute=47 dayPeriod=pm");
  EXPECT_EQ(field_map_text(parse_temporal_text(t, "1:47 AM", kAscii)),
            "hour=1 minute=47 dayPeriod=am");
  EXPECT_EQ(field_map_text(parse_temporal_text(t, "1:47 ", kAscii)),
            "incomplete missing_day_period");
  EXPECT_EQ(field_map_text(parse_temporal_text(t, "1:47 pm", kAscii)),
            "invalid unknown_day_period");
  EXPECT_EQ(field_map_text(parse_temporal_text(t, "1:47 PMX", kAscii)),
            "invalid trailing_temporal_input");
}

TEST(TemporalTemplateTest, ScanNumericField) {
  // Scanning stops at the first non-digit and returns it as rest. A digit beyond max_digits fails
  // with date_field_too_long instead of being left in rest.
  auto scanned = scan_numeric_date_field("0123x", kAscii, 5);
  ASSERT_TRUE(scanned);
  EXPECT_EQ(scanned->value, "0123");
  EXPECT_EQ(scanned->rest, "x");
  EXPECT_EQ(scan_numeric_date_field("123", kAscii, 2).error().token, "date_field_too_long");
  EXPECT_EQ(scan_numeric_date_field("12345", kAscii, 5)->value, "12345");
  EXPECT_EQ(scan_numeric_date_field("123456", kAscii, 5).error().token, "date_field_too_long");
}

TEST(TemporalTemplateTest, BidiMarks) {
  // Only U+200E, U+200F and U+061C are removed; the embedding control U+202A survives stripping.
  EXPECT_EQ(strip_bidi_marks("a\u200eb\u200fc\u061cd"), "abcd");
  EXPECT_EQ(strip_bidi_marks("\u202a"), "\u202a");
  // Both ends of each rejected range, U+202A–U+202E and U+2066–U+2069, are checked.
  for (const std::string_view control : {"\u202a", "\u202e", "\u2066", "\u2069"}) {
    EXPECT_EQ(reject_bidi_controls(std::string("1") + std::string(control)).error(),
              (ParseFailure{ParseState::kInvalid, "bidi_control"}));
  }
  // U+2065 and U+202F lie just outside the rejected ranges and are kept, while the mark U+200F is
  // stripped.
  EXPECT_EQ(*reject_bidi_controls("\u2065\u202f\u200f1"), "\u2065\u202f1");
}

// Part offsets are byte offsets with an exclusive end. In "Nov 23, 1987 AD" the month is [0,3) and
// the day is [4,6).
FormattedParts parts_of(std::string text, std::vector<TemporalPart> parts) {
  return FormattedParts{std::move(text), std::move(parts)};
}

// Renders a template as "[sep]field" for each field plus the last separator, with " named" when
// the month is read by name. Errors come out as "CODE: message".
std::string inspected(const FormattedProbe& probe) {
  auto t = inspect_temporal_parts(probe, kAscii, "short");
  if (!t) return std::string(t.error().code) + ": " + t.error().message;
  std::string out;
  for (size_t i = 0; i < t->fields.size(); ++i) {
    out += "[" + t->separators[i] + "]" + std::string(to_text(t->fields[i]));
  }
  out += "[" + t->separators.back() + "]";
  if (!t->month_is_numeric) out += " named";
  return out;
}

// The parts are given out of order and are placed by their offsets. The literal part adds nothing,
// and the era "AD" ends up inside the trailing separator. "Nov" is not in locale digits, so the
// month is named.
TEST(TemporalTemplateTest, InspectParts) {
  // "Nov 23, 1987 AD" written out of order, with an era and a literal part.
  EXPECT_EQ(inspected(parts_of("Nov 23, 1987 AD", {{"datetime", "year", 8, 12},
                                                   {"literal", "x", 3, 4},
                                                   {"datetime", "month", 0, 3},
                                                   {"datetime", "era", 13, 15},
                                                   {"datetime", "day", 4, 6}})),
            "[]month[ ]day[, ]year[ AD] named");
  // U+200F takes 3 bytes, so the day is [3,5). The mark is dropped from the leading separator,
  // leaving it empty.
  EXPECT_EQ(
      inspected(parts_of("\u200f23/11", {{"datetime", "day", 3, 5}, {"datetime", "month", 6, 8}})),
      "[]day[/]month[]");
  EXPECT_EQ(inspected(std::unexpected(std::string("broken"))),
            "I18N_TEMPORAL_INPUT_DATA: could not inspect temporal parts");
  EXPECT_EQ(
      inspected(parts_of("Mon 23", {{"datetime", "weekday", 0, 3}, {"datetime", "day", 4, 6}})),
      "I18N_TEMPORAL_INPUT_UNSUPPORTED: temporal profile \"short\" needs the unsupported field "
      "\"weekday\"");
  EXPECT_EQ(
      inspected(parts_of("AD", {{"datetime", "era", 0, 2}})),
      "I18N_TEMPORAL_INPUT_UNSUPPORTED: temporal profile \"short\" resolved no editable fields");
  const std::string overlapping =
      "I18N_TEMPORAL_INPUT_DATA: temporal profile \"short\" returned overlapping or invalid parts";
  // [0,3) and [2,4) overlap, [2,2) is empty, and [2,5) runs past the 4-byte text; all three give
  // the same error.
  EXPECT_EQ(inspected(parts_of("1234", {{"datetime", "day", 0, 3}, {"datetime", "month", 2, 4}})),
            overlapping);
  EXPECT_EQ(inspected(parts_of("1234", {{"datetime", "day", 2, 2}})), overlapping);
  EXPECT_EQ(inspected(parts_of("1234", {{"datetime", "day", 2, 5}})), overlapping);
  // The only byte run between the fields is U+200F; once it is stripped the separator is empty,
  // which the template forbids.
  EXPECT_EQ(
      inspected(parts_of("12\u200f34", {{"datetime", "day", 0, 2}, {"datetime", "month", 5, 7}})),
      "I18N_TEMPORAL_INPUT_UNSUPPORTED: temporal profile \"short\" has no visible separator "
      "between fields");
}

TEST(TemporalTemplateTest, RequireAndCollect) {
  const std::vector<F> fields{F::kHour, F::kMinute};
  const F required[] = {F::kHour, F::kMinute, F::kSecond};
  // The first two required fields are all present. Adding kSecond makes the same field list fail.
  EXPECT_TRUE(require_temporal_fields(fields, std::span(required, 2), "p"));
  EXPECT_EQ(require_temporal_fields(fields, required, "p").error().message,
            "temporal profile \"p\" did not resolve the required fields");
  const FormattedProbe probe =
      parts_of("a\u200eb c", {{"datetime", "month", 0, 5}, {"datetime", "month", 6, 7}});
  // The first month part [0,5) is "a", U+200E, "b"; it comes back as "ab" without the mark, and
  // the later "c" part is ignored.
  EXPECT_EQ(**collect_temporal_parts(probe, "datetime", "month"), "ab");
  // A field with no part is an empty optional, not an error; only a failed writer gives
  // I18N_TEMPORAL_INPUT_DATA.
  EXPECT_FALSE(*collect_temporal_parts(probe, "datetime", "dayPeriod"));
  EXPECT_EQ(
      collect_temporal_parts(std::unexpected(std::string("x")), "datetime", "month").error().code,
      "I18N_TEMPORAL_INPUT_DATA");
}

// The names a formatter writes, with the months (ordinals in its calendar)
// they stand for.
std::string learned_months(std::string_view locale) {
  auto formatter = TemporalFormatter::create(*parse_locale_id(locale), TemporalKind::kDate,
                                             TemporalLength::kMedium);
  // Learned at the default TimeOfDay, since a date-only formatter writes no time.
  auto names = learn_month_names(*formatter, {});
  std::string out;
  for (const MonthNameEntry& entry : *names) {
    out += entry.name + "=";
    for (const uint8_t month : entry.months) out += std::to_string(month) + ",";
    // Replaces the comma after the last month with the space that separates entries, e.g.
    // "Jan=1,"→"Jan=1 ".
    out.back() = ' ';
  }
  return out;
}

TEST(TemporalTemplateTest, LearnsMonthNamesOfTheCalendar) {
  // Entries come in byte order of the names, not month order.
  EXPECT_EQ(learned_months("en"),
            "Apr=4 Aug=8 Dec=12 Feb=2 Jan=1 Jul=7 Jun=6 Mar=3 May=5 Nov=11 Oct=10 Sep=9 ");
  // The Coptic calendar has 13 months, so Nasie appears as 13.
  EXPECT_EQ(learned_months("en-u-ca-coptic"),
            "Amshir=6 Baba=2 Baramhat=7 Baramouda=8 Bashans=9 Epep=11 Hator=3 Kiahk=4 Mesra=12 "
            "Nasie=13 Paona=10 Toba=5 Tout=1 ");
  EXPECT_EQ(learned_months("en-u-ca-persian"),
            "Aban=8 Azar=9 Bahman=11 Dey=10 Esfand=12 Farvardin=1 Khordad=3 Mehr=7 Mordad=5 "
            "Ordibehesht=2 Shahrivar=6 Tir=4 ");
}

TEST(TemporalTemplateTest, JsonEntries) {
  json::Writer writer;
  writer.begin_object();
  write_parse_state_json(writer, ParseState::kAmbiguous);
  write_json_year_entry(writer, -44);
  write_json_small_int_entry(writer, "month", 255);
  write_json_error_entry(writer, "");
  write_json_error_entry(writer, "x_y");
  writer.end_object();
  // -44 is written signed, and 255 is the largest uint8_t. An empty token is written as null. The
  // writer keeps both "error" keys, so the output has them twice.
  EXPECT_EQ(*std::move(writer).finish(),
            R"({"state":"ambiguous","year":-44,"month":255,"error":null,"error":"x_y"})");
}

}  // namespace
}  // namespace dravo::i18n
