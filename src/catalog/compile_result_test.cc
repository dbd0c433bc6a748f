/*
 * Tests the JSON writer and reader of CompileResult: the exact compact text, which characters get
 * escaped, byte-for-byte round trips, what the reader accepts and refuses, and the semantic text
 * used for comparison. rich_result builds one result that touches every member, and edited
 * rewrites its written text in one place to make inputs for the reader. The later tests cover
 * write_marked_compile_result, which records the byte span of each part it writes, so that a later
 * write can copy those spans from the earlier text through EarlierParts. They also check how it
 * sizes its output buffer from unescaped_result_size, using results drawn from a seeded
 * ResultGenerator.
 */
#include "catalog/compile_result.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "catalog/catalog_test_support.h"
#include "locale/format_registry_validation.h"

namespace dravo::i18n {
namespace {

// The formats member as written for an empty registry, spliced into expected texts so they do not
// depend on how the registry's own JSON is laid out.
std::string empty_formats_json() { return *format_registry_to_json(FormatRegistrySpec{}); }

// Fills every member: one artifact, a manifest entry whose parameter has two declarations (one
// without a description, one with), two source maps (detail absent, then "money"), stats, a number
// format and a diagnostic. Several tests build it twice and compare the two, so it must give the
// same value on each call.
CompileResult rich_result() {
  CompileResult result;
  result.artifacts = {{"en", "dravo-00000000000000000001 = Hi\n"}};
  ManifestEntry entry = testing::entry_for("en", "dravo-00000000000000000001", {{"n", "int"}});
  entry.interface["n"].direct = true;
  // An absent description together with annotated true; RoundTripsByteForByte looks for this pair
  // as "description":null,"annotated":true in the written text.
  entry.interface["n"].declarations.push_back({"app/en.ftl", 0, 10, 1, 1, std::nullopt, true});
  entry.interface["n"].declarations.push_back({"app/en.ftl", 12, 14, 2, 3, "a count", false});
  result.manifest["en"]["hello"] = entry;
  result.source_maps.push_back({"hello", "dravo-00000000000000000001", "app/en.ftl", 1, 2, 1, 2,
                                "en", 3, 4, 1, 4, "scalar", std::nullopt});
  // Same as the first map except that detail is set, so both a null detail and a present one are
  // written.
  result.source_maps.push_back({"hello", "dravo-00000000000000000001", "app/en.ftl", 1, 2, 1, 2,
                                "en", 3, 4, 1, 4, "number", "money"});
  result.stats = {1, 2, 3, 4, 5};
  result.formats.number["plain"] = {};
  result.diagnostics.push_back({"dravo.i18n.missing-param-type", "warning", "Message \"x\" uses $y",
                                "app/en.ftl", 0, 1, 1, 1, "x"});
  // Sealed last, after every record is set, so the sealed-in revision is the one the reader
  // recomputes from the records.
  testing::seal(result);
  return result;
}

// The expected text shows the layout: no whitespace, members in a fixed order, an empty locale
// kept as {} in the manifest, schema and compiler versions written from their defaults, and every
// stats counter written as zero.
TEST(CompileResultTest, WritesEmptyResultCompactly) {
  CompileResult result;
  result.manifest["en"] = {};
  result.revision = std::string(64, 'a');
  result.formats_revision = std::string(64, 'b');
  EXPECT_EQ(*write_compile_result(result),
            "{\"schema_version\":1,\"compiler_version\":\"0.1.0\",\"revision\":\"" +
                std::string(64, 'a') +
                "\",\"artifacts\":{},\"manifest\":{\"en\":{}},\"source_maps\":[],"
                "\"stats\":{\"parsed_catalogs\":0,\"reused_catalogs\":0,\"invalidated_catalogs\":0,"
                "\"evicted_catalogs\":0,\"linked_outputs\":0},\"formats\":" +
                empty_formats_json() + ",\"formats_revision\":\"" + std::string(64, 'b') +
                "\",\"diagnostics\":[]}");
}

TEST(CompileResultTest, EscapesOnlyWhatJsonRequires) {
  CompileResult result;
  result.artifacts = {{"en", "\"\\\n\t\x01\x7f\u00e9\u2028"}};
  std::string text = *write_compile_result(result);
  EXPECT_NE(text.find("\"en\":\"\\\"\\\\\\n\\t\\u0001\x7f\u00e9\u2028\""), std::string::npos) << text;
}

TEST(CompileResultTest, RoundTripsByteForByte) {
  std::string text = *write_compile_result(rich_result());
  auto read = read_compile_result(text);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(*read, rich_result());
  // Writing the read result again must give the very same bytes, not just an equal value.
  EXPECT_EQ(*write_compile_result(*read), text);
  EXPECT_NE(text.find("\"detail\":null"), std::string::npos);
  EXPECT_NE(text.find("\"description\":null,\"annotated\":true"), std::string::npos);
}

// With ResultMembers::kRuntime the reader leaves source_maps and diagnostics empty, and every
// other member still comes back equal.
TEST(CompileResultTest, RuntimeReadLeavesOutSourceMapsAndDiagnostics) {
  std::string text = *write_compile_result(rich_result());
  auto read = read_compile_result(text, ResultMembers::kRuntime);
  ASSERT_TRUE(read) << read.error().message();
  CompileResult expected = rich_result();
  expected.source_maps.clear();
  expected.diagnostics.clear();
  EXPECT_EQ(*read, expected);
  // The members left out must still be JSON values.
  const size_t maps = text.find("\"source_maps\":[") + 15;
  EXPECT_FALSE(read_compile_result(text.substr(0, maps) + "[" + text.substr(maps), ResultMembers::kRuntime));
}

// The semantic text is a JSON array of compiler version, artifacts, manifest, source maps,
// diagnostics, formats and formats revision. Stats and schema_version are not in it, so changing
// them keeps the text equal, while any artifact change shows.
TEST(CompileResultTest, SemanticTextLeavesOutStatsAndSchema) {
  CompileResult result;
  result.formats_revision = "r";
  auto semantic = [](const CompileResult& r) {
    return *artifact_semantic_json(r.compiler_version, r.artifacts, r.manifest, r.source_maps,
                                   r.diagnostics, r.formats, r.formats_revision);
  };
  EXPECT_EQ(semantic(result), "[\"0.1.0\",{},{},[],[]," + empty_formats_json() + ",\"r\"]");
  CompileResult changed = result;
  changed.stats.linked_outputs = 9;
  changed.schema_version = 2;
  EXPECT_EQ(semantic(changed), semantic(result));
  changed.artifacts["en"] = "x";
  EXPECT_NE(semantic(changed), semantic(result));
}

// Replaces the first occurrence of `from` in the written rich result.
std::string edited(std::string_view from, std::string_view to) {
  std::string text = *write_compile_result(rich_result());
  size_t at = text.find(from);
  // Each caller's `from` must occur in the written text; when it does not, this reports it, and
  // replace at npos would then throw std::out_of_range.
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

// Each case edits the rich result's text in one place and gives a part of the message the reader
// must produce, empty when it must read. Structs refuse missing or repeated fields. Manifest
// entries and stats skip unknown members holding any JSON value, while formats refuses them. A
// source map may be an array of exactly 14 elements: 13 is too short, and a 15th element is
// reported as trailing characters. Numbers must be non-negative integers. A trailing newline is
// accepted.
TEST(CompileResultTest, ReaderAcceptanceRules) {
  struct Case {
    std::string text;
    std::string error;  // empty: reads
  };
  const Case cases[] = {
      {edited(",\"selected_path\":\"app/en.ftl\"", ""), "missing field `selected_path`"},
      {edited("\"owner\":\"app\"", "\"owner\":\"app\",\"owner\":\"b\""), "duplicate field `owner`"},
      {edited("\"owner\":\"app\"", "\"note\":[1,{\"a\":null}],\"owner\":\"app\""), ""},
      {edited("\"definition_start\":0", "\"definition_start\":-1"), "invalid value: integer `-1`"},
      {edited("\"definition_start\":0", "\"definition_start\":1.5"), "invalid type: floating point `1.5`"},
      {edited("\"definition_start\":0", "\"definition_start\":\"3\""), "invalid type: string \"3\""},
      {edited("\"direct\":true", "\"direct\":1"), "expected a boolean"},
      {edited("\"contract\":{", "\"contract\":[],\"x\":{"), "expected a map"},
      {edited("\"stats\":{", "\"stats\":{\"extra\":1,"), ""},
      {edited("\"formats\":{", "\"formats\":{\"extra\":{},"), "unknown field `extra`"},
      {edited("\"source_maps\":[", "\"source_maps\":[[\"o\",\"i\",\"p\",1,2,3,4,\"en\",5,6,7,8,\"k\"],"),
       "invalid length 13, expected struct SourceMapEntry with 14 elements"},
      {edited("\"source_maps\":[", "\"source_maps\":[[\"o\",\"i\",\"p\",1,2,3,4,\"en\",5,6,7,8,\"k\",null],"), ""},
      {edited("\"source_maps\":[", "\"source_maps\":[[\"o\",\"i\",\"p\",1,2,3,4,\"en\",5,6,7,8,\"k\",null,1],"),
       "trailing characters"},
      {edited("\"stats\":{", "\"stats\":7,\"x\":{"), "invalid type: integer `7`, expected struct CompileStats"},
      {*write_compile_result(rich_result()) + "\n", ""},
      {*write_compile_result(rich_result()) + "x", "trailing characters"},
  };
  for (const Case& c : cases) {
    auto read = read_compile_result(c.text);
    if (c.error.empty()) {
      EXPECT_TRUE(read) << read.error().message();
    } else {
      ASSERT_FALSE(read) << c.error;
      EXPECT_NE(read.error().message().find(c.error), std::string::npos) << read.error().message();
      EXPECT_NE(read.error().message().find(" at line 1 column "), std::string::npos);
    }
  }
}

// A second "hello" entry, built from another manifest, is spliced in before the original one, so
// the map holds the key twice and the reader must keep the later, original value. A repeated map
// key is accepted, unlike a repeated struct field.
TEST(CompileResultTest, RepeatedMapKeysKeepTheLastValue) {
  Manifest other;
  other["en"]["hello"] = testing::entry_for("fr", "dravo-x");
  json::Writer writer;
  write_manifest_json(writer, other);
  std::string other_entry = *std::move(writer).finish();
  // Strips the leading {"en":{"hello": and then the closing }} so that only the entry's own object
  // remains.
  other_entry = other_entry.substr(std::string_view("{\"en\":{\"hello\":").size());
  other_entry.resize(other_entry.size() - 2);
  std::string text = edited("\"manifest\":{\"en\":{\"hello\":",
                            "\"manifest\":{\"en\":{\"hello\":" + other_entry + ",\"hello\":");
  auto read = read_compile_result(text);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->manifest.at("en").at("hello"), rich_result().manifest.at("en").at("hello"));
  // Unknown keys and repeated keys do not reach the records, so the revision
  // recomputed from them is the one sealed in.
  EXPECT_EQ(*read, rich_result());
}

// Output ids in any order, repeats among them, read as an ordered map reads
// them (the last value of a repeated id) and written back ordered by the
// bytes of the ids.
TEST(CompileResultTest, ManifestOutputsInAnyOrderReadBackOrdered) {
  // Orders with a repeated "a" or "b", a non-ASCII id, and ids with '-' and '.', which sort by
  // byte before letters.
  const std::vector<std::string> orders[] = {
      {"b", "a", "c"}, {"c", "b", "a"}, {"a", "c", "a", "b"}, {"b", "\xc3\xa9", "z", "b", "a.b", "a-b"}};
  for (const auto& ids : orders) {
    std::string members;
    std::map<std::string, std::string> expected;  // id -> its internal id
    for (size_t i = 0; i < ids.size(); ++i) {
      Manifest one;
      // Each position gets its own internal id, so a repeated id shows which value won: for
      // {"a","c","a","b"}, id a must map to dravo-2, the later one.
      const std::string internal_id = "dravo-" + std::to_string(i);
      one["en"][ids[i]] = testing::entry_for("en", internal_id);
      json::Writer writer;
      write_manifest_json(writer, one);
      std::string text = *std::move(writer).finish();
      // 7 is the length of {"en":{ and the 9 removed covers those 7 plus the two closing braces.
      members += (i ? "," : "") + text.substr(7, text.size() - 9);  // inside {"en":{...}}
      expected[ids[i]] = internal_id;
    }
    auto read = read_compile_result(edited("\"manifest\":{\"en\":{\"hello\":",
                                           "\"manifest\":{\"en\":{" + members + ",\"hello\":"));
    ASSERT_TRUE(read) << read.error().message();
    // The rich result's own hello entry stays after the spliced members, yet it must come back in
    // byte order among them.
    expected["hello"] = "dravo-00000000000000000001";
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& [id, entry] : read->manifest.at("en")) got.emplace_back(id, entry.internal_id);
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>(expected.begin(), expected.end())));
    // Writing, reading and writing again must give the same bytes, so the ordered text is stable.
    auto again = write_compile_result(*read);
    ASSERT_TRUE(again);
    auto reread = read_compile_result(*again);
    ASSERT_TRUE(reread);
    EXPECT_EQ(*write_compile_result(*reread), *again);
  }
}

