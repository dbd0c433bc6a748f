/*
 * Checks the JSON pull reader and the record reader against exact message texts, including line
 * and column, so any change in wording or error position shows up here. Whole documents are
 * skimmed with skip_value and finish to cover syntax. The integer readers of each width go through
 * a small dispatcher. A three-field Point record covers the object and array forms, each kind of
 * field presence, and unit variants read with read_unit_variant. Float formatting and lexeme
 * conversion from the number-text helpers are checked alongside.
 */
#include "common/json_reader.h"

#include <gtest/gtest.h>

#include "common/json_number_text.h"
#include "common/json_record.h"

namespace dravo::json {
namespace {

// Reads one whole document with skip_value and returns "ok" or the message.
std::string skim(std::string_view text) {
  Reader reader(text);
  auto status = reader.skip_value();
  // finish runs only after a successful skip, so the first error is the one reported; finish is
  // what turns "1 2" into trailing characters.
  if (status) status = reader.finish();
  return status ? "ok" : status.error().message();
}

TEST(JsonReaderTest, SyntaxErrors) {
  const struct {
    std::string_view text;
    std::string_view message;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 1"},
      {"{\n", "EOF while parsing an object at line 2 column 1"},
      {"tru\n", "expected ident at line 2 column 1"},
      {"  null  ", "ok"},
      {"[1, 2.5e-3, -0, \"\\u00e9\\ud83d\\ude00\", {\"a\": [true, false]}]", "ok"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulx", "expected ident at line 1 column 4"},
      {"x", "expected value at line 1 column 1"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"\"\\u12g4\"", "invalid escape at line 1 column 7"},
      {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\ud800x\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
      {"01", "invalid number at line 1 column 2"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-a", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.x", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e+x", "invalid number at line 1 column 4"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"{}\n\n  x", "trailing characters at line 3 column 3"},
      {"[\"é\", x]", "expected value at line 1 column 7"},
  };
  for (const auto& c : cases) EXPECT_EQ(skim(c.text), c.message) << c.text;
}

// A hundred nested arrays still read. A hundred thousand opening brackets fail at column 128,
// which matches kMaxDepth, so the reader stops long before the input runs out.
TEST(JsonReaderTest, DepthIsBounded) {
  EXPECT_EQ(skim(std::string(100, '[') + std::string(100, ']')), "ok");
  const std::string deep(100000, '[');
  EXPECT_EQ(skim(deep), "recursion limit exceeded at line 1 column 128");
}

// Every escape form, a surrogate pair and a raw two-byte character must decode to the same UTF-8
// bytes as the C++ literal; the escaped and raw é give identical bytes.
TEST(JsonReaderTest, StringsDecode) {
  Reader reader(R"("a\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00é")");
  auto text = reader.read_string("a string");
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "a\"\\/\b\f\n\r\t\u00e9\U0001F600\u00e9");
}

// An integer field of each width against one JSON value.
std::string integer(std::string_view text, char width) {
  Reader reader(text);
  const auto message = [](const auto& result) {
    return result ? std::string("ok") : result.error().message();
  };
  // 'i' and 'u' pick read_i32 and read_u32; any other letter falls through to read_usize, so the
  // 's' case reads the platform size type.
  switch (width) {
    case 'i': return message(reader.read_i32());
    case 'u': return message(reader.read_u32());
    default: return message(reader.read_usize());
  }
}

// Errors found after the number point at its last digit, e.g. "3000000000" at column 10. "-0"
// counts as an integer and fits u32. A fraction or an exponent makes the value floating point even
// when it is whole: "1e3" is cited as `1000.0`. 10^20, beyond 64 bits, is cited as the nearest
// float `1e20`. 1e400, which no double can hold, is "number out of range". The usize case of
// 18446744073709551615 holds only where size_t is 64 bits wide.
TEST(JsonReaderTest, IntegersAreExact) {
  const struct {
    std::string_view text;
    char width;
    std::string_view message;
  } cases[] = {
      {"-2147483648", 'i', "ok"},
      {"2147483647", 'i', "ok"},
      {"-0", 'u', "ok"},
      {"3000000000", 'i', "invalid value: integer `3000000000`, expected i32 at line 1 column 10"},
      {"-2147483649", 'i', "invalid value: integer `-2147483649`, expected i32 at line 1 column 11"},
      {"-1", 'u', "invalid value: integer `-1`, expected u32 at line 1 column 2"},
      {"4294967296", 'u', "invalid value: integer `4294967296`, expected u32 at line 1 column 10"},
      {"18446744073709551615", 's', "ok"},
      {"1.5", 'u', "invalid type: floating point `1.5`, expected u32 at line 1 column 3"},
      {"1e3", 'i', "invalid type: floating point `1000.0`, expected i32 at line 1 column 3"},
      {"1e16", 'i', "invalid type: floating point `1e16`, expected i32 at line 1 column 4"},
      {"100000000000000000000", 'i',
       "invalid type: floating point `1e20`, expected i32 at line 1 column 21"},
      {"1e400", 'i', "number out of range at line 1 column 5"},
      {"\"3\"", 'u', "invalid type: string \"3\", expected u32 at line 1 column 3"},
      {"null", 'i', "invalid type: null, expected i32 at line 1 column 4"},
      {"true", 'i', "invalid type: boolean `true`, expected i32 at line 1 column 4"},
      {" [1]", 'i', "invalid type: sequence, expected i32 at line 1 column 1"},
      {"{}", 'i', "invalid type: map, expected i32 at line 1 column 1"},
      {"\n\n[]", 'i', "invalid type: sequence, expected i32 at line 3 column 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(integer(c.text, c.width), c.message) << c.text;
}

// Unlike read_i32, out-of-range integers are quoted digit for digit whatever their length: the
// hundred-thousand-digit number comes back whole, with its last digit at column 100000. Fractions
// and unrepresentable exponents are still refused as in read_i32.
TEST(JsonReaderTest, IntegersOfAnyLengthAreCitedAsWritten) {
  const std::string huge(100000, '7');
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"-2147483648", "ok"},
      {"-0", "ok"},
      {"2147483648", "invalid value: integer `2147483648`, expected i32 at line 1 column 10"},
      {"18446744073709551616",
       "invalid value: integer `18446744073709551616`, expected i32 at line 1 column 20"},
      {"-99999999999999999999",
       "invalid value: integer `-99999999999999999999`, expected i32 at line 1 column 21"},
      {huge, "invalid value: integer `" + huge + "`, expected i32 at line 1 column 100000"},
      {"1.5", "invalid type: floating point `1.5`, expected i32 at line 1 column 3"},
      {"1e400", "number out of range at line 1 column 5"},
      {"\"3\"", "invalid type: string \"3\", expected i32 at line 1 column 3"},
  };
  for (const auto& c : cases) {
    Reader reader(c.text);
    const auto value = reader.read_i32_integer();
    EXPECT_EQ(value ? std::string("ok") : value.error().message(), c.message) << c.text.size();
  }
}

// Plain decimal form is used up to 1e15 and from 1e-5, with ".0" added to whole values; beyond
// those bounds the exponent form is used. lexeme_to_double turns underflow into 0 and overflow
// into nullopt, and a zero mantissa gives 0 whatever its exponent.
TEST(JsonReaderTest, FloatTexts) {
  const struct {
    double value;
    std::string_view text;
  } cases[] = {
      {1.5, "1.5"},     {100000, "100000.0"}, {1e15, "1000000000000000.0"}, {1e16, "1e16"},
      {0.0001, "0.0001"}, {1e-5, "0.00001"}, {1e-6, "1e-6"},     {-2.5e-7, "-2.5e-7"},          {-0.0, "-0.0"},
      {123.456, "123.456"}, {1.2345e20, "1.2345e20"},
  };
  for (const auto& c : cases) EXPECT_EQ(shortest_float_text(c.value), c.text);
  EXPECT_EQ(lexeme_to_double("1e-400"), 0.0);
  EXPECT_EQ(lexeme_to_double("1e400"), std::nullopt);
  EXPECT_EQ(lexeme_to_double("0.000e999999999999"), 0.0);
}

// The checkpoint is taken right after the key, so restore goes back to the array value. peek then
// sees kArray again, and after a second skip the key "b" still reads, which shows that depth and
// first_ come back along with the position. value_or(true) makes a failed next_key fail the false
// expectation.
TEST(JsonReaderTest, SaveAndRestore) {
  Reader reader(R"({"a":[1,2],"b":3})");
  ASSERT_TRUE(reader.begin_object("a map"));
  std::string key;
  ASSERT_TRUE(reader.next_key(key));
  const Reader::Checkpoint mark = reader.save();
  ASSERT_TRUE(reader.skip_value());
  reader.restore(mark);
  EXPECT_EQ(reader.peek(), Next::kArray);
  ASSERT_TRUE(reader.skip_value());
  ASSERT_TRUE(reader.next_key(key));
  EXPECT_EQ(key, "b");
  EXPECT_EQ(reader.read_u32().value_or(0), 3u);
  EXPECT_EQ(reader.next_key(key).value_or(true), false);
  EXPECT_TRUE(reader.end_object());
  EXPECT_TRUE(reader.finish());
}

// A record of three fields with each kind of presence, read as a test double
// of the typed readers: x is required, y optional (array form needs it), z
// defaulted.
constexpr FieldSpec kPointFields[] = {
    {"x", Presence::kRequired}, {"y", Presence::kOptional}, {"z", Presence::kDefault}};
constexpr std::string_view kColors[] = {"red", "green", "blue"};

std::string read_point(std::string_view text, UnknownKeys unknown) {
  const RecordSpec spec{"struct Point", "struct Point with 2 elements", kPointFields, unknown};
  Reader reader(text);
  RecordReader record(reader, spec);
  std::string out;
  auto status = [&]() -> Status {
    DRAVO_JSON_TRY(record.begin());
    while (true) {
      auto field = record.next();
      if (!field) return std::unexpected(field.error());
      if (*field == RecordReader::kEnd) break;
      // next returns indices in kPointFields order: 0 is x, 1 is y and 2 is z. y takes null in
      // place of a number, and z is a unit variant of kColors.
      if (*field == 0) {
        auto x = reader.read_i32();
        if (!x) return std::unexpected(x.error());
        out += "x=" + std::to_string(*x) + ";";
      } else if (*field == 1) {
        if (reader.peek() == Next::kNull) {
          DRAVO_JSON_TRY(reader.read_null("u32"));
          out += "y=null;";
        } else {
          auto y = reader.read_u32();
          if (!y) return std::unexpected(y.error());
          out += "y=" + std::to_string(*y) + ";";
        }
      } else {
        auto z = read_unit_variant(reader, kColors);
        if (!z) return std::unexpected(z.error());
        out += "z=" + std::string(kColors[*z]) + ";";
      }
    }
    // finish after the record catches anything beyond its closing bracket, as in {"x":1} x.
    return reader.finish();
  }();
  return status ? out : status.error().message();
}

// In {"y":1} the missing x is reported at the closing brace, column 7. [1] has length 1 because y
// is optional rather than defaulted, so the array form needs it. In [1,2,"red",4] the fourth value
// is trailing. "Red" fails because variant names are matched exactly. A null z is neither string
// nor object, so the error is "expected value" at its n, column 12. In the key "qé" the é counts
// as one column.
TEST(JsonRecordTest, ObjectAndArrayForms) {
  const struct {
    std::string_view text;
    std::string_view result;
  } cases[] = {
      {R"({"y":2,"x":1})", "y=2;x=1;"},
      {R"({"x":1})", "x=1;"},
      {R"([1,null])", "x=1;y=null;"},
      {R"([1,2,"blue"])", "x=1;y=2;z=blue;"},
      {R"({"x":1,"z":{"green":null}})", "x=1;z=green;"},
      {R"({"x":1,"w":2})", "unknown field `w`, expected one of `x`, `y`, `z` at line 1 column 10"},
      {R"({"x":1,"x":2})", "duplicate field `x` at line 1 column 10"},
      {R"({"y":1})", "missing field `x` at line 1 column 7"},
      {R"([1])", "invalid length 1, expected struct Point with 2 elements at line 1 column 3"},
      {R"([])", "invalid length 0, expected struct Point with 2 elements at line 1 column 2"},
      {R"([1,2,"red",4])", "trailing characters at line 1 column 12"},
      {R"(null)", "invalid type: null, expected struct Point at line 1 column 4"},
      {R"("p")", "invalid type: string \"p\", expected struct Point at line 1 column 3"},
      {R"({"x":1,"z":"pink"})", "unknown variant `pink`, expected one of `red`, `green`, `blue` at line 1 column 17"},
      {R"({"x":1,"z":"Red"})", "unknown variant `Red`, expected one of `red`, `green`, `blue` at line 1 column 16"},
      {R"({"x":1,"z":null})", "expected value at line 1 column 12"},
      {R"({"x":1,"z":{"red":1}})", "invalid type: integer `1`, expected unit at line 1 column 19"},
      {R"({"x":1,"z":{"red":null,"x":null}})", "expected value at line 1 column 22"},
      {R"({"x":1,"z":{1:null}})", "invalid type: integer `1`, expected variant identifier at line 1 column 13"},
      {R"({"x":1,"z":{}})", "expected value at line 1 column 13"},
      {R"({"x":1} x)", "trailing characters at line 1 column 9"},
      {"{\"x\":1,\n \"q\u00e9\":2}", "unknown field `q\u00e9`, expected one of `x`, `y`, `z` at line 2 column 5"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_point(c.text, UnknownKeys::kReject), c.result) << c.text;
}

// With kSkip an unknown key's value is still read by skip_value, so [1,} fails at the brace,
// column 15, instead of being ignored.
TEST(JsonRecordTest, SkippedKeysMustStillBeWellFormed) {
  EXPECT_EQ(read_point(R"({"note":[1,{"a":null}],"x":1,"w":2})", UnknownKeys::kSkip), "x=1;");
  EXPECT_EQ(read_point(R"({"x":1,"w":[1,})", UnknownKeys::kSkip), "expected value at line 1 column 15");
}

// one_of quotes one name alone, joins two with "or" and uses "one of" for more; an empty field
// list gets its own wording.
TEST(JsonRecordTest, ListsOfAlternatives) {
  constexpr std::string_view one[] = {"day"};
  constexpr std::string_view two[] = {"and", "or"};
  EXPECT_EQ(unknown_variant("week", one), "unknown variant `week`, expected `day`");
  EXPECT_EQ(unknown_variant("x", two), "unknown variant `x`, expected `and` or `or`");
  EXPECT_EQ(unknown_field("rounding", {}), "unknown field `rounding`, there are no fields");
}

}  // namespace
}  // namespace dravo::json
