/*
 * Turns typed time text, or separately typed hour, minute, second and day-period segments, into a
 * result JSON for a time profile. prepare_time_input resolves the profile, formatter and digits,
 * then gets a template from learned_template. The template is built by writing a probe time,
 * checking fields in strict-text mode and learning the day-period names when the template has a
 * day period. The strict path matches the text with parse_temporal_text, and the segment path uses
 * collect_time_segments. Both field maps go through validate_time_fields and are written by
 * finish_time_parse. Problems with typed text end up in the JSON as a state and token; profile,
 * formatter and JSON-writer problems are returned as I18nErrors.
 */
#include "locale/time_parse.h"

#include <utility>

#include "common/quote_text.h"
#include "locale/segment_input.h"
#include "locale/temporal_input.h"

namespace dravo::i18n {
namespace {

constexpr ParseFailure kMissingField{ParseState::kIncomplete, "missing_temporal_field"};
constexpr ParseFailure kFieldOutOfRange{ParseState::kInvalid, "time_field_out_of_range"};
constexpr ParseFailure kHourOutOfRange{ParseState::kInvalid, "hour_out_of_range"};

// A field's ASCII digits as a number of at most 255.
std::optional<uint8_t> read_small(std::string_view text) {
  if (text.empty()) return std::nullopt;
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 255) return std::nullopt;
  }
  return static_cast<uint8_t>(value);
}

struct TimeInput {
  LocaleDigits digits;
  // Shared template handed back by learned_template; parsing only reads it.
  std::shared_ptr<const TemporalTemplate> pattern;
};

I18nResult<TimeInput> prepare_time_input(const ProfileMap<TimeProfile>& profiles,
                                         std::string_view locale, std::string_view profile,
                                         InputMode mode) {
  auto setup = prepare_temporal_input(profiles, kTimeInputModeErrors, locale, profile, mode,
                                      TemporalKind::kTime, "time parser");
  if (!setup) return std::unexpected(std::move(setup.error()));
  TemporalFormatter& formatter = *setup->formatter;
  auto kept = learned_template(
      setup->locale->text, TemporalKind::kTime, setup->profile->length, mode,
      [&]() -> I18nResult<TemporalTemplate> {
        // The probe is 13:47:59, so hour, minute and second all hold different numbers, and the
        // hour is in the afternoon.
        auto pattern = inspect_temporal_parts(formatter.format(kDayPeriodProbeDate, kProbeTime),
                                              setup->digits, profile);
        if (!pattern) return std::unexpected(std::move(pattern.error()));
        // Only strict text insists on hour and minute here; segment mode skips this check.
        if (mode == InputMode::kStrictText &&
            (!pattern->has(TemporalField::kHour) || !pattern->has(TemporalField::kMinute))) {
          return std::unexpected(i18n_error(
              "I18N_TIME_INPUT_UNSUPPORTED",
              "time profile " + quote_text(profile) + " did not resolve hour and minute fields"));
        }
        // Names are learned only when the template shows a day period, and they are stored in the
        // template so that matching can use them.
        if (pattern->has(TemporalField::kDayPeriod)) {
          auto periods = learn_day_period_names(formatter, kDayPeriodProbeDate);
          if (!periods) return std::unexpected(std::move(periods.error()));
          pattern->day_periods = std::move(*periods);
        }
        return pattern;
      });
  if (!kept) return std::unexpected(std::move(kept.error()));
  return TimeInput{setup->digits, std::move(*kept)};
}

// Failures from matching or from validation both become a JSON result with a state and token. Only
// a JSON writer failure becomes an I18nError.
I18nResult<std::string> finish_time_parse(TemporalParse<TemporalFieldMap> fields) {
  const TemporalParse<TimeOfDay> outcome =
      fields ? validate_time_fields(*fields) : std::unexpected(fields.error());
  auto json = write_time_parse_result_json(outcome);
  if (!json)
    return std::unexpected(temporal_parse_json_error("I18N_TIME_PARSE_JSON", json.error()));
  return std::move(*json);
}

}  // namespace

I18nResult<const TimeProfile*> select_time_input_profile(const ProfileMap<TimeProfile>& profiles,
                                                         std::string_view profile,
                                                         InputMode required) {
  return select_input_profile(profiles, kTimeInputModeErrors, profile, required);
}

