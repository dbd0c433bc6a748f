/*
 * Serves the parsing of typed dates and times. It reads a locale's digits from the shared number
 * parser and lends pooled temporal formatters, turning their failures into format-data errors. It
 * keeps one bounded cache of learned templates, keyed by locale and settings, and refuses
 * calendars whose input would need era or leap-month fields. It also writes a parse result as JSON
 * text with "state", "value" and "error" members.
 */
#include "locale/temporal_input.h"

#include <charconv>
#include <utility>

#include "common/bounded_cache.h"
#include "locale/format_data_error.h"
#include "locale/number_parse.h"

namespace dravo::i18n {

namespace {

// Serves both LocaleId and FormatLocale; the parser's error passes on unchanged, and only its
// digits are returned.
template <typename Locale>
I18nResult<LocaleDigits> digits_of(const Locale& locale, std::string_view profile) {
  auto parser = shared_number_parser(locale, profile);
  if (!parser) return std::unexpected(std::move(parser.error()));
  return (*parser)->digits;
}

}  // namespace

I18nResult<LocaleDigits> temporal_locale_digits(const LocaleId& locale, std::string_view profile) {
  return digits_of(locale, profile);
}

I18nResult<LocaleDigits> temporal_locale_digits(const FormatLocale& locale,
                                                std::string_view profile) {
  return digits_of(locale, profile);
}

// kind_word and profile only label the error text; the loan is moved out, so the caller holds the
// formatter until the loan ends.
I18nResult<TemporalFormatterLoan> build_parser_formatter(const FormatLocale& locale, TemporalKind kind,
                                                         TemporalLength length,
                                                         std::string_view kind_word,
                                                         std::string_view profile) {
  auto formatter = borrow_temporal_formatter(locale, kind, length);
  if (!formatter) {
    return std::unexpected(format_data_error(kind_word, profile, formatter.error()));
  }
  return std::move(*formatter);
}

BoundedCache<TemporalTemplate>& learned_templates() {
  // A function-local static, so one cache of capacity 128 is built on the first call and shared by
  // every later caller.
  static BoundedCache<TemporalTemplate> cache(128);
  return cache;
}

// Each setting becomes '|' plus the character '0' + value, so "en" with settings 0, 1, 2 gives
// "en|0|1|2"; the reserve of 6 covers those three pairs.
std::string learned_template_key(std::string_view locale, TemporalKind kind, TemporalLength length,
                                 InputMode mode) {
  std::string key;
  key.reserve(locale.size() + 6);
  key += locale;
  for (const int setting :
       {static_cast<int>(kind), static_cast<int>(length), static_cast<int>(mode)}) {
    key += '|';
    key += static_cast<char>('0' + setting);
  }
  return key;
}

// Only an exact match with a listed type passes. Listed refusals name the calendar by its display
// name ("islamic" and "islamic-rgsa" both read HijriSimulatedMecca), and any other type is refused
// under its own text.
I18nResult<void> check_input_calendar(const std::string& calendar_type, std::string_view profile) {
  static constexpr std::string_view kTypable[] = {
      "buddhist",  "coptic",        "ethiopic",     "ethiopic-amete-alem",
      "gregorian", "islamic-civil", "islamic-tbla", "islamic-umalqura",
      "indian",    "iso8601",       "persian"};
  static constexpr std::pair<std::string_view, std::string_view> kRefused[] = {
      {"chinese", "Chinese"},
      {"dangi", "Dangi"},
      {"hebrew", "Hebrew"},
      {"islamic", "HijriSimulatedMecca"},
      {"islamic-rgsa", "HijriSimulatedMecca"},
      {"japanese", "Japanese"},
      {"roc", "Roc"},
  };
  for (const std::string_view typable : kTypable) {
    if (calendar_type == typable) return {};
  }
  std::string name = calendar_type;
  for (const auto& [type, refused_name] : kRefused) {
    if (calendar_type == type) name = refused_name;
  }
  return std::unexpected(i18n_error("I18N_DATE_INPUT_CALENDAR",
                                    "date profile " + quote_text(profile) +
                                        " needs explicit era or leap-month fields for calendar " +
                                        name));
}

json::Result<std::string> write_temporal_result_json(
    const std::optional<ParseFailure>& failure, std::span<const TemporalResultMember> members) {
  // Written as the JSON writer writes it, without its general key and
  // number handling: the keys are plain names and the values integers. The
  // text goes into the thread's scratch text, which keeps its capacity, and
  // is copied out at its final size: parsing as the user types then
  // allocates once a call.
  thread_local std::string scratch;
  // A scratch text grown past 4096 bytes is dropped, so one large result does not keep its memory
  // for the thread.
  if (scratch.capacity() > 4096) scratch = std::string();
  scratch.clear();
  scratch += "{\"state\":";
  // valid stays true only while every string is accepted; the keys and integers are appended
  // without checks.
  bool valid = json::write_json_string(scratch, to_text(failure ? failure->state : ParseState::kValid));
  scratch += ",\"value\":";
  if (failure) {
    scratch += "null";
  } else {
    scratch += '{';
    for (size_t i = 0; i < members.size(); ++i) {
      if (i > 0) scratch += ',';
      scratch += '"';
      scratch += members[i].key;
      scratch += "\":";
      char digits[24];
      const auto written = std::to_chars(digits, digits + sizeof digits, members[i].value);
      scratch.append(digits, written.ptr);
    }
    scratch += '}';
  }
  scratch += ",\"error\":";
  // An empty token writes null, the same as a valid result.
  if (failure && !failure->token.empty()) {
    valid = json::write_json_string(scratch, failure->token) && valid;
  } else {
    scratch += "null";
  }
  scratch += '}';
  // When any string was refused, the same strings go through json::Writer so that its error is
  // what returns, and the scratch text is discarded.
  if (!valid) {
    // Static texts are valid UTF-8; the writer reports the failure as ever.
    json::Writer writer;
    writer.string(to_text(failure ? failure->state : ParseState::kValid));
    if (failure) writer.string(failure->token);
    return std::move(writer).finish();
  }
  return scratch;
}

// The JSON error's message becomes the text of an error under the caller's code.
I18nError temporal_parse_json_error(std::string_view code, const json::Error& error) {
  return i18n_error(code, error.message());
}

}  // namespace dravo::i18n
