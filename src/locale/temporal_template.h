// What a locale's date or time formatter writes, as a pattern that typed
// text is matched against.
//
// The strict date, time and date-time parsers carry no grammar per locale.
// They write a fixed probe value with the profile's formatter, take the parts
// of the output (which bytes are the year, the month, the hour ...) and keep
// the fields in text order with the literal separators between them:
//
//   en medium date "Nov 23, 1987" -> fields month, day, year;
//                                    separators "", " ", ", ", ""
//
// Typed text must then repeat the separators byte for byte, with the fields
// in the locale's digits (or, for a month written as a name, one of the
// month names the formatter writes). Problems with typed text are
// ParseFailures (a state and a token), never errors; problems with the
// profile's formatter are I18nErrors.
#ifndef DRAVO_LOCALE_TEMPORAL_TEMPLATE_H_
#define DRAVO_LOCALE_TEMPORAL_TEMPLATE_H_

#include <array>
#include <cstdint>
#include <cstddef>
#include <expected>
#include <initializer_list>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/json_writer.h"
#include "locale/i18n_error.h"
#include "locale/parse_state.h"
#include "locale/temporal_formatter.h"

namespace dravo::i18n {

// The editable fields, in the order in which a field map lists them.
enum class TemporalField { kYear, kMonth, kDay, kHour, kMinute, kSecond, kDayPeriod };

// The formatter's part name: "year", "month", "day", "hour", "minute",
// "second", "dayPeriod".
std::string_view to_text(TemporalField field);

// The ten digits of the locale's numbering system, digit zero first.
using LocaleDigits = std::array<char32_t, 10>;

// The probe values that templates and names are learned from.
inline constexpr IsoDate kProbeDate{1987, 11, 23};
inline constexpr TimeOfDay kProbeTime{13, 47, 59, 0};
inline constexpr IsoDate kDayPeriodProbeDate{2026, 8, 10};
inline constexpr TimeOfDay kAmProbeTime{1, 5, 9, 0};
inline constexpr TimeOfDay kPmProbeTime{13, 5, 9, 0};

struct MonthNameEntry {
  std::string name;             // bidi marks removed
  std::vector<uint8_t> months;  // ordinals within the calendar year, first seen first
  bool operator==(const MonthNameEntry&) const = default;
};

struct DayPeriodEntry {
  std::string name;
  bool is_pm = false;  // learned from the afternoon probe
  bool operator==(const DayPeriodEntry&) const = default;
};

struct TemporalTemplate {
  std::vector<TemporalField> fields;  // text order, at least one
  // One more than fields: before the first field, between each two (never
  // empty there), after the last. Bidi marks removed.
  std::vector<std::string> separators;
  // Every month is written as its number in locale digits (true without a
  // month); inspect_temporal_parts sees the probe's month only, and
  // learn_month_field settles it.
  bool month_is_numeric = true;
  std::vector<MonthNameEntry> month_names;  // filled by the date parsers
  std::vector<DayPeriodEntry> day_periods;  // filled by the time parsers

  bool has(TemporalField field) const;
};

// Field -> value text: ASCII digits as typed (leading zeros kept), a month
// number for a month name, "am" or "pm" for the day period. A map of at most
// one entry per field, iterated in field order, that keeps its entries in
// place: reading a date takes no memory beyond the texts of its fields.
class TemporalFieldMap {
 public:
  using value_type = std::pair<TemporalField, std::string>;

  template <typename Map, typename Value>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = TemporalFieldMap::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = Value*;
    using reference = Value&;

    Iterator() = default;
    Iterator(Map* map, size_t slot) : map_(map), slot_(slot) { skip_absent(); }
    reference operator*() const { return map_->slots_[slot_]; }
    pointer operator->() const { return &map_->slots_[slot_]; }
    Iterator& operator++() {
      ++slot_;
      skip_absent();
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator& other) const { return slot_ == other.slot_; }

   private:
    void skip_absent() {
      while (slot_ < kSlots && !map_->present_[slot_]) ++slot_;
    }
    Map* map_ = nullptr;
    size_t slot_ = kSlots;
  };
  using iterator = Iterator<TemporalFieldMap, value_type>;
  using const_iterator = Iterator<const TemporalFieldMap, const value_type>;

  TemporalFieldMap() = default;
  TemporalFieldMap(std::initializer_list<value_type> entries) {
    for (const value_type& entry : entries) (*this)[entry.first] = entry.second;
  }

  std::string& operator[](TemporalField field) {
    const size_t slot = slot_of(field);
    if (!present_[slot]) {
      present_[slot] = true;
      slots_[slot].first = field;
      slots_[slot].second.clear();
    }
    return slots_[slot].second;
  }
  iterator find(TemporalField field) {
    const size_t slot = slot_of(field);
    return present_[slot] ? iterator(this, slot) : end();
  }
  const_iterator find(TemporalField field) const {
    const size_t slot = slot_of(field);
    return present_[slot] ? const_iterator(this, slot) : end();
  }
  // The value of a field that is present (std::out_of_range otherwise, as
  // std::map::at).
  const std::string& at(TemporalField field) const {
    const size_t slot = slot_of(field);
    if (!present_[slot]) throw std::out_of_range("TemporalFieldMap::at");
    return slots_[slot].second;
  }
  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(this, kSlots); }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, kSlots); }
  void clear() { present_.fill(false); }
  bool operator==(const TemporalFieldMap& other) const {
    for (size_t slot = 0; slot < kSlots; ++slot) {
      if (present_[slot] != other.present_[slot]) return false;
      if (present_[slot] && slots_[slot].second != other.slots_[slot].second) return false;
    }
    return true;
  }

 private:
  static constexpr size_t kSlots = static_cast<size_t>(TemporalField::kDayPeriod) + 1;
  static size_t slot_of(TemporalField field) { return static_cast<size_t>(field) % kSlots; }

  std::array<value_type, kSlots> slots_{};
  std::array<bool, kSlots> present_{};
};