// Checks run in a fixed order: hour present and readable, then minute, then an optional second
// that defaults to 0. With a day period the hour must be 1–12: 12 becomes 0 and "pm" adds 12, so
// 12 am→0, 12 pm→12, 1 pm→13. Without a day period the hour must be 0–23. Minute and second must
// not exceed 59.
TemporalParse<TimeOfDay> validate_time_fields(const TemporalFieldMap& fields) {
  const auto hour_text = fields.find(TemporalField::kHour);
  if (hour_text == fields.end()) return std::unexpected(kMissingField);
  const auto hour = read_small(hour_text->second);
  if (!hour) return std::unexpected(kFieldOutOfRange);
  const auto minute_text = fields.find(TemporalField::kMinute);
  if (minute_text == fields.end()) return std::unexpected(kMissingField);
  const auto minute = read_small(minute_text->second);
  if (!minute) return std::unexpected(kFieldOutOfRange);
  std::optional<uint8_t> second = 0;
  if (const auto second_text = fields.find(TemporalField::kSecond); second_text != fields.end()) {
    second = read_small(second_text->second);
    if (!second) return std::unexpected(kFieldOutOfRange);
  }
  uint8_t hour24 = *hour;
  if (const auto period = fields.find(TemporalField::kDayPeriod); period != fields.end()) {
    // An out-of-range 12-hour value gets the hour_out_of_range token; a 24-hour value above 23
    // gets time_field_out_of_range.
    if (*hour < 1 || *hour > 12) return std::unexpected(kHourOutOfRange);
    hour24 = *hour == 12 ? 0 : *hour;
    if (period->second == "pm") hour24 += 12;
  } else if (*hour > 23) {
    return std::unexpected(kFieldOutOfRange);
  }
  if (*minute > 59 || *second > 59) return std::unexpected(kFieldOutOfRange);
  return TimeOfDay{hour24, *minute, *second, 0};
}

void write_time_value_json(json::Writer& writer, const TimeOfDay& time) {
  write_json_small_int_entry(writer, "hour", time.hour);
  write_json_small_int_entry(writer, "minute", time.minute);
  write_json_small_int_entry(writer, "second", time.second);
  // The nanosecond field is written as a plain unsigned field rather than a small int.
  writer.uint_field("nanosecond", time.nanosecond);
}

json::Result<std::string> write_time_parse_result_json(const TemporalParse<TimeOfDay>& outcome) {
  std::optional<ParseFailure> failure;
  if (!outcome) failure = outcome.error();
  // A failure writes only state and error, with no time members.
  if (!outcome) return write_temporal_result_json(failure, {});
  const TemporalResultMember members[] = {{"hour", outcome->hour},
                                          {"minute", outcome->minute},
                                          {"second", outcome->second},
                                          {"nanosecond", outcome->nanosecond}};
  return write_temporal_result_json(failure, members);
}

I18nResult<std::string> parse_time_json(const ProfileMap<TimeProfile>& profiles,
                                        std::string_view locale, std::string_view profile,
                                        std::string_view input) {
  auto prepared = prepare_time_input(profiles, locale, profile, InputMode::kStrictText);
  if (!prepared) return std::unexpected(std::move(prepared.error()));
  // Strict text mode: the whole input must match the learned template.
  return finish_time_parse(parse_temporal_text(*prepared->pattern, input, prepared->digits));
}

I18nResult<std::string> parse_time_segments_json(const ProfileMap<TimeProfile>& profiles,
                                                 std::string_view locale, std::string_view profile,
                                                 std::string_view hour, std::string_view minute,
                                                 std::optional<std::string_view> second,
                                                 std::optional<std::string_view> day_period) {
  auto prepared = prepare_time_input(profiles, locale, profile, InputMode::kSegments);
  if (!prepared) return std::unexpected(std::move(prepared.error()));
  // Segment mode: second and day_period may be absent and are passed on as given.
  return finish_time_parse(
      collect_time_segments(*prepared->pattern, prepared->digits, hour, minute, second, day_period));
}

}  // namespace dravo::i18n
