// The number and percent parsing rules of one locale, as JSON for parsers
// that run in the browser.
//
// A browser parser applies the rules of number_parse.h and percent_parse.h
// itself; it needs them resolved for a locale: separators, sign affixes,
// digits, group sizes, notation, and the learned percent patterns. One
// record per profile; the browser parser artifact holds the map of every
// number profile and the map of every percent profile (names in byte
// order) and digests the same bytes, so every byte written here matters.
// Objects are written with their keys in ascending order:
//
//   en, default notation:
//   {"decimal":".","digits":["0","1",...,"9"],"grouping":",","minus_prefix":"-",
//    "minus_suffix":"","notation":"decimal","plus_prefix":"+","plus_suffix":"",
//    "primary_group":3,"secondary_group":3}
//
//   a percent record: {"affix":"required","numbers":{...},"patterns":[
//    {"negative":true,"prefix":"-","suffix":"%"},{"negative":false,...},...]}
//
// The writers only append; a text that is not valid UTF-8 is reported by the
// writer's finish().
#ifndef DRAVO_LOCALE_PARSER_DATA_H_
#define DRAVO_LOCALE_PARSER_DATA_H_

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "common/json_writer.h"
#include "locale/format_registry.h"
#include "locale/i18n_error.h"
#include "locale/locale_id.h"
#include "locale/number_parse.h"
#include "locale/percent_parse.h"

namespace dravo::i18n {

// A NumberParser without its numbering system, with a notation.
struct NumberParserData {
  std::string decimal;
  std::array<char32_t, 10> digits{};
  std::string grouping;
  std::string minus_prefix, minus_suffix;
  NumberNotation notation = NumberNotation::kDecimal;
  std::string plus_prefix, plus_suffix;
  uint32_t primary_group = 0;    // 0: no grouping
  uint32_t secondary_group = 0;  // already primary_group when the data gives none
  bool operator==(const NumberParserData&) const = default;
};

struct PercentParserData {
  PercentAffix affix = PercentAffix::kRequired;
  NumberParserData numbers;                // notation always "decimal"
  std::array<PercentPattern, 3> patterns;  // negative, explicit plus, standard
  bool operator==(const PercentParserData&) const = default;
};

// Profile name -> record, names in byte order.
template <typename Record>
using ParserDataMap = std::map<std::string, Record, std::less<>>;

NumberParserData clone_number_parser_symbols(const NumberParser& parser, NumberNotation notation);

// The record of every profile for the locale; the first parser that cannot
// be built fails the whole map with its error (number_parse.h,
// percent_parse.h).
I18nResult<ParserDataMap<NumberParserData>> build_number_parser_data(
    const ProfileMap<NumberProfile>& profiles, const LocaleId& locale);
I18nResult<ParserDataMap<PercentParserData>> build_percent_parser_data(
    const ProfileMap<PercentProfile>& profiles, const LocaleId& locale);

void write_number_symbols_json(json::Writer& writer, const NumberParserData& data);
void write_number_parser_map_json(json::Writer& writer,
                                  const ParserDataMap<NumberParserData>& map);
void write_percent_parser_map_json(json::Writer& writer,
                                   const ParserDataMap<PercentParserData>& map);

}  // namespace dravo::i18n

#endif  // DRAVO_LOCALE_PARSER_DATA_H_
