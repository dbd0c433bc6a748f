// Strict parsing of a date with a time of day, as one text or as seven
// segments, under a named date-time profile.
//
// The two halves of date_parse.h and time_parse.h joined: one template is
// learned from the date-time formatter's probe 1987-11-23 13:47:59, the
// date half is checked by validate_date_fields (its failure wins) and the
// time half by validate_time_fields. No time zone takes part; the profile's
// time_zone_name is ignored.
//
//   en medium "Nov 23, 1987, 1:47:59 PM"
//     -> {"state":"valid","value":{"year":1987,"month":11,"day":23,"hour":13,
//         "minute":47,"second":59,"nanosecond":0},"error":null}
//
// Errors, in the order checked: I18N_FORMAT_PROFILE_UNKNOWN,
// I18N_DATETIME_INPUT_MODE / I18N_TEMPORAL_INPUT_MODE, I18N_FORMAT_LOCALE,
// the number data, I18N_FORMAT_DATA, I18N_DATE_INPUT_CALENDAR,
// I18N_TEMPORAL_INPUT_DATA / I18N_TEMPORAL_INPUT_UNSUPPORTED (text mode also
// when year, month, day, hour or minute is missing), I18N_DATETIME_PARSE_JSON.
#ifndef DRAVO_LOCALE_DATETIME_PARSE_H_
#define DRAVO_LOCALE_DATETIME_PARSE_H_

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

struct ParsedDateTime {
  IsoDate date;
  TimeOfDay time;
  bool operator==(const ParsedDateTime&) const = default;
};

I18nResult<const DateTimeProfile*> select_datetime_input_profile(
    const ProfileMap<DateTimeProfile>& profiles, std::string_view profile, InputMode required);

json::Result<std::string> write_datetime_parse_result_json(
    const TemporalParse<ParsedDateTime>& outcome);

I18nResult<std::string> parse_datetime_json(const ProfileMap<DateTimeProfile>& profiles,
                                            std::string_view locale, std::string_view profile,
                                            std::string_view input);

// The texts as Python passes them; an absent second or day period is
// nullopt.
struct DateTimeSegments {
  std::string_view year, month, day, hour, minute;
  std::optional<std::string_view> second, day_period;
};

I18nResult<std::string> parse_datetime_segments_json(const ProfileMap<DateTimeProfile>& profiles,
                                                     std::string_view locale,
                                                     std::string_view profile,
                                                     const DateTimeSegments& segments);

}  // namespace dravo::i18n

#endif  // DRAVO_LOCALE_DATETIME_PARSE_H_
