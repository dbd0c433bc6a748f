// The registry of named formatting profiles.
//
// A compile request names its formatting profiles under "formats"; every
// format and strict-parse operation then names a profile and finds it here
// by kind and name. The registry is nine independent maps, one per kind, in
// the fixed kind order number, percent, currency, date, time, datetime,
// relative_time, list, unit; each map is ordered by the bytes of the names.
//
// Its JSON form is read strictly (unknown keys are refused, every enumerated
// value must be one of its texts) and written canonically (every kind and
// every field written, defaults filled in), so that two registries that read
// to the same records are written to the same bytes; formats_revision is the
// digest of those bytes (format_registry_validation.h).
#ifndef DRAVO_LOCALE_FORMAT_REGISTRY_H_
#define DRAVO_LOCALE_FORMAT_REGISTRY_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "common/json_reader.h"
#include "common/json_writer.h"
#include "locale/i18n_error.h"

namespace dravo::i18n {

// Enumerations; each value is read and written as its text (to_text).
enum class NumberNotation { kDecimal, kDecimalOrScientific };  // "decimal", "decimal_or_scientific"
enum class PercentAffix { kRequired, kOmit };                  // "required", "omit"
enum class TemporalLength { kShort, kMedium, kLong };          // "short", "medium", "long"
enum class InputMode { kStrictText, kSegments };               // "strict_text", "segments"
enum class TimeZoneNameStyle { kNone, kShort, kLong };         // "none", "short", "long"
enum class RelativeTimeUnit { kDay };                          // "day"
enum class ListKind { kAnd, kOr };                             // "and", "or"
enum class ListLength { kWide, kShort, kNarrow };              // "wide", "short", "narrow"
enum class UnitWidth { kLong, kShort, kNarrow };               // "long", "short", "narrow"

std::string_view to_text(NumberNotation value);
std::string_view to_text(PercentAffix value);
std::string_view to_text(TemporalLength value);
std::string_view to_text(InputMode value);
std::string_view to_text(TimeZoneNameStyle value);
std::string_view to_text(RelativeTimeUnit value);
std::string_view to_text(ListKind value);
std::string_view to_text(ListLength value);
std::string_view to_text(UnitWidth value);

// How strict parsing reads text for a profile.
struct NumberInputProfile {
  NumberNotation notation = NumberNotation::kDecimal;
  bool operator==(const NumberInputProfile&) const = default;
};
struct PercentInputProfile {
  PercentAffix affix = PercentAffix::kRequired;
  bool operator==(const PercentInputProfile&) const = default;
};
struct DateInputProfile {
  InputMode mode = InputMode::kStrictText;
  // First year of the window for two-digit years; absent: they are refused.
  // Validation allows 1 through 9900.
  std::optional<int32_t> two_digit_year_start;
  bool operator==(const DateInputProfile&) const = default;
};
struct TimeInputProfile {
  InputMode mode = InputMode::kStrictText;
  bool operator==(const TimeInputProfile&) const = default;
};
struct DateTimeInputProfile {
  InputMode mode = InputMode::kStrictText;
  std::optional<int32_t> two_digit_year_start;
  bool operator==(const DateTimeInputProfile&) const = default;
};

// Profiles, one record type per kind. An absent temporal input means that
// the profile cannot be used for strict parsing.
struct NumberProfile {
  NumberInputProfile input;
  bool operator==(const NumberProfile&) const = default;
};
struct PercentProfile {
  PercentInputProfile input;
  bool operator==(const PercentProfile&) const = default;
};
struct EmptyProfile {  // currency
  bool operator==(const EmptyProfile&) const = default;
};
struct DateProfile {
  TemporalLength length = TemporalLength::kShort;
  std::optional<DateInputProfile> input;
  bool operator==(const DateProfile&) const = default;
};
struct TimeProfile {
  TemporalLength length = TemporalLength::kShort;
  std::optional<TimeInputProfile> input;
  bool operator==(const TimeProfile&) const = default;
};
struct DateTimeProfile {
  TemporalLength length = TemporalLength::kShort;
  TimeZoneNameStyle time_zone_name = TimeZoneNameStyle::kNone;
  std::optional<DateTimeInputProfile> input;
  bool operator==(const DateTimeProfile&) const = default;
};
struct RelativeTimeProfile {
  RelativeTimeUnit unit = RelativeTimeUnit::kDay;
  bool operator==(const RelativeTimeProfile&) const = default;
};
struct ListProfile {
  ListKind kind = ListKind::kAnd;
  ListLength length = ListLength::kWide;
  bool operator==(const ListProfile&) const = default;
};
struct UnitProfile {
  UnitWidth width = UnitWidth::kLong;
  bool operator==(const UnitProfile&) const = default;
};

// Profile name -> profile, in byte order of the names.
template <typename Profile>
using ProfileMap = std::map<std::string, Profile, std::less<>>;

struct FormatRegistrySpec {
  ProfileMap<NumberProfile> number;
  ProfileMap<PercentProfile> percent;
  ProfileMap<EmptyProfile> currency;
  ProfileMap<DateProfile> date;
  ProfileMap<TimeProfile> time;
  ProfileMap<DateTimeProfile> datetime;
  ProfileMap<RelativeTimeProfile> relative_time;
  ProfileMap<ListProfile> list;
  ProfileMap<UnitProfile> unit;
  bool operator==(const FormatRegistrySpec&) const = default;
};

// Reads one registry value at the reader's position (what follows it is the
// caller's to check). Fails with the reader's error, e.g. "unknown field
// `zone`, expected one of `length`, `time_zone_name`, `input` at line 1
// column 41"; nothing partial is returned.
json::Result<FormatRegistrySpec> deserialize_format_registry_spec(json::Reader& reader);

// Appends the canonical compact JSON of the registry. A failure of the
// writer (a name that is not valid UTF-8) is reported by its finish().
void serialize_format_registry_spec(const FormatRegistrySpec& registry, json::Writer& writer);

// The members "notation":"..." and "affix":"...", shared with the writers of
// parser data.
void write_number_notation_json(json::Writer& writer, NumberNotation notation);
void write_percent_affix_json(json::Writer& writer, PercentAffix affix);

// An independent deep copy.
FormatRegistrySpec clone_format_registry(const FormatRegistrySpec& registry);

// I18N_FORMAT_PROFILE_UNKNOWN for a name missing from the kind's map.
I18nError unknown_profile_error(std::string_view kind, std::string_view name);

// Finds a profile by exact name (bytes, case-sensitive) in one kind's map, or
// fails with I18N_FORMAT_PROFILE_UNKNOWN "unknown {kind} format profile
// {quoted name}". The pointer lives as long as the map.
template <typename Profile>
I18nResult<const Profile*> find_profile(const ProfileMap<Profile>& map, std::string_view kind,
                                        std::string_view name) {
  if (auto it = map.find(name); it != map.end()) return &it->second;
  return std::unexpected(unknown_profile_error(kind, name));
}

I18nResult<const NumberProfile*> find_number_profile(const ProfileMap<NumberProfile>& map,
                                                     std::string_view name);
I18nResult<const PercentProfile*> find_percent_profile(const ProfileMap<PercentProfile>& map,
                                                       std::string_view name);
I18nResult<const DateProfile*> find_date_profile(const ProfileMap<DateProfile>& map,
                                                 std::string_view name);
I18nResult<const TimeProfile*> find_time_profile(const ProfileMap<TimeProfile>& map,
                                                 std::string_view name);
I18nResult<const DateTimeProfile*> find_datetime_profile(const ProfileMap<DateTimeProfile>& map,
                                                         std::string_view name);

}  // namespace dravo::i18n

#endif  // DRAVO_LOCALE_FORMAT_REGISTRY_H_
