/*
 * Learns a template for typed dates and times from a formatter's labelled output, then parses user
 * text against it. inspect_temporal_parts turns a probe's parts into an ordered list of fields
 * with one separator before, between and after them. learn_month_field and learn_day_period_names
 * add the month and AM/PM names by formatting sample dates and times. parse_temporal_text strips
 * or rejects bidi characters, matches separators and fields in template order, and fails with an
 * incomplete, invalid or ambiguous token. The remaining functions write parse states, years, small
 * integers and error tokens as JSON members.
 */
#include "locale/temporal_template.h"

#include <algorithm>

#include "common/json_utf8.h"
#include "common/quote_text.h"

namespace dravo::i18n {
namespace {

// Incomplete means the text stops partway through something that could still match; invalid means
// it cannot match however it continues.
constexpr ParseFailure incomplete(std::string_view token) {
  return {ParseState::kIncomplete, token};
}
constexpr ParseFailure invalid(std::string_view token) { return {ParseState::kInvalid, token}; }

I18nError unsupported(std::string_view profile, std::string_view what) {
  return i18n_error("I18N_TEMPORAL_INPUT_UNSUPPORTED",
                    "temporal profile " + quote_text(profile) + " " + std::string(what));
}

I18nError inspect_failed() {
  return i18n_error("I18N_TEMPORAL_INPUT_DATA", "could not inspect temporal parts");
}

// Maps a part's field name to its enum through to_text. Names with no matching enumerator, such as
// an unknown label, return nothing.
std::optional<TemporalField> field_named(std::string_view name) {
  for (const TemporalField field :
       {TemporalField::kYear, TemporalField::kMonth, TemporalField::kDay, TemporalField::kHour,
        TemporalField::kMinute, TemporalField::kSecond, TemporalField::kDayPeriod}) {
    if (to_text(field) == name) return field;
  }
  return std::nullopt;
}

// The value of the locale digit that starts the text, or nothing.
struct Digit {
  char value;  // '0'..'9'
  size_t length;
};
// Decodes one UTF-8 code point; a decoded length of 0 is treated as no digit. The digit's position
// in `digits` becomes its ASCII value, so the fourth entry yields '3'.
std::optional<Digit> leading_digit(std::string_view text, const LocaleDigits& digits) {
  if (text.empty()) return std::nullopt;
  const json::DecodedChar c = json::decode_utf8(text, 0);
  if (c.length == 0) return std::nullopt;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (digits[i] == c.code_point) return Digit{static_cast<char>('0' + i), c.length};
  }
  return std::nullopt;
}

// An empty text counts as all digits.
bool all_locale_digits(std::string_view text, const LocaleDigits& digits) {
  while (!text.empty()) {
    const auto digit = leading_digit(text, digits);
    if (!digit) return false;
    text.remove_prefix(digit->length);
  }
  return true;
}

// The value of a text of one to four locale digits, or nothing.
std::optional<unsigned> locale_digits_value(std::string_view text, const LocaleDigits& digits) {
  if (text.empty()) return std::nullopt;
  unsigned value = 0;
  for (int count = 0; !text.empty(); ++count) {
    const auto digit = leading_digit(text, digits);
    // The count check fires only when a fifth digit is present, so "1234" gives 1234 and "12345"
    // gives nothing. Leading zeros pass, so "05" gives 5.
    if (!digit || count == 4) return std::nullopt;
    value = value * 10 + static_cast<unsigned>(digit->value - '0');
    text.remove_prefix(digit->length);
  }
  return value;
}

// Consumes the separator, or says why the text does not continue with it.
TemporalParse<std::string_view> match_separator(std::string_view text, std::string_view separator) {
  // An empty separator always matches. A text that is a strict prefix of the separator is
  // incomplete: with separator ". " and text ".", the user has not finished typing it.
  if (text.starts_with(separator)) return text.substr(separator.size());
  if (text.size() < separator.size() && separator.starts_with(text)) {
    return std::unexpected(incomplete("unfinished_date_separator"));
  }
  return std::unexpected(invalid("wrong_date_separator"));
}

// The index of the longest name that starts the text; list order breaks ties.
template <typename Entry>
std::optional<size_t> longest_name(std::span<const Entry> entries, std::string_view text) {
  // The strict > keeps the earlier entry when two names of equal length both match.
  std::optional<size_t> best;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!text.starts_with(entries[i].name)) continue;
    if (!best || entries[i].name.size() > entries[*best].name.size()) best = i;
  }
  return best;
}

}  // namespace

