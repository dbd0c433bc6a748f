/*
 * Parses a date with a time of day, from one text or from separate segments, under date-time
 * profiles. prepare_datetime_input resolves the profile, mode and locale through
 * prepare_temporal_input. It then gets a template from learned_template, giving it a builder that
 * formats the probe values, inspects the output's parts, checks the required fields in text mode
 * and learns month and day-period names. Text input goes through parse_temporal_text; segment
 * input goes through collect_date_segments and collect_time_segments, whose results are merged.
 * Both paths end in finish_datetime_parse, which validates the date and time halves and writes the
 * result JSON. Setup problems come back as I18nResult errors, while parse failures become a JSON
 * result with a failure state.
 */
#include "locale/datetime_parse.h"

#include <utility>

#include "locale/date_parse.h"
#include "locale/segment_input.h"
#include "locale/temporal_input.h"
#include "locale/time_parse.h"

namespace dravo::i18n {
namespace {

// Checked only in strict text mode; a segments template may lack some of these fields and still be
// used.
constexpr TemporalField kDateTimeRequiredFields[] = {TemporalField::kYear, TemporalField::kMonth,
                                                     TemporalField::kDay, TemporalField::kHour,
                                                     TemporalField::kMinute};

// Pairs the resolved setup with a template held through a shared pointer to const.
struct DateTimeInput {
  TemporalInputSetup<DateTimeProfile> setup;
  std::shared_ptr<const TemporalTemplate> pattern;
};

I18nResult<DateTimeInput> prepare_datetime_input(const ProfileMap<DateTimeProfile>& profiles,
                                                 std::string_view locale, std::string_view profile,
                                                 InputMode mode) {
  auto setup = prepare_temporal_input(profiles, kDateTimeInputModeErrors, locale, profile, mode,
                                      TemporalKind::kDateTime, "datetime parser");
  if (!setup) return std::unexpected(std::move(setup.error()));
  TemporalFormatter& formatter = *setup->formatter;
  auto kept = learned_template(
      setup->locale->text, TemporalKind::kDateTime, setup->profile->length, mode,
      [&]() -> I18nResult<TemporalTemplate> {
        // The probe date and time are formatted by the locale's formatter, and the output is split
        // into a field template using the locale's digits.
        auto pattern = inspect_temporal_parts(formatter.format(kProbeDate, kProbeTime),
                                              setup->digits, profile);
        if (!pattern) return std::unexpected(std::move(pattern.error()));
        if (mode == InputMode::kStrictText) {
          if (auto ok = require_temporal_fields(pattern->fields, kDateTimeRequiredFields, profile);
              !ok) {
            return std::unexpected(std::move(ok.error()));
          }
        }
        // Month learning runs for every template, and its failure aborts the build before any day
        // period is learned.
        auto month = learn_month_field(*pattern, formatter, kProbeTime, setup->digits);
        if (!month) return std::unexpected(std::move(month.error()));
        // Day-period names are learned only when the pattern has a day period; the de pattern
        // tested with "13:47" skips this step.
        if (pattern->has(TemporalField::kDayPeriod)) {
          auto periods = learn_day_period_names(formatter, kDayPeriodProbeDate);
          if (!periods) return std::unexpected(std::move(periods.error()));
          pattern->day_periods = std::move(*periods);
        }
        return pattern;
      });
  if (!kept) return std::unexpected(std::move(kept.error()));
  return DateTimeInput{std::move(*setup), std::move(*kept)};
}

// Both halves are checked; the date half's failure wins.
TemporalParse<ParsedDateTime> validate_datetime_fields(DateTimeInput& input,
                                                       const TemporalFieldMap& fields) {
  // The profile's window reaches the date check here, so "49" becomes 2049 under a 1950 window and
  // is refused without one.
  const auto date = validate_date_fields(fields, input.setup.profile->input->two_digit_year_start,
                                         *input.setup.formatter);
  const auto time = validate_time_fields(fields);
  // Both halves have already been computed, so "Nov 31, 1987, 1:60:59 PM" reports the date's
  // invalid_date, not the bad minute.
  if (!date) return std::unexpected(date.error());
  if (!time) return std::unexpected(time.error());
  return ParsedDateTime{*date, *time};
}

I18nResult<std::string> finish_datetime_parse(DateTimeInput& input,
                                              TemporalParse<TemporalFieldMap> fields) {
  // A failure from reading the text or segments skips validation and is carried unchanged into the
  // JSON result.
  const TemporalParse<ParsedDateTime> outcome =
      fields ? validate_datetime_fields(input, *fields) : std::unexpected(fields.error());
  auto json = write_datetime_parse_result_json(outcome);
  // Only a failure to write the JSON becomes an I18nResult error; parse failures have already been
  // written as JSON.
  if (!json) {
    return std::unexpected(temporal_parse_json_error("I18N_DATETIME_PARSE_JSON", json.error()));
  }
  return std::move(*json);
}

}  // namespace

I18nResult<const DateTimeProfile*> select_datetime_input_profile(
    const ProfileMap<DateTimeProfile>& profiles, std::string_view profile, InputMode required) {
  return select_input_profile(profiles, kDateTimeInputModeErrors, profile, required);
}

json::Result<std::string> write_datetime_parse_result_json(
    const TemporalParse<ParsedDateTime>& outcome) {
  std::optional<ParseFailure> failure;
  if (!outcome) failure = outcome.error();
  // A failed parse writes the failure with no value members.
  if (!outcome) return write_temporal_result_json(failure, {});
  const IsoDate& date = outcome->date;
  const TimeOfDay& time = outcome->time;
  // This array sets the JSON key order, year through nanosecond, which callers comparing whole
  // strings depend on.
  const TemporalResultMember members[] = {
      {"year", date.year},     {"month", date.month},   {"day", date.day},
      {"hour", time.hour},     {"minute", time.minute}, {"second", time.second},
      {"nanosecond", time.nanosecond}};
  return write_temporal_result_json(failure, members);
}

I18nResult<std::string> parse_datetime_json(const ProfileMap<DateTimeProfile>& profiles,
                                            std::string_view locale, std::string_view profile,
                                            std::string_view input) {
  auto prepared = prepare_datetime_input(profiles, locale, profile, InputMode::kStrictText);
  if (!prepared) return std::unexpected(std::move(prepared.error()));
  return finish_datetime_parse(
      *prepared, parse_temporal_text(*prepared->pattern, input, prepared->setup.digits));
}

I18nResult<std::string> parse_datetime_segments_json(const ProfileMap<DateTimeProfile>& profiles,
                                                     std::string_view locale,
                                                     std::string_view profile,
                                                     const DateTimeSegments& segments) {
  auto prepared = prepare_datetime_input(profiles, locale, profile, InputMode::kSegments);
  if (!prepared) return std::unexpected(std::move(prepared.error()));
  const TemporalTemplate& pattern = *prepared->pattern;
  const LocaleDigits& digits = prepared->setup.digits;
  // Both halves are collected before either is checked, so a missing day is reported even when the
  // hour segment is "25".
  auto date = collect_date_segments(pattern, digits, segments.year, segments.month, segments.day);
  auto time = collect_time_segments(pattern, digits, segments.hour, segments.minute,
                                    segments.second, segments.day_period);
  if (!date) return finish_datetime_parse(*prepared, std::unexpected(date.error()));
  if (!time) return finish_datetime_parse(*prepared, std::unexpected(time.error()));
  // The time fields join the date's field map, and the combined map is validated once in
  // finish_datetime_parse.
  merge_segment_fields(*date, std::move(*time));
  return finish_datetime_parse(*prepared, std::move(*date));
}

}  // namespace dravo::i18n
