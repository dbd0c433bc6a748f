// Strict parsing of localized percent text.
//
// Reads what a user types as a percentage in the notation of a locale and
// answers with the ratio it denotes, as exact decimal text:
//
//   en  "12.5%" -> valid "0.125"     "-5%" -> valid "-0.05"    "100%" -> valid "1.00"
//   en  "5"     -> incomplete missing_percent_affix   "5% " -> invalid wrong_percent_affix
//
// Where the percent sign and the signs go is learned, not read from pattern
// data: build_percent_parser formats the probes -1234567.89 and 1234567.89
// with the locale's percent formatter (percent_format.h) and keeps the text
// around the locale's own rendering of 1234567.89 as three patterns, tried
// in order: negative, explicit plus, standard. The number between the
// affixes is checked by parse_localized_number (number_parse.h) with all of
// its tokens. The profile's affix mode decides whether the affixes are
// required or the whole text is a bare number read as a percentage ("omit").
//
// Tokens added to the number tokens: bidi_control (invalid; an embedding,
// override or isolate control, U+202A-U+202E or U+2066-U+2069, in required
// mode), missing_percent_affix (incomplete), wrong_percent_affix (invalid:
// no pattern matches but the text holds "%" or U+066A). Bidi marks (U+200E,
// U+200F, U+061C) are ignored in required mode.
#ifndef DRAVO_LOCALE_PERCENT_PARSE_H_
#define DRAVO_LOCALE_PERCENT_PARSE_H_

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "locale/format_registry.h"
#include "locale/i18n_error.h"
#include "locale/locale_id.h"
#include "locale/number_parse.h"

namespace dravo::i18n {

struct PercentPattern {
  bool negative = false;  // a match makes the number negative
  std::string prefix;     // bidi marks removed; may be empty
  std::string suffix;
  bool operator==(const PercentPattern&) const = default;
};

struct PercentParser {
  NumberParser numbers;
  std::array<PercentPattern, 3> patterns;  // negative, explicit plus, standard
};

// The parser of a locale; `profile` names the profile in errors:
// the number parser's errors, I18N_FORMAT_DATA (kind "percent parser"),
// I18N_FORMAT_NUMBER_VALUE, I18N_PERCENT_PARSE_DATA.
I18nResult<PercentParser> build_percent_parser(const LocaleId& locale, std::string_view profile);

// The parser of build_percent_parser, kept for the most recently used locales
// (it depends on the locale alone). Safe to call from several threads.
I18nResult<std::shared_ptr<const PercentParser>> shared_percent_parser(const LocaleId& locale,
                                                                       std::string_view profile);

// The text around the first occurrence of `number` in `text`, bidi marks
// removed; I18N_PERCENT_PARSE_DATA "percent profile {quoted} did not
// preserve its localized number" when it does not occur.
I18nResult<PercentPattern> learn_percent_affixes(std::string_view text, std::string_view number,
                                                 bool negative, std::string_view profile);

// A valid result divided by 100 (the point moves two places left, typed
// zeros kept: "12.5" -> "0.125", "0012" -> "00.12"), made negative first
// when `negative` is set; other results pass through.
NumberParseResult percent_to_ratio(NumberParseResult result, bool negative);

// The whole strict check of a percent text.
NumberParseResult parse_percent(const PercentParser& parser, PercentAffix affix,
                                std::string_view text);

// The strict-parse operation: profile lookup, locale, parser, parse, JSON
// ({"state":...,"value":...,"error":...}). Errors, in this order:
// I18N_FORMAT_PROFILE_UNKNOWN, I18N_FORMAT_LOCALE, the errors of
// build_percent_parser, I18N_PERCENT_PARSE_JSON.
I18nResult<std::string> parse_percent_json(const ProfileMap<PercentProfile>& profiles,
                                           std::string_view locale, std::string_view profile,
                                           std::string_view input);

}  // namespace dravo::i18n

#endif  // DRAVO_LOCALE_PERCENT_PARSE_H_