// Parts copied from an earlier text stand where the writer would have
// written them: the artifacts and source maps of a bundle and the manifest
// of a locale, between parts written from records on either side.
TEST(CompileResultTest, CopiesEarlierPartsInTheirPlaces) {
  // Adds de and fr around en: a source map for de is put before the en ones and one for fr after
  // them, so copied parts sit between parts written from records.
  CompileResult full = rich_result();
  full.artifacts["de"] = "dravo-00000000000000000002 = Hallo\n";
  full.artifacts["fr"] = "dravo-00000000000000000003 = Salut \"x\"\n";
  full.manifest["de"]["hello"] = testing::entry_for("de", "dravo-00000000000000000002");
  full.manifest["fr"]["hello"] = testing::entry_for("fr", "dravo-00000000000000000003");
  SourceMapEntry de = full.source_maps[0];
  de.generated_locale = "de";
  SourceMapEntry fr = full.source_maps[1];
  fr.generated_locale = "fr";
  full.source_maps.insert(full.source_maps.begin(), de);
  full.source_maps.push_back(fr);
  // Without earlier parts, the marked writer must write exactly what write_compile_result writes,
  // and it also records each part's byte span.
  auto earlier = write_marked_compile_result(full);
  ASSERT_TRUE(earlier.has_value());
  EXPECT_EQ(earlier->text, *write_compile_result(full));

  // The artifacts and source maps of bundle en, and the manifests of de and fr, are to be copied
  // from the earlier text.
  const std::set<std::string, std::less<>> bundles{"en"}, locales{"de", "fr"};
  CompileResult rest = full;
  // The copied parts' source maps and manifest records are removed, so only copying their spans
  // can reproduce the earlier text.
  std::erase_if(rest.source_maps, [](const SourceMapEntry& e) { return e.generated_locale == "en"; });
  rest.manifest["de"].clear();
  rest.manifest["fr"].clear();
  auto again = write_marked_compile_result(
      rest, EarlierParts{earlier->text, &earlier->parts, &bundles, &locales});
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->text, earlier->text);
  EXPECT_EQ(again->parts.artifacts, earlier->parts.artifacts);
  EXPECT_EQ(again->parts.source_maps, earlier->parts.source_maps);
  EXPECT_EQ(again->parts.manifest, earlier->parts.manifest);
  EXPECT_EQ(again->parts.members, earlier->parts.members);
  // The span recorded for en's source maps starts at an opening brace and ends at a closing one,
  // so no separating comma is inside it.
  const auto [begin, end] = earlier->parts.source_maps.at("en");
  EXPECT_EQ(earlier->text.substr(begin, end - begin).front(), '{');
  EXPECT_EQ(earlier->text.substr(begin, end - begin).back(), '}');
}

