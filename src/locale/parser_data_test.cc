/*
 * Tests that parser-data records serialize to exact JSON bytes. The helpers build a map for a
 * profile set and a locale, serialize it, and return the finished text. The cases cover empty
 * maps, full English number and percent records, the forced decimal notation of percent numbers,
 * raw non-ASCII separators and digits, the absence of bidi marks in right-to-left percent
 * patterns, and supplementary-plane digits.
 */
#include "locale/parser_data.h"

#include <gtest/gtest.h>

namespace dravo::i18n {
namespace {

// The English number record, byte for byte; other cases derive variants from it by substring
// replacement.
constexpr std::string_view kEnglishNumbers =
    R"({"decimal":".","digits":["0","1","2","3","4","5","6","7","8","9"],"grouping":",",)"
    R"("minus_prefix":"-","minus_suffix":"","notation":"decimal","plus_prefix":"+",)"
    R"("plus_suffix":"","primary_group":3,"secondary_group":3})";

std::string number_map_json(const ProfileMap<NumberProfile>& profiles, std::string_view locale) {
  auto map = build_number_parser_data(profiles, *parse_locale_id(locale));
  EXPECT_TRUE(map);
  json::Writer writer;
  write_number_parser_map_json(writer, *map);
  return *std::move(writer).finish();
}

std::string percent_map_json(const ProfileMap<PercentProfile>& profiles, std::string_view locale) {
  auto map = build_percent_parser_data(profiles, *parse_locale_id(locale));
  EXPECT_TRUE(map);
  json::Writer writer;
  write_percent_parser_map_json(writer, *map);
  return *std::move(writer).finish();
}

// With no profiles, no parser is built and both writers emit an empty object.
TEST(ParserDataTest, EmptyMaps) {
  EXPECT_EQ(number_map_json({}, "en"), "{}");
  EXPECT_EQ(percent_map_json({}, "en"), "{}");
}

TEST(ParserDataTest, EnglishRecords) {
  ProfileMap<NumberProfile> numbers;
  numbers["plain"] = NumberProfile{};
  numbers["Z"] = NumberProfile{{NumberNotation::kDecimalOrScientific}};
  std::string scientific(kEnglishNumbers);
  // The search text matches only the notation value, because the "decimal" key is followed by a
  // colon. Its length of 9 covers "decimal" with both quotes, and it is swapped for the quoted
  // "decimal_or_scientific".
  scientific.replace(scientific.find("\"decimal\",\"plus"), 9, "\"decimal_or_scientific\"");
  // "Z" comes before "plain" although it was inserted later: 'Z' (0x5A) sorts before 'p' (0x70) in
  // byte order.
  EXPECT_EQ(number_map_json(numbers, "en"),
            "{\"Z\":" + scientific + ",\"plain\":" + std::string(kEnglishNumbers) + "}");

  ProfileMap<PercentProfile> percents;
  percents["p"] = PercentProfile{{PercentAffix::kOmit}};
  // kOmit appears as "omit". The three patterns follow the order negative, explicit plus,
  // standard.
  EXPECT_EQ(percent_map_json(percents, "en"),
            R"({"p":{"affix":"omit","numbers":)" + std::string(kEnglishNumbers) +
                R"(,"patterns":[{"negative":true,"prefix":"-","suffix":"%"},)"
                R"({"negative":false,"prefix":"+","suffix":"%"},)"
                R"({"negative":false,"prefix":"","suffix":"%"}]}})");
}

// A default PercentProfile gives "required" for the affix, and its numbers still say "decimal".
TEST(ParserDataTest, PercentNumbersAreAlwaysDecimal) {
  ProfileMap<PercentProfile> percents;
  percents["p"] = PercentProfile{};
  const std::string json = percent_map_json(percents, "en");
  EXPECT_NE(json.find(R"("affix":"required")"), std::string::npos);
  EXPECT_NE(json.find(R"("notation":"decimal")"), std::string::npos);
}

// French grouping is U+202F and Egyptian Arabic digits start at U+0660, both written raw. The
// right-to-left locales must have no LRM, RLM or ALM in any pattern affix.
TEST(ParserDataTest, RawCharactersAndNoBidiMarks) {
  ProfileMap<NumberProfile> numbers;
  numbers["n"] = NumberProfile{};
  EXPECT_NE(number_map_json(numbers, "fr").find("\"grouping\":\"\u202f\""), std::string::npos);
  const std::string arabic = number_map_json(numbers, "ar-EG");
  EXPECT_NE(arabic.find("\"digits\":[\"\u0660\",\"\u0661\""), std::string::npos) << arabic;

  ProfileMap<PercentProfile> percents;
  percents["p"] = PercentProfile{};
  for (std::string_view locale : {"ar-EG", "he", "fa", "ar-EG-u-nu-latn"}) {
    auto map = build_percent_parser_data(percents, *parse_locale_id(locale));
    ASSERT_TRUE(map);
    for (const PercentPattern& pattern : map->at("p").patterns) {
      for (std::string_view mark : {"\u200e", "\u200f", "\u061c"}) {
        EXPECT_EQ(pattern.prefix.find(mark), std::string::npos) << locale;
        EXPECT_EQ(pattern.suffix.find(mark), std::string::npos) << locale;
      }
    }
  }
}

// U+1D7CE must come out as its four raw UTF-8 bytes F0 9D 9F 8E.
TEST(ParserDataTest, SupplementaryDigitsAreWrittenRaw) {
  NumberParserData data;
  data.digits = {U'\U0001D7CE', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9'};
  json::Writer writer;
  write_number_symbols_json(writer, data);
  const std::string json = *std::move(writer).finish();
  EXPECT_NE(json.find("\"digits\":[\"\xF0\x9D\x9F\x8E\",\"1\""), std::string::npos) << json;
}

}  // namespace
}  // namespace dravo::i18n