std::string_view to_text(TemporalField field) {
  switch (field) {
    case TemporalField::kYear:
      return "year";
    case TemporalField::kMonth:
      return "month";
    case TemporalField::kDay:
      return "day";
    case TemporalField::kHour:
      return "hour";
    case TemporalField::kMinute:
      return "minute";
    case TemporalField::kSecond:
      return "second";
    case TemporalField::kDayPeriod:
      return "dayPeriod";
  }
  // Reached only for a value outside the listed enumerators.
  return "year";
}

bool TemporalTemplate::has(TemporalField field) const {
  return std::find(fields.begin(), fields.end(), field) != fields.end();
}

std::string strip_bidi_marks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // The marks begin with the bytes E2 (U+200E, U+200F) and D8 (U+061C); the
  // text between them is copied in runs.
  size_t copied = 0;
  for (size_t i = text.find_first_of("\xe2\xd8"); i != std::string_view::npos;
       i = text.find_first_of("\xe2\xd8", i)) {
    const std::string_view rest = text.substr(i);
    size_t mark = 0;
    if (rest.starts_with("\u200e") || rest.starts_with("\u200f")) {
      mark = 3;
    } else if (rest.starts_with("\u061c")) {
      mark = 2;
    }
    if (mark == 0) {
      ++i;
      continue;
    }
    out.append(text.substr(copied, i - copied));
    i += mark;
    copied = i;
  }
  out.append(text.substr(copied));
  return out;
}

TemporalParse<std::string> reject_bidi_controls(std::string_view text) {
  // U+202A-U+202E are E2 80 AA-AE; U+2066-U+2069 are E2 81 A6-A9.
  for (size_t i = 0; i + 2 < text.size(); ++i) {
    if (text[i] != '\xe2') continue;
    const auto second = static_cast<unsigned char>(text[i + 1]);
    const auto third = static_cast<unsigned char>(text[i + 2]);
    if ((second == 0x80 && third >= 0xaa && third <= 0xae) ||
        (second == 0x81 && third >= 0xa6 && third <= 0xa9)) {
      return std::unexpected(invalid("bidi_control"));
    }
  }
  return strip_bidi_marks(text);
}

I18nResult<TemporalTemplate> inspect_temporal_parts(const FormattedProbe& probe,
                                                    const LocaleDigits& digits,
                                                    std::string_view profile) {
  // Parts outside the datetime category, and era parts, are dropped. Any other field name the enum
  // lacks makes the profile unsupported.
  if (!probe) return std::unexpected(inspect_failed());
  struct Kept {
    TemporalField field;
    size_t start;
    size_t end;
  };
  std::vector<Kept> kept;
  for (const TemporalPart& part : probe->parts) {
    if (part.category != "datetime" || part.field == "era") continue;
    const auto field = field_named(part.field);
    if (!field) {
      return std::unexpected(
          unsupported(profile, "needs the unsupported field " + quote_text(part.field)));
    }
    kept.push_back({*field, part.start, part.end});
  }
  if (kept.empty()) return std::unexpected(unsupported(profile, "resolved no editable fields"));
  // Equal starts would overlap, which the walk below refuses.
  std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  });
  const std::string_view text = probe->text;
  TemporalTemplate out;
  size_t cursor = 0;
  for (const Kept& part : kept) {
    // A start before the cursor means the part overlaps the previous one. Empty or out-of-range
    // spans are refused too.
    if (part.start < cursor || part.end <= part.start || part.end > text.size()) {
      return std::unexpected(i18n_error(
          "I18N_TEMPORAL_INPUT_DATA",
          "temporal profile " + quote_text(profile) + " returned overlapping or invalid parts"));
    }
    // Separators end up one more than fields. For "2024-05-09" with year 0-4, month 5-7 and day
    // 8-10, the separators are "", "-", "-" and "", and the fields are year, month and day.
    out.separators.push_back(strip_bidi_marks(text.substr(cursor, part.start - cursor)));
    if (part.field == TemporalField::kMonth) {
      out.month_is_numeric =
          all_locale_digits(text.substr(part.start, part.end - part.start), digits);
    }
    out.fields.push_back(part.field);
    cursor = part.end;
  }
  out.separators.push_back(strip_bidi_marks(text.substr(cursor)));
  // Only inner separators must be non-empty; the leading and trailing ones may be. Numeric fields
  // are scanned greedily, so without a separator one field would take the next field's digits.
  for (size_t i = 1; i + 1 < out.separators.size(); ++i) {
    if (out.separators[i].empty()) {
      return std::unexpected(unsupported(profile, "has no visible separator between fields"));
    }
  }
  return out;
}