// Results of every shape, from a seeded generator: strings of any length,
// numbers of every width, optional texts present and absent, nested
// parameters, profiles of every kind. Now and then a character is not
// ASCII or, with `escapes`, one that is escaped (adding less than an eighth
// to the strings).
class ResultGenerator {
 public:
  explicit ResultGenerator(uint32_t seed) : random_(seed) {}

  // When set, text() may also draw newline, quote, backslash and 0x01, which the writer escapes;
  // otherwise its only rare characters are é and U+2028, which are written raw, so the unescaped
  // size is exact.
  bool escapes = false;

  CompileResult result() {
    CompileResult result;
    // Random keys may repeat; a repeat replaces the earlier value, so a result can hold fewer
    // members than were drawn.
    for (size_t i = 0, n = pick(4); i < n; ++i) result.artifacts[text(6)] = text(400);
    for (size_t i = 0, n = pick(3); i < n; ++i) {
      LocaleManifest& outputs = result.manifest[text(6)];
      for (size_t j = 0, m = pick(5); j < m; ++j) outputs[text(20)] = entry();
    }
    for (size_t i = 0, n = pick(8); i < n; ++i)
      result.source_maps.push_back({text(20), text(26), text(30), number(), number(), number(),
                                    number(), text(6), number(), number(), number(), number(),
                                    text(8), optional_text()});
    // Puts source maps of the same generated locale next to each other; std::sort is not stable,
    // so their order within a locale depends on the library, though it stays the same from run to
    // run.
    std::sort(result.source_maps.begin(), result.source_maps.end(),
              [](const SourceMapEntry& a, const SourceMapEntry& b) {
                return a.generated_locale < b.generated_locale;
              });
    result.stats = {number(), number(), number(), number(), number()};
    for (size_t i = 0, n = pick(3); i < n; ++i) {
      result.formats.number[text(8)].input.notation = NumberNotation::kDecimalOrScientific;
      result.formats.datetime[text(8)] = {TemporalLength::kMedium, TimeZoneNameStyle::kShort,
                                          DateTimeInputProfile{InputMode::kStrictText, -2147483647}};
      result.formats.unit[text(8)] = {};
    }
    for (size_t i = 0, n = pick(3); i < n; ++i)
      result.diagnostics.push_back({text(20), text(7), text(80), text(30), number(), number(),
                                    number(), number(), text(20)});
    // Revisions are random text and are not sealed; the tests that use the generator only write
    // and measure, never read back.
    result.revision = text(64);
    result.formats_revision = text(64);
    return result;
  }

