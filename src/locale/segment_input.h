// Dates and times typed into one box per field.
//
// In the "segments" input mode each field arrives as its own text. Every
// segment is read whole, in the locale's digits, with nothing trimmed; the
// profile's learned template (temporal_template.h) still decides whether a
// month may be typed as a name and whether the second and the day period
// are wanted. The separators of the template play no part here.
//
//   collect_date_segments(en medium template, digits, "1987", "Nov", "23")
//     -> {year "1987", month "11", day "23"}
#ifndef DRAVO_LOCALE_SEGMENT_INPUT_H_
#define DRAVO_LOCALE_SEGMENT_INPUT_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "locale/temporal_template.h"

namespace dravo::i18n {

// One whole segment of 1 to max_digits locale digits, as ASCII digits.
// Bidi controls are refused and bidi marks ignored; anything after the
// digits is "foreign_or_invalid_digit".
TemporalParse<std::string> read_numeric_segment(std::string_view segment,
                                                const LocaleDigits& digits, size_t max_digits);

// Year (up to 5 digits), month (up to 2 digits, or a learned month name
// when the template writes one), day (up to 2 digits); the first failure in
// that order is returned.
TemporalParse<TemporalFieldMap> collect_date_segments(const TemporalTemplate& pattern,
                                                      const LocaleDigits& digits,
                                                      std::string_view year, std::string_view month,
                                                      std::string_view day);

// Hour and minute (up to 2 digits each), then the second and the day period
// as the template has them: required when it has them (absent:
// "missing_second" / "missing_day_period"), refused when it has not and the
// segment is non-empty ("unexpected_second" / "unexpected_day_period").
TemporalParse<TemporalFieldMap> collect_time_segments(const TemporalTemplate& pattern,
                                                      const LocaleDigits& digits,
                                                      std::string_view hour,
                                                      std::string_view minute,
                                                      std::optional<std::string_view> second,
                                                      std::optional<std::string_view> day_period);

// Moves every entry of `source` into `target`, replacing equal fields.
void merge_segment_fields(TemporalFieldMap& target, TemporalFieldMap&& source);

}  // namespace dravo::i18n

#endif  // DRAVO_LOCALE_SEGMENT_INPUT_H_