I18nResult<void> require_temporal_fields(std::span<const TemporalField> fields,
                                         std::span<const TemporalField> required,
                                         std::string_view profile) {
  for (const TemporalField field : required) {
    // Fails at the first required field that is absent. Order and duplicates in `fields` do not
    // matter.
    if (std::find(fields.begin(), fields.end(), field) == fields.end()) {
      return std::unexpected(unsupported(profile, "did not resolve the required fields"));
    }
  }
  return {};
}

I18nResult<std::optional<std::string>> collect_temporal_parts(const FormattedProbe& formatted,
                                                              std::string_view category,
                                                              std::string_view field) {
  // Returns the first part with that category and field, with bidi marks stripped. An empty
  // optional means the formatter produced no such part, which is not an error.
  if (!formatted) return std::unexpected(inspect_failed());
  for (const TemporalPart& part : formatted->parts) {
    if (part.category != category || part.field != field) continue;
    if (part.end < part.start || part.end > formatted->text.size()) {
      return std::unexpected(inspect_failed());
    }
    return strip_bidi_marks(
        std::string_view(formatted->text).substr(part.start, part.end - part.start));
  }
  return std::optional<std::string>();
}

I18nResult<std::vector<MonthNameEntry>> learn_month_names(TemporalFormatter& formatter,
                                                          const TimeOfDay& time) {
  // The map keys names, so the result comes out sorted by name, and a name shared by several
  // calendar months collects all their ordinals.
  std::map<std::string, std::vector<uint8_t>> names;
  // A month's name does not change from one day of the month to the next in
  // the calendars that typed dates allow (no leap months), so a date is
  // written only where the calendar's month changes: the same names as
  // writing all 366 days, at a twentieth of the cost.
  std::optional<uint8_t> previous;
  for (uint8_t month = 1; month <= 12; ++month) {
    // 2024 is a leap year, so every ISO day, February 29 included, is visited. previous starts
    // empty, so the first date is always formatted.
    for (uint8_t day = 1; day <= iso_days_in_month(2024, month); ++day) {
      const IsoDate date{2024, month, day};
      const uint8_t ordinal = formatter.calendar_month(date);
      if (ordinal == previous) continue;
      previous = ordinal;
      auto text = collect_temporal_parts(formatter.format(date, time), "datetime", "month");
      if (!text) return std::unexpected(std::move(text.error()));
      if (!*text) continue;
      std::vector<uint8_t>& months = names[std::move(**text)];
      if (std::find(months.begin(), months.end(), ordinal) == months.end()) {
        months.push_back(ordinal);
      }
    }
  }
  std::vector<MonthNameEntry> out;
  out.reserve(names.size());
  for (auto& [name, months] : names) out.push_back({name, std::move(months)});
  return out;
}

I18nResult<void> learn_month_field(TemporalTemplate& pattern, TemporalFormatter& formatter,
                                   const TimeOfDay& time, const LocaleDigits& digits) {
  if (!pattern.has(TemporalField::kMonth)) return {};
  auto names = learn_month_names(formatter, time);
  if (!names) return std::unexpected(std::move(names.error()));
  // The month counts as numeric only when every name maps to one ordinal and reads as that number
  // in locale digits, e.g. "5" for month 5. Otherwise the names are kept for matching, and
  // month_is_numeric is cleared.
  const bool numeric = std::all_of(names->begin(), names->end(), [&](const MonthNameEntry& entry) {
    return entry.months.size() == 1 && locale_digits_value(entry.name, digits) == entry.months[0];
  });
  if (numeric) return {};
  pattern.month_is_numeric = false;
  pattern.month_names = std::move(*names);
  return {};
}

I18nResult<std::vector<DayPeriodEntry>> learn_day_period_names(TemporalFormatter& formatter,
                                                               const IsoDate& date) {
  std::vector<DayPeriodEntry> out;
  // The AM probe runs first. The PM name is dropped when it equals the AM name, so one text never
  // maps to both periods. If the AM probe found no part, the PM name is still added.
  for (const TimeOfDay& time : {kAmProbeTime, kPmProbeTime}) {
    auto text = collect_temporal_parts(formatter.format(date, time), "datetime", "dayPeriod");
    if (!text) return std::unexpected(std::move(text.error()));
    if (!*text) continue;
    const bool is_pm = time == kPmProbeTime;
    if (is_pm && !out.empty() && out.front().name == **text) continue;
    out.push_back({std::move(**text), is_pm});
  }
  return out;
}

