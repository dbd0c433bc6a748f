/*
 * Exercises the registry's strict reader, canonical writer, deep copy, lookups and the validation
 * step in format_registry_validation.h. The helpers below read one whole document and then either
 * write it back canonically or validate it for its formats_revision. On failure they return the
 * reader's or validator's message in place of the value, so each assertion compares plain strings.
 * The cases cover default filling, texts that must share a revision, round trips of unusual names,
 * byte order of names, exact reader messages with line and column, lookup errors, name and window
 * checks, and the citing of oversized integers.
 */
#include "locale/format_registry.h"

#include <gtest/gtest.h>

#include "locale/format_registry_validation.h"

namespace dravo::i18n {
namespace {

// Reads a whole registry document; the message on failure.
json::Result<FormatRegistrySpec> read(std::string_view text) {
  // finish() runs only after a successful read, so the deserializer's own error always wins;
  // without it, text after the registry value, as in the case ending in ` x`, would go unreported.
  json::Reader reader(text);
  auto registry = deserialize_format_registry_spec(reader);
  if (registry) DRAVO_JSON_TRY(reader.finish());
  return registry;
}

std::string canonical(std::string_view text) {
  // .value() assumes the write succeeds, which holds for every name these tests pass through it.
  auto registry = read(text);
  if (!registry) return registry.error().message();
  return format_registry_to_json(*registry).value();
}

// Reader errors expose message() as a call, while the validator's I18nError has message as a
// field.
std::string revision(std::string_view text) {
  auto registry = read(text);
  if (!registry) return registry.error().message();
  auto validated = validate_format_registry(std::move(*registry));
  return validated ? validated->formats_revision : validated.error().message;
}

// Every kind is written even when empty, in the fixed kind order, so "{}" grows to these 113
// bytes.
constexpr std::string_view kEmptyCanonical =
    R"({"number":{},"percent":{},"currency":{},"date":{},"time":{},"datetime":{},"relative_time":{},"list":{},"unit":{}})";

TEST(FormatRegistryTest, CanonicalForm) {
  EXPECT_EQ(canonical("{}"), kEmptyCanonical);
  EXPECT_EQ(kEmptyCanonical.size(), 113u);
  // The digest is pinned, so any change to the canonical bytes of even an empty registry changes
  // it and fails here.
  EXPECT_EQ(revision("{}"), "76fea0a6e5ec9b50e86e2442808194247ae49094aaefa7e3233336b1e69ee57b");

  constexpr std::string_view example =
      R"({"number":{"plain":{}},"date":{"short":{"length":"short"}},"list":{"and":{"kind":"and","length":"wide"}}})";
  // Defaults are filled in: the number profile gains its input with notation "decimal", the date
  // profile gains "input":null, and the absent kinds are written as {}.
  EXPECT_EQ(canonical(example),
            R"({"number":{"plain":{"input":{"notation":"decimal"}}},"percent":{},"currency":{},"date":{"short":{"length":"short","input":null}},"time":{},"datetime":{},"relative_time":{},"list":{"and":{"kind":"and","length":"wide"}},"unit":{}})");
  EXPECT_EQ(revision(example), "00567df6914914ed6530fb5dc1e3ff33cf8a1b3934bfeb83554e1681bba00ea2");
}

TEST(FormatRegistryTest, EquivalentFormsShareTheRevision) {
  // Each inner list holds texts that must read to the same records. Among the forms shown are a
  // struct given as an array of its fields in order, an enum given as a map of its text to null,
  // and an omitted number input or null year start standing for the default. Reordered keys, extra
  // whitespace and a repeated profile name, where the later entry replaces the earlier, are shown
  // too.
  const std::vector<std::vector<std::string_view>> groups = {
      {R"({"number":{"n":{}}})", R"({"number":{"n":[]}})", R"({"number":{"n":{"input":{}}}})",
       R"({"number":{"n":{"input":{"notation":"decimal"}}}})", R"({"number":{"n":[[]]}})",
       R"( { "number" : { "n" : { "input" : { "notation" : { "decimal" : null } } } } } )"},
      {R"({"date":{"x":{"length":"short","input":null}}})", R"({"date":{"x":{"length":"short"}}})",
       R"({"date":{"x":["short"]}})", R"({"date":{"x":["short",null]}})",
       R"({"date":{"x":{"input":null,"length":{"short":null}}}})"},
      {R"({"date":{"d":["short",{"mode":"segments","two_digit_year_start":1950}]}})",
       R"({"date":{"d":{"input":["segments",1950],"length":"short"}}})"},
      {R"({"date":{"x":{"length":"short","input":{"mode":"strict_text"}}},"list":{"l":{"kind":"or","length":"narrow"}}})",
       R"({"list":{"l":["or","narrow"]},"date":{"x":{"length":"short","input":{"mode":"strict_text","two_digit_year_start":null}}}})"},
      {R"({"date":{"x":{"length":"short","input":{"mode":"strict_text"}},"x":{"length":"long"}}})",
       R"({"date":{"x":{"length":"long"}}})"},
  };
  for (const auto& group : groups) {
    for (std::string_view text : group) EXPECT_EQ(revision(text), revision(group[0])) << text;
  }
  // A present year start is written and an absent one is not, so the two bytes and their revisions
  // differ.
  EXPECT_NE(revision(R"({"date":{"d":{"length":"short","input":{"mode":"segments","two_digit_year_start":1950}}}})"),
            revision(R"({"date":{"d":{"length":"short","input":{"mode":"segments"}}}})"));
}

TEST(FormatRegistryTest, RichRegistryRoundTrips) {
  constexpr std::string_view text =
      R"({"number":{"plain":{"input":{"notation":"decimal"}},"sci":{"input":{"notation":"decimal_or_scientific"}}},)"
      R"("percent":{"p":{"input":{"affix":"omit"}},"q":{"input":{"affix":"required"}}},"currency":{"eur":{}},)"
      "\"date\":{\"a\\\"b\\\\c\\u0001\u00e9\":"
      R"({"length":"medium","input":{"mode":"segments","two_digit_year_start":-5}}},)"
      R"("time":{"t":{"length":"long","input":{"mode":"strict_text"}},"u":{"length":"short","input":null}},)"
      R"("datetime":{"dt":{"length":"short","time_zone_name":"long","input":{"mode":"strict_text","two_digit_year_start":1950}}},)"
      R"("relative_time":{"r":{"unit":"day"}},"list":{"l":{"kind":"or","length":"short"}},"unit":{"w":{"width":"narrow"}}})";
  EXPECT_EQ(canonical(text), text);
  auto registry = read(text);
  ASSERT_TRUE(registry);
  // Equality uses the defaulted operator== of every record, so the copy must match field by field.
  const FormatRegistrySpec copy = clone_format_registry(*registry);
  EXPECT_EQ(copy, *registry);
  // The stored name holds the decoded bytes, not the escaped text.
  EXPECT_EQ(copy.date.begin()->first, "a\"b\\c\x01\u00e9");
}

// Names are written in byte order whatever their input order: 'A' (0x41) before any lowercase
// letter, '-' (0x2D) before '1' (0x31) before '_' (0x5F), and é, whose first UTF-8 byte is 0xC3,
// after 'z' (0x7A).
TEST(FormatRegistryTest, NamesAreWrittenInByteOrder) {
  EXPECT_EQ(canonical("{\"unit\":{\"\u00e9\":[\"long\"],\"z\":[\"long\"],"
            R"("b":["long"],"A":["long"],"a-1":["long"],"a_1":["long"],"a1":["long"]}})"),
            R"({"number":{},"percent":{},"currency":{},"date":{},"time":{},"datetime":{},"relative_time":{},"list":{},)"
            R"("unit":{"A":{"width":"long"},"a-1":{"width":"long"},"a1":{"width":"long"},"a_1":{"width":"long"},"b":{"width":"long"},"z":{"width":"long"},)"
            "\"\u00e9\":{\"width\":\"long\"}}}");
}

// Columns are 1-based. In the ten-element array the first nine maps fill the nine kinds as a
// sequence, so the tenth `{` at column 38 is trailing. A currency profile given as [1] has no
// fields to fill, so its 1 is trailing too. An enum in map form must map its text to null, and may
// hold only one entry.
TEST(FormatRegistryTest, ReaderMessages) {
  const struct {
    std::string_view text;
    std::string_view message;
  } cases[] = {
      {R"({"datetime":{"d":{"length":"short","zone":"none"}}})",
       "unknown field `zone`, expected one of `length`, `time_zone_name`, `input` at line 1 column 41"},
      {R"({"numbers":{}})",
       "unknown field `numbers`, expected one of `number`, `percent`, `currency`, `date`, `time`, "
       "`datetime`, `relative_time`, `list`, `unit` at line 1 column 10"},
      {R"({"list":{},"list":{}})", "duplicate field `list` at line 1 column 17"},
      {R"({"date":{"x":{"input":null}}})", "missing field `length` at line 1 column 27"},
      {R"({"percent":{"p":{}}})", "missing field `input` at line 1 column 18"},
      {R"({"percent":{"p":{"input":{}}}})", "missing field `affix` at line 1 column 27"},
      {R"({"number":{"n":{"input":null}}})",
       "invalid type: null, expected struct NumberInputProfile at line 1 column 28"},
      {R"({"number":{"n":{"input":{"notation":null}}}})", "expected value at line 1 column 37"},
      {R"({"currency":{"eur":{"rounding":1}}})",
       "unknown field `rounding`, there are no fields at line 1 column 30"},
      {R"({"currency":{"eur":[1]}})", "trailing characters at line 1 column 21"},
      {R"({"relative_time":{"r":{"unit":"week"}}})",
       "unknown variant `week`, expected `day` at line 1 column 36"},
      {R"({"list":{"l":{"kind":"and","length":"Wide"}}})",
       "unknown variant `Wide`, expected one of `wide`, `short`, `narrow` at line 1 column 42"},
      {R"({"list":{"l":{"kind":"xor","length":"wide"}}})",
       "unknown variant `xor`, expected `and` or `or` at line 1 column 26"},
      {R"({"date":{"d":[]}})",
       "invalid length 0, expected struct DateProfile with 2 elements at line 1 column 15"},
      {R"({"datetime":{"d":["short"]}})",
       "invalid length 1, expected struct DateTimeProfile with 3 elements at line 1 column 26"},
      {R"({"unit":{"w":[]}})", "invalid length 0, expected struct UnitProfile with 1 element at line 1 column 15"},
      {R"({"date":{"d":["short",null,1]}})", "trailing characters at line 1 column 28"},
      {R"({"date":{"d":{"length":"short","input":{"mode":"segments","two_digit_year_start":3000000000}}}})",
       "invalid value: integer `3000000000`, expected i32 at line 1 column 91"},
      {R"({"date":{"d":{"length":"short","input":{"mode":"segments","two_digit_year_start":19.5}}}})",
       "invalid type: floating point `19.5`, expected i32 at line 1 column 85"},
      {R"({"date":{"d":{"length":"short","input":{"mode":"segments","two_digit_year_start":"1950"}}}})",
       "invalid type: string \"1950\", expected i32 at line 1 column 87"},
      {R"({"number":[]})", "invalid type: sequence, expected a map at line 1 column 10"},
      {R"({"number":{"n":"x"}})", "invalid type: string \"x\", expected struct NumberProfile at line 1 column 18"},
      {R"([{}, {}, {}, {}, {}, {}, {}, {}, {}, {}])", "trailing characters at line 1 column 38"},
      {R"(true)", "invalid type: boolean `true`, expected struct FormatRegistrySpec at line 1 column 4"},
      {R"({"time":{"t":{"length":{"short":1}}}})", "invalid type: integer `1`, expected unit at line 1 column 33"},
      {"{\"time\":{\"t\":{\"length\":{\"short\":null,\"long\":null}}}}", "expected value at line 1 column 36"},
      {R"({"unit":{"w":{"width":"long"}}} x)", "trailing characters at line 1 column 33"},
  };
  // ASSERT_FALSE stops the test at the first text that unexpectedly reads, since error() would
  // then be invalid.
  for (const auto& c : cases) {
    auto registry = read(c.text);
    ASSERT_FALSE(registry) << c.text;
    EXPECT_EQ(registry.error().message(), c.message) << c.text;
  }
}

// The reader accepts an empty name and year starts of 0 and -5; only validation judges these.
TEST(FormatRegistryTest, ReadsValuesThatValidationJudges) {
  auto registry = read(
      R"({"date":{"":{"length":"short","input":{"mode":"segments","two_digit_year_start":0}},)"
      R"("b":{"length":{"medium":null},"input":{"mode":"strict_text","two_digit_year_start":-5}}}})");
  ASSERT_TRUE(registry);
  EXPECT_EQ(registry->date.at("").input->two_digit_year_start, 0);
  EXPECT_EQ(registry->date.at("b").length, TemporalLength::kMedium);
  EXPECT_EQ(registry->date.at("b").input->two_digit_year_start, -5);
}

TEST(FormatRegistryTest, LookupIsExact) {
  // The name "d" exists only in the date map, so looking it up among time profiles must fail: the
  // kinds never share names.
  auto registry = read(R"({"number":{"short":{}},"date":{"d":{"length":"long"}}})");
  ASSERT_TRUE(registry);
  EXPECT_TRUE(find_number_profile(registry->number, "short"));
  auto wrong_case = find_number_profile(registry->number, "Short");
  ASSERT_FALSE(wrong_case);
  EXPECT_EQ(wrong_case.error().code, "I18N_FORMAT_PROFILE_UNKNOWN");
  EXPECT_EQ(wrong_case.error().message, "unknown number format profile \"Short\"");
  EXPECT_FALSE(find_time_profile(registry->time, "d"));
  EXPECT_EQ(find_date_profile(registry->date, "d").value()->length, TemporalLength::kLong);
  EXPECT_EQ(find_number_profile(registry->number, "compact").error().message,
            "unknown number format profile \"compact\"");
  // The quoted name in the message escapes control characters, so a tab appears as \t.
  EXPECT_EQ(find_profile(registry->list, "list", "a\tb").error().message,
            "unknown list format profile \"a\\tb\"");
}

// Name checks run over all kinds before any window check: "u u" is reported ahead of the date
// window 0. Within a check, kinds go in the fixed order and names in byte order: date "d!" before
// list "l!", "a?" before "z?", date "z" before datetime "a".
TEST(FormatRegistryValidationTest, NamesAndWindows) {
  const struct {
    std::string_view text;
    std::string_view error;  // empty: valid
  } cases[] = {
      {R"({"number":{"":{}}})", R"(number format profile name "" must use only ASCII letters, digits, '-' and '_')"},
      {R"({"list":{"a.b":["and","wide"]}})",
       R"(list format profile name "a.b" must use only ASCII letters, digits, '-' and '_')"},
      {R"({"currency":{"caf\u00e9":{}}})",
       "currency format profile name \"caf\u00e9\" must use only ASCII letters, digits, '-' and '_'"},
      {R"({"unit":{"A-b_9":["long"]},"list":{"A-b_9":["and","wide"]},"currency":{"A-b_9":{}}})", ""},
      {R"({"unit":{"u u":["long"]},"date":{"d":["short",["segments",0]]}})",
       R"(unit format profile name "u u" must use only ASCII letters, digits, '-' and '_')"},
      {R"({"list":{"l!":["and","wide"]},"date":{"d!":["short"]}})",
       R"(date format profile name "d!" must use only ASCII letters, digits, '-' and '_')"},
      {R"({"time":{"z?":["short"],"a?":["short"]}})",
       R"(time format profile name "a?" must use only ASCII letters, digits, '-' and '_')"},
      {R"({"date":{"a":["short",["segments",1]],"b":["short",["segments",9900]]}})", ""},
      {R"({"date":{"d":["short",["segments",0]]}})",
       R"(date format profile "d" has two_digit_year_start outside 1 through 9900)"},
      {R"({"date":{"d":["short",["segments",9901]]}})",
       R"(date format profile "d" has two_digit_year_start outside 1 through 9900)"},
      {R"({"datetime":{"d":["short","none",["segments",-1]]}})",
       R"(datetime format profile "d" has two_digit_year_start outside 1 through 9900)"},
      {R"({"datetime":{"a":["short","none",["segments",0]]},"date":{"z":["short",["segments",0]]}})",
       R"(date format profile "z" has two_digit_year_start outside 1 through 9900)"},
      {R"({"date":{"d":["short"]},"time":{"d":["short"]},"datetime":{"d":["short","short"]}})", ""},
  };
  for (const auto& c : cases) {
    auto registry = read(c.text);
    ASSERT_TRUE(registry) << c.text;
    auto validated = validate_format_registry(*registry);
    // A valid registry passes through unchanged, and its revision is 64 characters long.
    if (c.error.empty()) {
      ASSERT_TRUE(validated) << c.text;
      EXPECT_EQ(validated->registry, *registry);
      EXPECT_EQ(validated->formats_revision.size(), 64u);
      continue;
    }
    ASSERT_FALSE(validated) << c.text;
    EXPECT_EQ(validated.error().message, c.error);
    // Name errors carry I18N_FORMAT_PROFILE_NAME and window errors I18N_FORMAT_PROFILE, neither
    // with a path or related entries.
    EXPECT_EQ(validated.error().code, c.error.find("two_digit") == std::string_view::npos
                                          ? "I18N_FORMAT_PROFILE_NAME"
                                          : "I18N_FORMAT_PROFILE");
    EXPECT_FALSE(validated.error().path);
    EXPECT_TRUE(validated.error().related.empty());
  }
}

TEST(FormatRegistryValidationTest, UnwritableNameIsAJsonError) {
  FormatRegistrySpec registry;
  // The writer refuses this name as not valid UTF-8; the failure appears only when the text is
  // produced.
  registry.unit["\xff"] = UnitProfile{};
  auto text = format_registry_to_json(registry);
  ASSERT_FALSE(text);
  // format_registry_json_error wraps the writer's message unchanged under
  // I18N_FORMAT_PROFILE_JSON.
  const I18nError error = format_registry_json_error(text.error());
  EXPECT_EQ(error.code, "I18N_FORMAT_PROFILE_JSON");
  EXPECT_EQ(error.message, "string is not valid UTF-8");
}

TEST(FormatRegistryTest, YearStartIntegersOfAnyLengthAreCitedAsWritten) {
  // The prefix is 81 characters long, so the reported column, 81 plus the length of the number, is
  // that of its last character.
  const auto year_start = [](const std::string& year) {
    const std::string text =
        R"({"date":{"d":{"length":"short","input":{"mode":"segments","two_digit_year_start":)" +
        year + "}}}}";
    auto registry = read(text);
    return registry ? std::string("ok") : registry.error().message();
  };
  const std::string column = " at line 1 column ";
  // Values past 64 bits, up to 100000 digits, must still be cited exactly as written rather than
  // rejected as a generic overflow.
  for (const std::string& year : {std::string("18446744073709551616"),
                                 std::string("-18446744073709551616"),
                                 std::string("99999999999999999999999"), std::string(100000, '9')}) {
    EXPECT_EQ(year_start(year), "invalid value: integer `" + year + "`, expected i32" + column +
                              std::to_string(81 + year.size()))
        << year.size();
  }
  // -2147483648 is the lowest i32, so it reads; range checking belongs to validation.
  EXPECT_EQ(year_start("-2147483648"), "ok");
  // 1e400 exceeds even a double, so it fails as a number before any i32 check, at column 86 = 81 +
  // 5.
  EXPECT_EQ(year_start("1e400"), "number out of range" + column + "86");
}

}  // namespace
}  // namespace dravo::i18n