 private:
  // Uniform over 0 to most inclusive, so pick(1) is a coin toss and pick(63) == 0 has a chance of
  // 1 in 64.
  size_t pick(size_t most) { return std::uniform_int_distribution<size_t>(0, most)(random_); }

  // Mostly letters.
  std::string text(size_t most) {
    // The first two are non-ASCII but written raw; the other four are escaped in JSON.
    static constexpr std::string_view kRare[] = {"\u00e9", "\u2028", "\n", "\"", "\\", "\x01"};
    // Without escapes pick(rare - 1) is pick(1), so only é or U+2028 is drawn; with escapes it is
    // pick(5), over all six.
    const size_t rare = escapes ? std::size(kRare) : 2;
    std::string out;
    for (size_t i = 0, n = pick(most); i < n; ++i) {
      // About one character in 64 is rare, which keeps the bytes added by escapes well under an
      // eighth of a typical result.
      if (pick(63) == 0)
        out += kRare[pick(rare - 1)];
      else
        out.push_back(static_cast<char>('a' + pick(25)));
    }
    return out;
  }
  std::optional<std::string> optional_text() {
    if (pick(1) == 0) return std::nullopt;
    return text(12);
  }
  size_t number() {
    constexpr size_t kWidths[] = {0, 9, 10, 99999, 4294967296, std::numeric_limits<size_t>::max()};
    // Half the time it takes a fixed width: zero, one digit, two digits, five digits, a value past
    // 32 bits, or the largest size_t. Otherwise it is uniform up to 100000, so short and long
    // numbers are both written.
    return pick(1) == 0 ? kWidths[pick(std::size(kWidths) - 1)] : pick(100000);
  }
  ManifestEntry entry() {
    // Starts from testing::entry_for and overwrites its location fields; parameters, their
    // declarations and contract entries are each drawn 0 to 3 times.
    ManifestEntry entry = testing::entry_for(text(6), text(26));
    entry.owner = text(10);
    entry.owner_source_locale = text(6);
    entry.definition_path = text(30);
    entry.selected_layer = text(6);
    entry.selected_path = text(30);
    entry.definition_start = number();
    entry.definition_column = number();
    for (size_t i = 0, n = pick(3); i < n; ++i) {
      // A repeated name gives back the same parameter, so its type is overwritten and further
      // declarations are appended to it.
      ParameterMetadata& parameter = entry.interface[text(10)];
      parameter.type_name = text(8);
      parameter.direct = pick(1) == 0;
      for (size_t j = 0, m = pick(3); j < m; ++j)
        parameter.declarations.push_back(
            {text(30), number(), number(), number(), number(), optional_text(), pick(1) == 0});
      entry.contract[text(10)] = text(8);
    }
    return entry;
  }

