/*
 * Reads and writes the format registry as JSON: nine kinds, each a map from profile name to a
 * profile record. Reading goes through json::read_record with a record spec that lists the allowed
 * keys with their presence rule and rejects unknown keys. Each record's callback picks the member
 * to read from the index of the key in that spec's field array. Enum values are read by their
 * position in a text table, and to_text maps back through the same table. The writers emit the
 * same key names, with null for each absent optional, so a written registry reads back to the same
 * values.
 */
#include "locale/format_registry.h"

#include <span>

#include "common/json_record.h"
#include "common/quote_text.h"

namespace dravo::i18n {
namespace {

using json::FieldSpec;
using json::Presence;
using json::Reader;
using json::RecordSpec;
using json::Status;
using json::UnknownKeys;
using json::Writer;

// ---- enumerations -----------------------------------------------------------

constexpr std::string_view kNotations[] = {"decimal", "decimal_or_scientific"};
// Each table's order is the numeric order of its enum: read_enum casts the matched index, and
// to_text indexes the table by the enum value.
constexpr std::string_view kAffixes[] = {"required", "omit"};
constexpr std::string_view kLengths[] = {"short", "medium", "long"};
constexpr std::string_view kModes[] = {"strict_text", "segments"};
constexpr std::string_view kZoneStyles[] = {"none", "short", "long"};
constexpr std::string_view kRelativeUnits[] = {"day"};
constexpr std::string_view kListKinds[] = {"and", "or"};
constexpr std::string_view kListLengths[] = {"wide", "short", "narrow"};
constexpr std::string_view kUnitWidths[] = {"long", "short", "narrow"};

// json::read_unit_variant yields the index of the matching text. For example, "medium" is index 1
// in kLengths and so becomes TemporalLength value 1. A text not in the table returns the reader's
// error, and out is left as it was.
template <typename Enum, size_t N>
Status read_enum(Reader& reader, const std::string_view (&texts)[N], Enum& out) {
  auto index = json::read_unit_variant(reader, texts);
  if (!index) return std::unexpected(std::move(index.error()));
  out = static_cast<Enum>(*index);
  return {};
}

// ---- record shapes ----------------------------------------------------------

constexpr FieldSpec kRegistryFields[] = {
    {"number", Presence::kDefault},   {"percent", Presence::kDefault},
    {"currency", Presence::kDefault}, {"date", Presence::kDefault},
    {"time", Presence::kDefault},     {"datetime", Presence::kDefault},
    {"relative_time", Presence::kDefault}, {"list", Presence::kDefault},
    {"unit", Presence::kDefault}};
// In every field array, a key's position is the index the read callback receives. For
// kTemporalFields, "length" is 0 and "input" is 1.
constexpr FieldSpec kNumberFields[] = {{"input", Presence::kDefault}};
constexpr FieldSpec kNumberInputFields[] = {{"notation", Presence::kDefault}};
constexpr FieldSpec kPercentFields[] = {{"input", Presence::kRequired}};
constexpr FieldSpec kPercentInputFields[] = {{"affix", Presence::kRequired}};
constexpr FieldSpec kTemporalFields[] = {{"length", Presence::kRequired},
                                         {"input", Presence::kDefault}};
constexpr FieldSpec kDateTimeFields[] = {{"length", Presence::kRequired},
                                         {"time_zone_name", Presence::kRequired},
                                         {"input", Presence::kDefault}};
constexpr FieldSpec kWindowedInputFields[] = {{"mode", Presence::kRequired},
                                              {"two_digit_year_start", Presence::kDefault}};
constexpr FieldSpec kTimeInputFields[] = {{"mode", Presence::kRequired}};
constexpr FieldSpec kRelativeTimeFields[] = {{"unit", Presence::kRequired}};
constexpr FieldSpec kListFields[] = {{"kind", Presence::kRequired}, {"length", Presence::kRequired}};
constexpr FieldSpec kUnitFields[] = {{"width", Presence::kRequired}};

// The order of these fields is the order of the switch in deserialize_format_registry_spec: 0 for
// number up to 8 for unit.
constexpr RecordSpec kRegistrySpec{"struct FormatRegistrySpec", "", kRegistryFields, UnknownKeys::kReject};
constexpr RecordSpec kNumberSpec{"struct NumberProfile", "", kNumberFields, UnknownKeys::kReject};
constexpr RecordSpec kNumberInputSpec{"struct NumberInputProfile", "", kNumberInputFields,
                                      UnknownKeys::kReject};
constexpr RecordSpec kPercentSpec{"struct PercentProfile", "struct PercentProfile with 1 element",
                                  kPercentFields, UnknownKeys::kReject};
constexpr RecordSpec kPercentInputSpec{"struct PercentInputProfile",
                                       "struct PercentInputProfile with 1 element",
                                       kPercentInputFields, UnknownKeys::kReject};
// With no fields and unknown keys rejected, a currency profile can only be an empty object.
constexpr RecordSpec kEmptySpec{"struct EmptyProfile", "", {}, UnknownKeys::kReject};
constexpr RecordSpec kDateSpec{"struct DateProfile", "struct DateProfile with 2 elements",
                               kTemporalFields, UnknownKeys::kReject};
constexpr RecordSpec kDateInputSpec{"struct DateInputProfile",
                                    "struct DateInputProfile with 2 elements",
                                    kWindowedInputFields, UnknownKeys::kReject};
constexpr RecordSpec kTimeSpec{"struct TimeProfile", "struct TimeProfile with 2 elements",
                               kTemporalFields, UnknownKeys::kReject};
constexpr RecordSpec kTimeInputSpec{"struct TimeInputProfile",
                                    "struct TimeInputProfile with 1 element", kTimeInputFields,
                                    UnknownKeys::kReject};
constexpr RecordSpec kDateTimeSpec{"struct DateTimeProfile", "struct DateTimeProfile with 3 elements",
                                   kDateTimeFields, UnknownKeys::kReject};
constexpr RecordSpec kDateTimeInputSpec{"struct DateTimeInputProfile",
                                        "struct DateTimeInputProfile with 2 elements",
                                        kWindowedInputFields, UnknownKeys::kReject};
constexpr RecordSpec kRelativeTimeSpec{"struct RelativeTimeProfile",
                                       "struct RelativeTimeProfile with 1 element",
                                       kRelativeTimeFields, UnknownKeys::kReject};
constexpr RecordSpec kListSpec{"struct ListProfile", "struct ListProfile with 2 elements",
                               kListFields, UnknownKeys::kReject};
constexpr RecordSpec kUnitSpec{"struct UnitProfile", "struct UnitProfile with 1 element",
                               kUnitFields, UnknownKeys::kReject};

// ---- readers ----------------------------------------------------------------

// An optional value: null or absent reads as absent.
template <typename T, typename ReadValue>
Status read_optional(Reader& reader, std::optional<T>& out, ReadValue read_value) {
  // A JSON null resets out and consumes the null. Any other value is read into a fresh local and
  // moved into out only after read_value returns.
  if (reader.peek() == json::Next::kNull) {
    out.reset();
    return reader.read_null("option");
  }
  T value{};
  DRAVO_JSON_TRY(read_value(reader, value));
  out = std::move(value);
  return {};
}

// The window start is read as a 32-bit integer and copied out only when the read succeeds.
Status read_year_start(Reader& reader, int32_t& out) {
  auto value = reader.read_i32_integer();
  if (!value) return std::unexpected(std::move(value.error()));
  out = *value;
  return {};
}

Status read_number_input(Reader& reader, NumberInputProfile& out) {
  // kNumberInputSpec has one field, so the callback ignores the index and always reads the
  // notation.
  return json::read_record(reader, kNumberInputSpec, [&](size_t) {
    return read_enum(reader, kNotations, out.notation);
  });
}

Status read_number(Reader& reader, NumberProfile& out) {
  // NumberProfile's input is not an optional here: it is read straight into out.input, unlike the
  // date and time inputs.
  return json::read_record(reader, kNumberSpec, [&](size_t) { return read_number_input(reader, out.input); });
}

Status read_percent(Reader& reader, PercentProfile& out) {
  // Two nested records, each with one required field: the profile's "input" object and, inside it,
  // "affix".
  return json::read_record(reader, kPercentSpec, [&](size_t) {
    return json::read_record(reader, kPercentInputSpec, [&](size_t) {
      return read_enum(reader, kAffixes, out.input.affix);
    });
  });
}

Status read_currency(Reader& reader, EmptyProfile&) {
  return json::read_record(reader, kEmptySpec, [](size_t) -> Status { return {}; });
}

// Date and date-time inputs share their shape: mode and window.
template <typename Input>
Status read_windowed_input(Reader& reader, const RecordSpec& spec, Input& out) {
  // Index 0 is "mode". The only other field in kWindowedInputFields is "two_digit_year_start",
  // which may be null and so leaves the window unset.
  return json::read_record(reader, spec, [&](size_t field) {
    if (field == 0) return read_enum(reader, kModes, out.mode);
    return read_optional(reader, out.two_digit_year_start, read_year_start);
  });
}

// Field 0 is the length. The "input" member may be null, which leaves the profile with no input
// settings.
Status read_date(Reader& reader, DateProfile& out) {
  return json::read_record(reader, kDateSpec, [&](size_t field) {
    if (field == 0) return read_enum(reader, kLengths, out.length);
    return read_optional(reader, out.input, [](Reader& r, DateInputProfile& input) {
      return read_windowed_input(r, kDateInputSpec, input);
    });
  });
}

Status read_time(Reader& reader, TimeProfile& out) {
  return json::read_record(reader, kTimeSpec, [&](size_t field) {
    if (field == 0) return read_enum(reader, kLengths, out.length);
    return read_optional(reader, out.input, [](Reader& r, TimeInputProfile& input) {
      // The time input has only a mode, so the callback ignores its index.
      return json::read_record(r, kTimeInputSpec, [&](size_t) { return read_enum(r, kModes, input.mode); });
    });
  });
}

Status read_datetime(Reader& reader, DateTimeProfile& out) {
  return json::read_record(reader, kDateTimeSpec, [&](size_t field) {
    if (field == 0) return read_enum(reader, kLengths, out.length);
    // Date-time profiles have a third field: index 1 is the zone name style and index 2 the
    // optional input.
    if (field == 1) return read_enum(reader, kZoneStyles, out.time_zone_name);
    return read_optional(reader, out.input, [](Reader& r, DateTimeInputProfile& input) {
      return read_windowed_input(r, kDateTimeInputSpec, input);
    });
  });
}

Status read_relative_time(Reader& reader, RelativeTimeProfile& out) {
  return json::read_record(reader, kRelativeTimeSpec, [&](size_t) {
    return read_enum(reader, kRelativeUnits, out.unit);
  });
}

Status read_list(Reader& reader, ListProfile& out) {
  return json::read_record(reader, kListSpec, [&](size_t field) {
    // Index 0 is "kind" and index 1 is "length", as kListFields orders them.
    return field == 0 ? read_enum(reader, kListKinds, out.kind) : read_enum(reader, kListLengths, out.length);
  });
}

Status read_unit(Reader& reader, UnitProfile& out) {
  return json::read_record(reader, kUnitSpec, [&](size_t) { return read_enum(reader, kUnitWidths, out.width); });
}

// A kind's map: any string is a name here (validation judges names); a name
// given twice keeps its last value.
template <typename Profile>
Status read_profile_map(Reader& reader, ProfileMap<Profile>& map,
                        Status (*read_profile)(Reader&, Profile&)) {
  // Clearing first makes the map hold exactly the entries of this object, whatever it held before.
  map.clear();
  DRAVO_JSON_TRY(reader.begin_object("a map"));
  std::string name;
  while (true) {
    // next_key writes the key into name and answers false at the end of the object. Its error is
    // passed on as it is.
    auto more = reader.next_key(name);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) break;
    // Each entry starts from a default profile, so no member carries over from the entry before.
    Profile profile{};
    DRAVO_JSON_TRY(read_profile(reader, profile));
    map.insert_or_assign(name, std::move(profile));
  }
  return reader.end_object();
}

// ---- writers ----------------------------------------------------------------

// The "input" member of a date or date-time profile.
template <typename Input>
void write_windowed_input_field(Writer& writer, const std::optional<Input>& input) {
  writer.key("input");
  // An absent input is written as null, which read_optional reads back as absent, so the optional
  // survives a round trip.
  if (!input) {
    writer.null();
    return;
  }
  writer.begin_object();
  writer.string_field("mode", to_text(input->mode));
  writer.key("two_digit_year_start");
  // The window is written as an integer, or as null when unset, which reads back unset.
  if (input->two_digit_year_start) {
    writer.int64(*input->two_digit_year_start);
  } else {
    writer.null();
  }
  writer.end_object();
}

// The number input is always written as an object, matching read_number, which reads "input" into
// a plain member.
void write_profile(Writer& writer, const NumberProfile& profile) {
  writer.begin_object();
  writer.key("input");
  writer.begin_object();
  write_number_notation_json(writer, profile.input.notation);
  writer.end_object();
  writer.end_object();
}

void write_profile(Writer& writer, const PercentProfile& profile) {
  writer.begin_object();
  writer.key("input");
  writer.begin_object();
  write_percent_affix_json(writer, profile.input.affix);
  writer.end_object();
  writer.end_object();
}

void write_profile(Writer& writer, const EmptyProfile&) {
  writer.begin_object();
  writer.end_object();
}

void write_profile(Writer& writer, const DateProfile& profile) {
  writer.begin_object();
  writer.string_field("length", to_text(profile.length));
  write_windowed_input_field(writer, profile.input);
  writer.end_object();
}

// The time input is written inline with its mode alone, since TimeInputProfile has no window.
void write_profile(Writer& writer, const TimeProfile& profile) {
  writer.begin_object();
  writer.string_field("length", to_text(profile.length));
  writer.key("input");
  if (profile.input) {
    writer.begin_object();
    writer.string_field("mode", to_text(profile.input->mode));
    writer.end_object();
  } else {
    writer.null();
  }
  writer.end_object();
}

void write_profile(Writer& writer, const DateTimeProfile& profile) {
  writer.begin_object();
  writer.string_field("length", to_text(profile.length));
  writer.string_field("time_zone_name", to_text(profile.time_zone_name));
  write_windowed_input_field(writer, profile.input);
  writer.end_object();
}

void write_profile(Writer& writer, const RelativeTimeProfile& profile) {
  writer.begin_object();
  writer.string_field("unit", to_text(profile.unit));
  writer.end_object();
}

void write_profile(Writer& writer, const ListProfile& profile) {
  writer.begin_object();
  writer.string_field("kind", to_text(profile.kind));
  writer.string_field("length", to_text(profile.length));
  writer.end_object();
}

void write_profile(Writer& writer, const UnitProfile& profile) {
  writer.begin_object();
  writer.string_field("width", to_text(profile.width));
  writer.end_object();
}

// Writes the map as one object under the kind's key, with one member per profile name.
template <typename Profile>
void write_profile_map(Writer& writer, std::string_view kind, const ProfileMap<Profile>& map) {
  writer.key(kind);
  writer.begin_object();
  for (const auto& [name, profile] : map) {
    writer.key(name);
    write_profile(writer, profile);
  }
  writer.end_object();
}

}  // namespace

