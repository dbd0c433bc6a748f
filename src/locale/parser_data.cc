/*
 * Builds, for each profile, a record of a locale's resolved number or percent parsing symbols, and
 * writes those records as JSON. The two build functions construct each profile's parser and copy
 * its fields into a record through clone_number_parser_symbols. The map writers then walk the
 * ordered map and emit one object per profile name. Object keys are never sorted at run time: each
 * writer calls the keys in ascending order by hand, so the order of calls in these functions is
 * the output format.
 */
#include "locale/parser_data.h"

#include "common/json_utf8.h"

namespace dravo::i18n {
namespace {

// Each digit is UTF-8-encoded into its own fresh string through append_utf8, so a
// supplementary-plane digit becomes one four-byte string rather than two units.
void write_digits(json::Writer& writer, const std::array<char32_t, 10>& digits) {
  writer.key("digits");
  writer.begin_array();
  for (char32_t digit : digits) {
    std::string text;
    json::append_utf8(text, digit);
    writer.string(text);
  }
  writer.end_array();
}

// Keys negative, prefix, suffix are already in ascending byte order.
void write_pattern(json::Writer& writer, const PercentPattern& pattern) {
  writer.begin_object();
  writer.key("negative");
  writer.boolean(pattern.negative);
  writer.string_field("prefix", pattern.prefix);
  writer.string_field("suffix", pattern.suffix);
  writer.end_object();
}

// write_percent_affix_json is called without a key first, so it writes its own "affix" key.
// "numbers" needs an explicit key because write_number_symbols_json writes only the object.
void write_percent_record(json::Writer& writer, const PercentParserData& data) {
  writer.begin_object();
  write_percent_affix_json(writer, data.affix);
  writer.key("numbers");
  write_number_symbols_json(writer, data.numbers);
  writer.key("patterns");
  writer.begin_array();
  for (const PercentPattern& pattern : data.patterns) write_pattern(writer, pattern);
  writer.end_array();
  writer.end_object();
}

// std::map iterates names in ascending byte order, which gives the byte-ordered output; an empty
// map writes just "{}".
template <typename Record, typename WriteRecord>
void write_map(json::Writer& writer, const ParserDataMap<Record>& map, WriteRecord write_record) {
  writer.begin_object();
  for (const auto& [name, record] : map) {
    writer.key(name);
    write_record(writer, record);
  }
  writer.end_object();
}

}  // namespace

// The braces fill NumberParserData in declaration order. Reordering its fields would silently swap
// same-typed strings here. The notation comes from the argument, not from the parser.
NumberParserData clone_number_parser_symbols(const NumberParser& parser, NumberNotation notation) {
  return NumberParserData{parser.decimal,       parser.digits,       parser.grouping,
                          parser.minus_prefix,  parser.minus_suffix, notation,
                          parser.plus_prefix,   parser.plus_suffix,  parser.primary_group,
                          parser.secondary_group};
}

// Each profile name builds its own parser, and only its symbols plus the profile's input notation
// are kept. The first failing profile returns its error, and the records built so far are dropped.
I18nResult<ParserDataMap<NumberParserData>> build_number_parser_data(
    const ProfileMap<NumberProfile>& profiles, const LocaleId& locale) {
  ParserDataMap<NumberParserData> out;
  for (const auto& [name, profile] : profiles) {
    auto parser = build_number_parser(locale, name);
    if (!parser) return std::unexpected(std::move(parser.error()));
    out.emplace(name, clone_number_parser_symbols(*parser, profile.input.notation));
  }
  return out;
}

// Percent numbers are always cloned with kDecimal whatever the profile says. The patterns are
// moved out, since the local parser is discarded after each iteration.
I18nResult<ParserDataMap<PercentParserData>> build_percent_parser_data(
    const ProfileMap<PercentProfile>& profiles, const LocaleId& locale) {
  ParserDataMap<PercentParserData> out;
  for (const auto& [name, profile] : profiles) {
    auto parser = build_percent_parser(locale, name);
    if (!parser) return std::unexpected(std::move(parser.error()));
    out.emplace(name, PercentParserData{
                          profile.input.affix,
                          clone_number_parser_symbols(parser->numbers, NumberNotation::kDecimal),
                          std::move(parser->patterns)});
  }
  return out;
}

// The keys go out in ascending order; the browser artifact digests these exact bytes, so adding or
// moving a field changes every digest.
void write_number_symbols_json(json::Writer& writer, const NumberParserData& data) {
  writer.begin_object();
  writer.string_field("decimal", data.decimal);
  write_digits(writer, data.digits);
  writer.string_field("grouping", data.grouping);
  writer.string_field("minus_prefix", data.minus_prefix);
  writer.string_field("minus_suffix", data.minus_suffix);
  write_number_notation_json(writer, data.notation);
  writer.string_field("plus_prefix", data.plus_prefix);
  writer.string_field("plus_suffix", data.plus_suffix);
  writer.uint_field("primary_group", data.primary_group);
  writer.uint_field("secondary_group", data.secondary_group);
  writer.end_object();
}

void write_number_parser_map_json(json::Writer& writer,
                                  const ParserDataMap<NumberParserData>& map) {
  write_map(writer, map, write_number_symbols_json);
}

void write_percent_parser_map_json(json::Writer& writer,
                                   const ParserDataMap<PercentParserData>& map) {
  write_map(writer, map, write_percent_record);
}

}  // namespace dravo::i18n
