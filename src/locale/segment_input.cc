/*
 * Reads the separate text boxes of a date or time into a TemporalFieldMap. Each segment first goes
 * through reject_bidi_controls, then either the numeric field scanner with a digit limit or a
 * learned-name matcher. Any text left over after the match fails the segment. The collectors read
 * their fields in a fixed order and return the first failure, so later segments are not examined.
 * The template's month_is_numeric and its field list decide which alternatives and optional
 * segments apply.
 */
#include "locale/segment_input.h"

namespace dravo::i18n {
namespace {

// Reads a learned name that must fill the whole segment.
template <typename Entries, typename Match>
TemporalParse<std::string> read_name_segment(const Entries& entries, std::string_view segment,
                                             Match match, std::string_view trailing_token) {
  auto cleaned = reject_bidi_controls(segment);
  if (!cleaned) return std::unexpected(cleaned.error());
  auto matched = match(entries, *cleaned);
  if (!matched) return std::unexpected(matched.error());
  // A name that matches only a prefix is refused with the caller's token. For example, "Nov."
  // matches "Nov" and leaves ".", which gives trailing_month_input.
  if (!matched->rest.empty()) {
    return std::unexpected(ParseFailure{ParseState::kInvalid, trailing_token});
  }
  return std::move(matched->value);
}

}  // namespace

TemporalParse<std::string> read_numeric_segment(std::string_view segment,
                                                const LocaleDigits& digits, size_t max_digits) {
  auto cleaned = reject_bidi_controls(segment);
  if (!cleaned) return std::unexpected(cleaned.error());
  auto scanned = scan_numeric_date_field(*cleaned, digits, max_digits);
  if (!scanned) return std::unexpected(scanned.error());
  // Anything after the scanned digits fails the segment; "1987 " leaves " " and gives
  // foreign_or_invalid_digit.
  if (!scanned->rest.empty()) {
    return std::unexpected(ParseFailure{ParseState::kInvalid, "foreign_or_invalid_digit"});
  }
  return std::move(scanned->value);
}

TemporalParse<TemporalFieldMap> collect_date_segments(const TemporalTemplate& pattern,
                                                      const LocaleDigits& digits,
                                                      std::string_view year, std::string_view month,
                                                      std::string_view day) {
  TemporalFieldMap fields;
  // The year allows up to 5 digits, so "123456" fails as date_field_too_long.
  auto year_value = read_numeric_segment(year, digits, 5);
  if (!year_value) return std::unexpected(year_value.error());
  fields[TemporalField::kYear] = std::move(*year_value);
  // Digits are a month number whatever the template writes; a template that
  // writes names accepts those names as well.
  auto month_value = read_numeric_segment(month, digits, 2);
  // When the template writes names, the result of the name attempt replaces the numeric failure.
  // So "123" gives unknown_month_name in a name template but date_field_too_long in a numeric one.
  if (!month_value && !pattern.month_is_numeric) {
    month_value =
        read_name_segment(pattern.month_names, month, match_month_name, "trailing_month_input");
  }
  if (!month_value) return std::unexpected(month_value.error());
  fields[TemporalField::kMonth] = std::move(*month_value);
  auto day_value = read_numeric_segment(day, digits, 2);
  if (!day_value) return std::unexpected(day_value.error());
  fields[TemporalField::kDay] = std::move(*day_value);
  return fields;
}

TemporalParse<TemporalFieldMap> collect_time_segments(const TemporalTemplate& pattern,
                                                      const LocaleDigits& digits,
                                                      std::string_view hour,
                                                      std::string_view minute,
                                                      std::optional<std::string_view> second,
                                                      std::optional<std::string_view> day_period) {
  TemporalFieldMap fields;
  auto hour_value = read_numeric_segment(hour, digits, 2);
  if (!hour_value) return std::unexpected(hour_value.error());
  fields[TemporalField::kHour] = std::move(*hour_value);
  auto minute_value = read_numeric_segment(minute, digits, 2);
  if (!minute_value) return std::unexpected(minute_value.error());
  fields[TemporalField::kMinute] = std::move(*minute_value);

  if (pattern.has(TemporalField::kSecond)) {
    // An absent second gives missing_second. An empty string is present, so it reaches the numeric
    // reader and fails there as missing_date_field.
    if (!second) return std::unexpected(ParseFailure{ParseState::kIncomplete, "missing_second"});
    auto second_value = read_numeric_segment(*second, digits, 2);
    if (!second_value) return std::unexpected(second_value.error());
    fields[TemporalField::kSecond] = std::move(*second_value);
  } else if (second && !second->empty()) {
    return std::unexpected(ParseFailure{ParseState::kInvalid, "unexpected_second"});
  }

  if (pattern.has(TemporalField::kDayPeriod)) {
    // Only absence is caught here; an empty day period goes on to the matcher, whose failure is
    // returned as is.
    if (!day_period) {
      return std::unexpected(ParseFailure{ParseState::kIncomplete, "missing_day_period"});
    }
    auto period = read_name_segment(pattern.day_periods, *day_period, match_day_period,
                                    "trailing_day_period_input");
    if (!period) return std::unexpected(period.error());
    fields[TemporalField::kDayPeriod] = std::move(*period);
  } else if (day_period && !day_period->empty()) {
    return std::unexpected(ParseFailure{ParseState::kInvalid, "unexpected_day_period"});
  }
  return fields;
}

void merge_segment_fields(TemporalFieldMap& target, TemporalFieldMap&& source) {
  // Entries from source overwrite equal fields in target, and source is left empty afterwards.
  for (auto& [field, value] : source) target[field] = std::move(value);
  source.clear();
}

}  // namespace dravo::i18n