  std::mt19937 random_;
};

// The writer sizes its text once, from a count of its bytes that is exact
// but for escapes and leaves an eighth more for them.
TEST(CompileResultTest, WriterSizesTheTextOnce) {
  // Seed 67 fixes the 300 results; odd rounds allow escaped characters.
  ResultGenerator generate(67);
  for (int i = 0; i < 300; ++i) {
    generate.escapes = i % 2 == 1;
    const CompileResult result = generate.result();
    auto written = write_marked_compile_result(result);
    ASSERT_TRUE(written.has_value()) << written.error().message();
    const size_t size = written->text.size();
    const size_t unescaped = unescaped_result_size(result);
    // With escapes the text may outgrow the count, but never beyond the eighth the writer leaves
    // spare; without them the count is exact.
    if (generate.escapes) {
      EXPECT_GE(unescaped + unescaped / 8, size) << "result " << i;
    } else {
      EXPECT_EQ(unescaped, size) << "result " << i;
    }
    // The capacity shows the buffer was sized once, to that amount, with 15 as the floor the test
    // accepts for tiny results.
    EXPECT_EQ(written->text.capacity(), std::max<size_t>(unescaped + unescaped / 8, 15))
        << "result " << i;
  }
}

// A buffer kept from an earlier text is written into as it is while the
// next text is about as long, a few bytes longer included; a text that
// would leave less than a sixteenth of it to spare gets a buffer of its own,
// even when it would fit.
TEST(CompileResultTest, KeptBufferServesTextsOfAboutItsLength) {
  CompileResult result = rich_result();
  // A 4000-byte artifact makes the text long, so a sixteenth of the buffer is many bytes.
  result.artifacts["en"] = std::string(4000, 'x');
  auto earlier = write_marked_compile_result(result);
  ASSERT_TRUE(earlier.has_value());
  const size_t capacity = earlier->text.capacity();
  const size_t unescaped = unescaped_result_size(result);
  // The first write sizes its buffer to exactly U + U/8, where U is the unescaped size.
  ASSERT_EQ(capacity, unescaped + unescaped / 8);
  // With C the kept capacity: growing by 0 or 10 bytes leaves far more than C/16 spare, so the
  // buffer is reused. Growing by C - U - 10 brings the size near C - 10, which fits but leaves
  // less than C/16 spare, so a new buffer is taken. Growing by C cannot fit.
  for (const auto& [grown, kept] : {std::pair<size_t, bool>{0, true},
                                    {10, true},
                                    {capacity - unescaped - 10, false},
                                    {capacity, false}}) {
    CompileResult next = result;
    next.artifacts["en"] += std::string(grown, 'y');
    std::string buffer;
    // Reserving first hands the writer a buffer with the earlier capacity, as a kept text would
    // have; data is noted so reuse can be seen afterwards.
    buffer.reserve(capacity);
    buffer = earlier->text;
    const char* const data = buffer.data();
    auto written = write_marked_compile_result(next, {}, std::move(buffer));
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->text, *write_compile_result(next));
    // An unchanged data pointer means the writer wrote into the buffer it was given.
    EXPECT_EQ(written->text.data() == data, kept) << "grown by " << grown;
  }
}

