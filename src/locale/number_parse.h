// Strict parsing of localized number text.
//
// A NumberParser holds what the locale's number formatter writes (separators,
// sign affixes, digits, group sizes; number_symbols.h) and checks text typed
// by a user against it. The answer is a NumberParseResult: "valid" with the
// number as plain ASCII decimal text, or "incomplete" (a prefix of a valid
// number) or "invalid" with the token of the first problem found, e.g.
//
//   en  "1,234.5" -> valid "1234.5"      en  "1,23"      -> incomplete unfinished_group
//   en  "1,2345"  -> invalid wrong_primary_group
//   hi  "12,34,567" -> valid "1234567"   hi  "123,456"   -> invalid wrong_leading_group
//
// Grouping is optional in input, leading and trailing zeros are kept, and
// only the locale's own digits are accepted. With the notation
// decimal_or_scientific an ASCII "e"/"E" exponent is read too ("2.50e1" ->
// "25.0"). Problems with the text are results, never errors; errors are
// reserved for the profile, the locale and the data.
#ifndef DRAVO_LOCALE_NUMBER_PARSE_H_
#define DRAVO_LOCALE_NUMBER_PARSE_H_

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/json_error.h"
#include "locale/format_registry.h"
#include "locale/i18n_error.h"
#include "locale/locale_id.h"
#include "locale/parse_state.h"

namespace dravo::i18n {

struct NumberParser {
  std::array<char32_t, 10> digits;  // digit zero first
  std::string decimal;
  std::string grouping;
  std::string minus_prefix, minus_suffix;
  std::string plus_prefix, plus_suffix;
  std::string numbering_system;
  uint32_t primary_group = 0;    // 0: the locale does not group
  uint32_t secondary_group = 0;  // primary_group when the data gives none
};

struct NumberParseResult {
  ParseState state = ParseState::kInvalid;
  std::optional<std::string> value;  // only when valid
  std::string_view error;            // a static token; empty when valid
  bool operator==(const NumberParseResult&) const = default;
};

// The parser for a locale; `profile` names the profile in data errors
// (I18N_FORMAT_DATA with the kind "number parser", I18N_NUMBER_PARSE_DATA).
I18nResult<NumberParser> build_number_parser(const LocaleId& locale, std::string_view profile);

// The same parser, kept for the most recently used locales (it depends on
// the locale alone) and shared instead of copied. Safe to call from several
// threads.
I18nResult<std::shared_ptr<const NumberParser>> shared_number_parser(const LocaleId& locale,
                                                                     std::string_view profile);
I18nResult<std::shared_ptr<const NumberParser>> shared_number_parser(const FormatLocale& locale,
                                                                     std::string_view profile);

// The whole strict check of a number without exponent.
NumberParseResult parse_localized_number(const NumberParser& parser, std::string_view text);

// parse_localized_number, or with decimal_or_scientific the exponent rules.
NumberParseResult parse_number(const NumberParser& parser, NumberNotation notation,
                               std::string_view text);

// {"state":...,"value":...,"error":...} with null for the absent members.
json::Result<std::string> write_number_parse_result_json(const NumberParseResult& result);

// The strict-parse operation: profile lookup, locale, parser, parse, JSON.
// Errors: I18N_FORMAT_PROFILE_UNKNOWN, I18N_FORMAT_LOCALE, I18N_FORMAT_DATA,
// I18N_NUMBER_PARSE_DATA, I18N_NUMBER_PARSE_JSON.
I18nResult<std::string> parse_number_json(const ProfileMap<NumberProfile>& profiles,
                                          std::string_view locale, std::string_view profile,
                                          std::string_view input);

}  // namespace dravo::i18n

#endif  // DRAVO_LOCALE_NUMBER_PARSE_H_
