// Strict parsing of times of day typed by a user, as one text or as hour,
// minute, second and day-period segments, under a named time profile.
//
// The profile's time formatter decides everything: when it writes seconds
// they must be typed (else the second is 0); when it writes a day period
// the hour is read on a 12-hour clock and only the two day-period names the
// formatter writes for 01:05:09 and 13:05:09 are accepted.
//
//   en short "1:47 PM" (U+202F before PM)
//     -> {"state":"valid","value":{"hour":13,"minute":47,"second":0,"nanosecond":0},"error":null}
//   en short "13:47 PM"
//     -> {"state":"invalid","value":null,"error":"hour_out_of_range"}
//
// Errors, in the order checked: I18N_FORMAT_PROFILE_UNKNOWN,
// I18N_TIME_INPUT_MODE / I18N_TEMPORAL_INPUT_MODE, I18N_FORMAT_LOCALE, the
// number data (number_parse.h), I18N_FORMAT_DATA, I18N_TEMPORAL_INPUT_DATA /
// I18N_TEMPORAL_INPUT_UNSUPPORTED, I18N_TIME_INPUT_UNSUPPORTED (text mode: no
// hour or minute), I18N_TIME_PARSE_JSON.
#ifndef DRAVO_LOCALE_TIME_PARSE_H_
#define DRAVO_LOCALE_TIME_PARSE_H_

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

I18nResult<const TimeProfile*> select_time_input_profile(const ProfileMap<TimeProfile>& profiles,
                                                         std::string_view profile,
                                                         InputMode required);

// "missing_temporal_field" (no hour or minute), "time_field_out_of_range",
// "hour_out_of_range" (12-hour clock: not 1..12). No second reads as 0;
// the nanosecond is always 0.
TemporalParse<TimeOfDay> validate_time_fields(const TemporalFieldMap& fields);

json::Result<std::string> write_time_parse_result_json(const TemporalParse<TimeOfDay>& outcome);

I18nResult<std::string> parse_time_json(const ProfileMap<TimeProfile>& profiles,
                                        std::string_view locale, std::string_view profile,
                                        std::string_view input);

// An absent second or day period is nullopt (None from Python).
I18nResult<std::string> parse_time_segments_json(const ProfileMap<TimeProfile>& profiles,
                                                 std::string_view locale, std::string_view profile,
                                                 std::string_view hour, std::string_view minute,
                                                 std::optional<std::string_view> second,
                                                 std::optional<std::string_view> day_period);

// The members "hour", "minute", "second", "nanosecond" of a value object.
void write_time_value_json(json::Writer& writer, const TimeOfDay& time);

}  // namespace dravo::i18n

#endif  // DRAVO_LOCALE_TIME_PARSE_H_