// Each to_text uses the table read_enum matched against, so the text written is the one that reads
// back as the same value.
std::string_view to_text(NumberNotation value) { return kNotations[static_cast<size_t>(value)]; }
std::string_view to_text(PercentAffix value) { return kAffixes[static_cast<size_t>(value)]; }
std::string_view to_text(TemporalLength value) { return kLengths[static_cast<size_t>(value)]; }
std::string_view to_text(InputMode value) { return kModes[static_cast<size_t>(value)]; }
std::string_view to_text(TimeZoneNameStyle value) { return kZoneStyles[static_cast<size_t>(value)]; }
std::string_view to_text(RelativeTimeUnit value) { return kRelativeUnits[static_cast<size_t>(value)]; }
std::string_view to_text(ListKind value) { return kListKinds[static_cast<size_t>(value)]; }
std::string_view to_text(ListLength value) { return kListLengths[static_cast<size_t>(value)]; }
std::string_view to_text(UnitWidth value) { return kUnitWidths[static_cast<size_t>(value)]; }

// The registry starts default-constructed and each kind's map is filled by read_profile_map as its
// key is met.
json::Result<FormatRegistrySpec> deserialize_format_registry_spec(Reader& reader) {
  FormatRegistrySpec registry;
  DRAVO_JSON_TRY(json::read_record(reader, kRegistrySpec, [&](size_t field) -> Status {
    switch (field) {
      case 0: return read_profile_map(reader, registry.number, read_number);
      case 1: return read_profile_map(reader, registry.percent, read_percent);
      case 2: return read_profile_map(reader, registry.currency, read_currency);
      case 3: return read_profile_map(reader, registry.date, read_date);
      case 4: return read_profile_map(reader, registry.time, read_time);
      case 5: return read_profile_map(reader, registry.datetime, read_datetime);
      case 6: return read_profile_map(reader, registry.relative_time, read_relative_time);
      case 7: return read_profile_map(reader, registry.list, read_list);
      // The default branch covers index 8, "unit", the last field of kRegistryFields.
      default: return read_profile_map(reader, registry.unit, read_unit);
    }
  }));
  return registry;
}