// Copied parts count at their earlier length, whatever records the result
// still holds for them.
TEST(CompileResultTest, SizeCountsCopiedParts) {
  // Seed 68; parts to copy are picked by key length: artifact locales of even length are bundles,
  // and manifest locales of odd length have their manifests copied.
  ResultGenerator generate(68);
  for (int i = 0; i < 100; ++i) {
    const CompileResult full = generate.result();
    auto earlier = write_marked_compile_result(full);
    ASSERT_TRUE(earlier.has_value());
    std::set<std::string, std::less<>> bundles, locales;
    for (const auto& [locale, text] : full.artifacts)
      if (locale.size() % 2 == 0) bundles.insert(locale);
    for (const auto& [locale, outputs] : full.manifest)
      if (locale.size() % 2 == 1) locales.insert(locale);
    // Records of every copied part are erased or emptied, so the counted size can only reach the
    // written length by counting the copied spans from parts.
    CompileResult rest = full;
    std::erase_if(rest.source_maps,
                  [&](const SourceMapEntry& e) { return bundles.contains(e.generated_locale); });
    for (const std::string& locale : locales) rest.manifest[locale].clear();
    for (const std::string& locale : bundles) rest.artifacts[locale].clear();
    const EarlierParts parts{earlier->text, &earlier->parts, &bundles, &locales};
    auto again = write_marked_compile_result(rest, parts);
    ASSERT_TRUE(again.has_value());
    // escapes stays off here, so the count taking EarlierParts must equal the text length exactly.
    EXPECT_EQ(unescaped_result_size(rest, parts), again->text.size()) << "result " << i;
  }
}
}  // namespace
}  // namespace dravo::i18n
