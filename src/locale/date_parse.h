// Strict parsing of dates typed by a user, as one text or as year, month and
// day segments, under a named date profile.
//
// Only what the locale's date formatter of the profile's length would write
// is accepted (temporal_template.h learns it from a probe; the segment
// readers are segment_input.h). The answer is compact JSON:
//
//   en medium "Nov 23, 1987"
//     -> {"state":"valid","value":{"year":1987,"month":11,"day":23},"error":null}
//   en medium "Nov 23"
//     -> {"state":"incomplete","value":null,"error":"unfinished_date_separator"}
//
// The value is always the ISO date, whatever calendar the locale writes.
// Problems with the text are results; problems with the profile, the locale
// or the data are errors, checked in this order: I18N_FORMAT_PROFILE_UNKNOWN,
// I18N_DATE_INPUT_MODE, I18N_FORMAT_LOCALE, the number data
// (number_parse.h), I18N_FORMAT_DATA, I18N_DATE_INPUT_CALENDAR,
// I18N_TEMPORAL_INPUT_DATA / I18N_TEMPORAL_INPUT_UNSUPPORTED,
// I18N_DATE_PARSE_JSON.
#ifndef DRAVO_LOCALE_DATE_PARSE_H_
#define DRAVO_LOCALE_DATE_PARSE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/json_error.h"
#include "locale/format_registry.h"
#include "locale/i18n_error.h"
#include "locale/locale_id.h"
#include "locale/temporal_formatter.h"
#include "locale/temporal_template.h"

namespace dravo::i18n {

// The profile, if it declares input in the `required` mode.
I18nResult<const DateProfile*> select_date_input_profile(const ProfileMap<DateProfile>& profiles,
                                                         std::string_view profile,
                                                         InputMode required);

// Checks the fields of the formatter's calendar and converts them to an ISO
// date: "missing_temporal_field", "year_requires_four_digits" (1 or 3
// digits, or 2 without a window; the window's first year is an ISO year,
// which a calendar of another count translates, e.g. 1950 to the Buddhist
// 2493), "date_field_out_of_range", "invalid_date",
// "date_out_of_range" (ISO year outside 1..9999).
TemporalParse<IsoDate> validate_date_fields(const TemporalFieldMap& fields,
                                            std::optional<int32_t> two_digit_year_start,
                                            TemporalFormatter& calendar);

json::Result<std::string> write_date_parse_result_json(const TemporalParse<IsoDate>& outcome);

I18nResult<std::string> parse_date_json(const ProfileMap<DateProfile>& profiles,
                                        std::string_view locale, std::string_view profile,
                                        std::string_view input);

I18nResult<std::string> parse_date_segments_json(const ProfileMap<DateProfile>& profiles,
                                                 std::string_view locale, std::string_view profile,
                                                 std::string_view year, std::string_view month,
                                                 std::string_view day);

// The year of typed digits: two digits placed in the 100-year window that
// starts at `two_digit_year_start` (a year of the same count).
TemporalParse<int32_t> resolve_year_digits(std::string_view digits,
                                           std::optional<int32_t> two_digit_year_start);

}  // namespace dravo::i18n

#endif  // DRAVO_LOCALE_DATE_PARSE_H_
