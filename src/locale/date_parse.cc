/*
 * Parses a user-typed date, as one text or as year, month and day segments, into a JSON result
 * holding the ISO date. Both entry points first call prepare_date_input, which selects the profile
 * and mode, finds the locale and formatter, and obtains a template learned by formatting a probe
 * date. The text or the segments are then read into a field map against that template.
 * finish_date_parse checks the fields in the formatter's calendar, converts them to ISO and writes
 * the JSON. Problems with the typed text travel as ParseFailure values inside the JSON; problems
 * with the setup are returned as errors.
 */
#include "locale/date_parse.h"

#include <charconv>
#include <utility>

#include "locale/segment_input.h"
#include "locale/temporal_input.h"

namespace dravo::i18n {
namespace {

// The probe's template must hold all three fields, or the profile cannot be parsed at all.
constexpr TemporalField kDateRequiredFields[] = {TemporalField::kYear, TemporalField::kMonth,
                                                 TemporalField::kDay};

// Failures marked kIncomplete (a missing field, or a year that is too short) are kept apart from
// kInvalid ones, which no further input can repair.
constexpr ParseFailure kMissingField{ParseState::kIncomplete, "missing_temporal_field"};
constexpr ParseFailure kNeedsFourDigits{ParseState::kIncomplete, "year_requires_four_digits"};
constexpr ParseFailure kFieldOutOfRange{ParseState::kInvalid, "date_field_out_of_range"};
constexpr ParseFailure kInvalidDate{ParseState::kInvalid, "invalid_date"};
constexpr ParseFailure kDateOutOfRange{ParseState::kInvalid, "date_out_of_range"};

// The whole text must be consumed. An empty text, a non-digit, trailing characters, or a value too
// large for Int (such as "300" for uint8_t) all give nullopt.
template <typename Int>
std::optional<Int> read_ascii_number(std::string_view text) {
  Int value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// What both methods learn before reading the text.
struct DateInput {
  TemporalInputSetup<DateProfile> setup;
  std::shared_ptr<const TemporalTemplate> pattern;
};

I18nResult<DateInput> prepare_date_input(const ProfileMap<DateProfile>& profiles,
                                         std::string_view locale, std::string_view profile,
                                         InputMode mode) {
  auto setup = prepare_temporal_input(profiles, kDateInputModeErrors, locale, profile, mode,
                                      TemporalKind::kDate, "date parser");
  if (!setup) return std::unexpected(std::move(setup.error()));
  TemporalFormatter& formatter = *setup->formatter;
  auto kept = learned_template(
      setup->locale->text, TemporalKind::kDate, setup->profile->length, mode,
      [&]() -> I18nResult<TemporalTemplate> {
        // Formats the fixed probe date and reads the formatter's parts back into a template, using
        // the locale's digits.
        auto pattern = inspect_temporal_parts(formatter.format(kProbeDate, {}), setup->digits, profile);
        if (!pattern) return std::unexpected(std::move(pattern.error()));
        if (auto ok = require_temporal_fields(pattern->fields, kDateRequiredFields, profile); !ok) {
          return std::unexpected(std::move(ok.error()));
        }
        // The learned month result is only checked for success here; its value is not used in this
        // function.
        if (auto month = learn_month_field(*pattern, formatter, {}, setup->digits); !month) {
          return std::unexpected(std::move(month.error()));
        }
        return pattern;
      });
  if (!kept) return std::unexpected(std::move(kept.error()));
  return DateInput{std::move(*setup), std::move(*kept)};
}

I18nResult<std::string> finish_date_parse(DateInput& input,
                                          TemporalParse<TemporalFieldMap> fields) {
  // A failure from reading the fields is passed through unchanged; only a complete field map
  // reaches validation.
  TemporalParse<IsoDate> outcome =
      fields ? validate_date_fields(*fields, input.setup.profile->input->two_digit_year_start,
                                    *input.setup.formatter)
             : std::unexpected(fields.error());
  auto json = write_date_parse_result_json(outcome);
  if (!json)
    return std::unexpected(temporal_parse_json_error("I18N_DATE_PARSE_JSON", json.error()));
  return std::move(*json);
}

}  // namespace

I18nResult<const DateProfile*> select_date_input_profile(const ProfileMap<DateProfile>& profiles,
                                                         std::string_view profile,
                                                         InputMode required) {
  return select_input_profile(profiles, kDateInputModeErrors, profile, required);
}

TemporalParse<int32_t> resolve_year_digits(std::string_view digits,
                                           std::optional<int32_t> two_digit_year_start) {
  // Two digits are placed in the 100-year window that starts at the window year. The double modulo
  // keeps the offset in 0..99 even when value is below start, because C++ % truncates toward zero.
  // With start 1950, "87" gives ((87-1950)%100+100)%100 = 37, so 1987, and "30" gives 80, so 2030.
  if (digits.size() == 2) {
    if (!two_digit_year_start) return std::unexpected(kNeedsFourDigits);
    const int64_t start = *two_digit_year_start;
    const int64_t value = (digits[0] - '0') * 10 + (digits[1] - '0');
    const int64_t offset = ((value - start) % 100 + 100) % 100;
    const int64_t year = start + offset;
    // The sum is taken in int64_t so that a window start near INT32_MAX cannot overflow before
    // this check.
    if (year < INT32_MIN || year > INT32_MAX) return std::unexpected(kFieldOutOfRange);
    return static_cast<int32_t>(year);
  }
  // One or three digits are too few; four or more digits are parsed as the full year.
  if (digits.size() < 4) return std::unexpected(kNeedsFourDigits);
  const auto year = read_ascii_number<int32_t>(digits);
  if (!year) return std::unexpected(kFieldOutOfRange);
  return *year;
}

TemporalParse<IsoDate> validate_date_fields(const TemporalFieldMap& fields,
                                            std::optional<int32_t> two_digit_year_start,
                                            TemporalFormatter& calendar) {
  const auto year_text = fields.find(TemporalField::kYear);
  if (year_text == fields.end()) return std::unexpected(kMissingField);
  // The window starts in an ISO year; the typed digits are a year of the
  // calendar, so the window is moved into the calendar's count (1950 is
  // 2493 in the Buddhist calendar, where "30" then reads as 2530, ISO 1987).
  std::optional<int32_t> window;
  // The window's ISO start is moved into the calendar's year count; the formatter's calendar_year
  // reads the year of January 1 of that ISO year.
  if (two_digit_year_start) window = calendar.calendar_year({*two_digit_year_start, 1, 1});
  const auto year = resolve_year_digits(year_text->second, window);
  if (!year) return std::unexpected(year.error());
  const auto month_text = fields.find(TemporalField::kMonth);
  if (month_text == fields.end()) return std::unexpected(kMissingField);
  const auto month = read_ascii_number<uint8_t>(month_text->second);
  if (!month) return std::unexpected(kFieldOutOfRange);
  const auto day_text = fields.find(TemporalField::kDay);
  if (day_text == fields.end()) return std::unexpected(kMissingField);
  const auto day = read_ascii_number<uint8_t>(day_text->second);
  if (!day) return std::unexpected(kFieldOutOfRange);
  // The calendar year is bounded before conversion; for example, "10000" parses but is rejected
  // here as invalid_date.
  if (*year < -9999 || *year > 9999) return std::unexpected(kInvalidDate);
  const auto iso = calendar.calendar_to_iso(*year, *month, *day);
  if (!iso) return std::unexpected(kInvalidDate);
  // After conversion, the ISO year must lie in 1..9999, which is narrower than the -9999..9999
  // that formatting accepts.
  if (iso->year < 1 || iso->year > 9999) return std::unexpected(kDateOutOfRange);
  return IsoDate{static_cast<int32_t>(iso->year), iso->month, iso->day};
}

json::Result<std::string> write_date_parse_result_json(const TemporalParse<IsoDate>& outcome) {
  std::optional<ParseFailure> failure;
  if (!outcome) failure = outcome.error();
  // A failure is written with its state and code and no value members.
  if (!outcome) return write_temporal_result_json(failure, {});
  const TemporalResultMember members[] = {
      {"year", outcome->year}, {"month", outcome->month}, {"day", outcome->day}};
  return write_temporal_result_json(failure, members);
}

I18nResult<std::string> parse_date_json(const ProfileMap<DateProfile>& profiles,
                                        std::string_view locale, std::string_view profile,
                                        std::string_view input) {
  // The text reader requires the profile to declare strict text input; the segment reader below
  // requires segment input instead.
  auto prepared = prepare_date_input(profiles, locale, profile, InputMode::kStrictText);
  if (!prepared) return std::unexpected(std::move(prepared.error()));
  return finish_date_parse(*prepared,
                           parse_temporal_text(*prepared->pattern, input, prepared->setup.digits));
}

I18nResult<std::string> parse_date_segments_json(const ProfileMap<DateProfile>& profiles,
                                                 std::string_view locale, std::string_view profile,
                                                 std::string_view year, std::string_view month,
                                                 std::string_view day) {
  auto prepared = prepare_date_input(profiles, locale, profile, InputMode::kSegments);
  if (!prepared) return std::unexpected(std::move(prepared.error()));
  return finish_date_parse(
      *prepared,
      collect_date_segments(*prepared->pattern, prepared->setup.digits, year, month, day));
}

}  // namespace dravo::i18n