TemporalParse<TemporalFieldMap> parse_temporal_text(const TemporalTemplate& pattern,
                                                    std::string_view text,
                                                    const LocaleDigits& digits) {
  // Most texts carry no bidi mark: they are read in place.
  std::optional<std::string> cleaned;
  // Only texts containing an E2 or D8 byte are checked and copied; all others are read in place.
  if (text.find_first_of("\xe2\xd8") != std::string_view::npos) {
    auto stripped = reject_bidi_controls(text);
    if (!stripped) return std::unexpected(stripped.error());
    cleaned = std::move(*stripped);
  }
  std::string_view rest = cleaned ? std::string_view(*cleaned) : text;
  auto after = match_separator(rest, pattern.separators.front());
  if (!after) return std::unexpected(after.error());
  rest = *after;
  TemporalFieldMap fields;
  for (size_t i = 0; i < pattern.fields.size(); ++i) {
    const TemporalField field = pattern.fields[i];
    TemporalParse<ScannedField> scanned;
    if (field == TemporalField::kYear) {
      // Years take up to five digits and every other numeric field up to two. Parsing "5/9/2024"
      // against month, day and year with "/" between them gives "5", "9" and "2024". Parsing
      // "5/9/" gives an incomplete missing_date_field.
      scanned = scan_numeric_date_field(rest, digits, 5);
    } else if (field == TemporalField::kMonth && !pattern.month_is_numeric) {
      scanned = match_month_name(pattern.month_names, rest);
    } else if (field == TemporalField::kDayPeriod) {
      scanned = match_day_period(pattern.day_periods, rest);
    } else {
      scanned = scan_numeric_date_field(rest, digits, 2);
    }
    if (!scanned) return std::unexpected(scanned.error());
    // Values are kept as ASCII digit strings or names such as "pm", whatever the locale's digits
    // were.
    fields[field] = std::move(scanned->value);
    after = match_separator(scanned->rest, pattern.separators[i + 1]);
    if (!after) return std::unexpected(after.error());
    rest = *after;
  }
  // Anything left after the last separator makes the text invalid, even if every field matched.
  if (!rest.empty()) return std::unexpected(invalid("trailing_temporal_input"));
  return fields;
}

TemporalParse<ScannedField> scan_numeric_date_field(std::string_view text,
                                                    const LocaleDigits& digits, size_t max_digits) {
  if (text.empty()) return std::unexpected(incomplete("missing_date_field"));
  ScannedField out;
  while (auto digit = leading_digit(text, digits)) {
    // The error fires when one more digit follows a full field. With a maximum of 2, "123" is too
    // long, while "12/" scans "12".
    if (out.value.size() == max_digits) return std::unexpected(invalid("date_field_too_long"));
    out.value.push_back(digit->value);
    text.remove_prefix(digit->length);
  }
  // The text is non-empty here, so a first character that is not a locale digit, such as an ASCII
  // digit in a locale with other digits, is invalid rather than incomplete.
  if (out.value.empty()) return std::unexpected(invalid("foreign_or_invalid_digit"));
  out.rest = text;
  return out;
}

TemporalParse<ScannedField> match_month_name(std::span<const MonthNameEntry> names,
                                             std::string_view text) {
  const auto best = longest_name(names, text);
  if (!best) {
    return std::unexpected(text.empty() ? incomplete("missing_month_name")
                                        : invalid("unknown_month_name"));
  }
  const MonthNameEntry& entry = names[*best];
  // A name shared by several months, as collected by learn_month_names, cannot choose one month.
  if (entry.months.size() != 1) {
    return std::unexpected(ParseFailure{ParseState::kAmbiguous, "ambiguous_month_name"});
  }
  // The field value is the month ordinal written in decimal, so it reads the same as a numeric
  // month.
  return ScannedField{std::to_string(entry.months.front()), text.substr(entry.name.size())};
}

TemporalParse<ScannedField> match_day_period(std::span<const DayPeriodEntry> periods,
                                             std::string_view text) {
  const auto best = longest_name(periods, text);
  if (!best) {
    return std::unexpected(text.empty() ? incomplete("missing_day_period")
                                        : invalid("unknown_day_period"));
  }
  const DayPeriodEntry& entry = periods[*best];
  return ScannedField{entry.is_pm ? "pm" : "am", text.substr(entry.name.size())};
}

void write_parse_state_json(json::Writer& writer, ParseState state) {
  writer.string_field("state", to_text(state));
}

void write_json_year_entry(json::Writer& writer, int32_t year) {
  writer.key("year");
  writer.int64(year);
}

void write_json_small_int_entry(json::Writer& writer, std::string_view key, uint8_t value) {
  writer.uint_field(key, value);
}

void write_json_error_entry(json::Writer& writer, std::string_view token) {
  writer.key("error");
  // An empty token writes JSON null instead of an empty string.
  if (token.empty()) {
    writer.null();
  } else {
    writer.string(token);
  }
}

}  // namespace dravo::i18n