// All nine kinds are written, empty maps included, under the same keys kRegistryFields lists.
void serialize_format_registry_spec(const FormatRegistrySpec& registry, Writer& writer) {
  writer.begin_object();
  write_profile_map(writer, "number", registry.number);
  write_profile_map(writer, "percent", registry.percent);
  write_profile_map(writer, "currency", registry.currency);
  write_profile_map(writer, "date", registry.date);
  write_profile_map(writer, "time", registry.time);
  write_profile_map(writer, "datetime", registry.datetime);
  write_profile_map(writer, "relative_time", registry.relative_time);
  write_profile_map(writer, "list", registry.list);
  write_profile_map(writer, "unit", registry.unit);
  writer.end_object();
}

// Writes only the field. The caller must already have opened the enclosing object and must close
// it, as write_profile does.
void write_number_notation_json(Writer& writer, NumberNotation notation) {
  writer.string_field("notation", to_text(notation));
}

void write_percent_affix_json(Writer& writer, PercentAffix affix) {
  writer.string_field("affix", to_text(affix));
}

// A registry holds only values, so returning it by value gives an independent copy.
FormatRegistrySpec clone_format_registry(const FormatRegistrySpec& registry) { return registry; }

// The message names the kind and the quoted profile name, for example "unknown date format
// profile" followed by the quoted name.
I18nError unknown_profile_error(std::string_view kind, std::string_view name) {
  return i18n_error("I18N_FORMAT_PROFILE_UNKNOWN",
                    "unknown " + std::string(kind) + " format profile " + quote_text(name));
}

I18nResult<const NumberProfile*> find_number_profile(const ProfileMap<NumberProfile>& map,
                                                     std::string_view name) {
  // Each finder passes the kind's name along with the map, so a lookup failure can report which
  // kind lacked the name.
  return find_profile(map, "number", name);
}
I18nResult<const PercentProfile*> find_percent_profile(const ProfileMap<PercentProfile>& map,
                                                       std::string_view name) {
  return find_profile(map, "percent", name);
}
I18nResult<const DateProfile*> find_date_profile(const ProfileMap<DateProfile>& map,
                                                 std::string_view name) {
  return find_profile(map, "date", name);
}
I18nResult<const TimeProfile*> find_time_profile(const ProfileMap<TimeProfile>& map,
                                                 std::string_view name) {
  return find_profile(map, "time", name);
}
I18nResult<const DateTimeProfile*> find_datetime_profile(const ProfileMap<DateTimeProfile>& map,
                                                         std::string_view name) {
  return find_profile(map, "datetime", name);
}

}  // namespace dravo::i18n