// A problem with the user's text: a state other than valid and its token.
struct ParseFailure {
  ParseState state = ParseState::kInvalid;
  std::string_view token;  // static text
  bool operator==(const ParseFailure&) const = default;
};

template <typename T>
using TemporalParse = std::expected<T, ParseFailure>;

// A value read from the front of a text and the text after it.
struct ScannedField {
  std::string value;
  std::string_view rest;
};

// The output of a formatter with its parts, or the formatter's failure.
using FormattedProbe = std::expected<FormattedParts, std::string>;

// A copy without U+200E, U+200F and U+061C.
std::string strip_bidi_marks(std::string_view text);

// "bidi_control" (invalid) for U+202A-U+202E or U+2066-U+2069, else the text
// without bidi marks.
TemporalParse<std::string> reject_bidi_controls(std::string_view text);

// Learns the template from a probe written with parts. Errors
// (I18N_TEMPORAL_INPUT_DATA, I18N_TEMPORAL_INPUT_UNSUPPORTED) name the
// profile: a failed writer, a part other than era and the seven fields,
// no field, overlapping or empty parts, no separator between two fields.
I18nResult<TemporalTemplate> inspect_temporal_parts(const FormattedProbe& probe,
                                                    const LocaleDigits& digits,
                                                    std::string_view profile);

// I18N_TEMPORAL_INPUT_UNSUPPORTED "temporal profile {} did not resolve the
// required fields" unless every required field is among `fields`.
I18nResult<void> require_temporal_fields(std::span<const TemporalField> fields,
                                         std::span<const TemporalField> required,
                                         std::string_view profile);

// The text (bidi marks removed) of the first part with this category and
// field, or nothing; I18N_TEMPORAL_INPUT_DATA when the writer failed.
I18nResult<std::optional<std::string>> collect_temporal_parts(const FormattedProbe& formatted,
                                                              std::string_view category,
                                                              std::string_view field);

// The month names the formatter writes: the days of the ISO year 2024
// written at `time` (one per month of the formatter's calendar), each month
// part recorded under the month's ordinal in that calendar. Entries in byte
// order of the names.
I18nResult<std::vector<MonthNameEntry>> learn_month_names(TemporalFormatter& formatter,
                                                          const TimeOfDay& time);

// Settles how the template's month is read. It is numeric only when the
// formatter writes every month of the year as that month's number in locale
// digits; otherwise it is read by the names the formatter writes for each
// month (learn_month_names at `time`). The probe's month alone cannot tell:
// the abbreviated months of Dzongkha are Tibetan numerals from January to
// November and "12", in ASCII digits, for December. A template without a
// month is left as it is.
I18nResult<void> learn_month_field(TemporalTemplate& pattern, TemporalFormatter& formatter,
                                   const TimeOfDay& time, const LocaleDigits& digits);

// The day-period names the formatter writes for kAmProbeTime and
// kPmProbeTime on `date`: the morning name first; the afternoon name only
// when it differs.
I18nResult<std::vector<DayPeriodEntry>> learn_day_period_names(TemporalFormatter& formatter,
                                                               const IsoDate& date);

// Matches the whole text against the template: separators byte for byte,
// numeric fields in locale digits (year up to 5, others up to 2), months and
// day periods by their learned names.
TemporalParse<TemporalFieldMap> parse_temporal_text(const TemporalTemplate& pattern,
                                                    std::string_view text,
                                                    const LocaleDigits& digits);

// 1 to max_digits locale digits (max_digits 2 through 5) from the front.
TemporalParse<ScannedField> scan_numeric_date_field(std::string_view text,
                                                    const LocaleDigits& digits, size_t max_digits);

// The longest learned name that starts the text (ties: list order).
TemporalParse<ScannedField> match_month_name(std::span<const MonthNameEntry> names,
                                             std::string_view text);
TemporalParse<ScannedField> match_day_period(std::span<const DayPeriodEntry> periods,
                                             std::string_view text);

// Entries of the result objects: "state":"valid", "year":-12,
// "month":11, "error":"token" or "error":null (empty token).
void write_parse_state_json(json::Writer& writer, ParseState state);
void write_json_year_entry(json::Writer& writer, int32_t year);
void write_json_small_int_entry(json::Writer& writer, std::string_view key, uint8_t value);
void write_json_error_entry(json::Writer& writer, std::string_view token);

}  // namespace dravo::i18n

#endif  // DRAVO_LOCALE_TEMPORAL_TEMPLATE_H_
