/*
 * Checks the fast readers of message-argument JSON against the general one. Every text
 * read_plain_message_args takes must give the same names, types and values, in the same order, as
 * parse_message_args. Texts with escapes, repeated names, extra or missing members, non-ASCII
 * names or bad UTF-8 must be refused, so the general reader handles them. ArgsTemplate must read
 * only texts of its exact spaced layout and shape order, and must set the plain_ascii mark. The
 * string-set readers must answer as a sorted set without repeats, and PlainArgs copies and moves
 * must keep their arguments.
 */
#include "catalog/plain_message_args.h"

#include <gtest/gtest.h>

#include <string>

#include "catalog/message_resolution.h"

namespace dravo::i18n {
namespace {

// What the plain reader takes, the general reader reads the same.
TEST(PlainMessageArgsTest, TakesOnlyWhatTheGeneralReaderReadsAlike) {
  // Object and pair forms, either key order inside an object, whitespace around tokens, multi-byte
  // UTF-8 and empty strings all count as plain.
  const char* taken[] = {
      "{}",
      " { } ",
      R"({"name":{"type":"str","value":"Ann"}})",
      R"({"name":{"value":"Ann","type":"str"}})",
      R"({"n":["int","5"],"a":["str","x y"]})",
      "{\n \"n\" : [ \"int\" , \"5\" ] \t}\r\n",
      "{\"v\":[\"str\",\"caf\u00e9 \u2615 \u2028\"]}",
      R"({"v":["str",""],"w":{"type":"","value":""}})",
  };
  for (const char* text : taken) {
    auto plain = read_plain_message_args(text);
    ASSERT_TRUE(plain) << text;
    auto general = parse_message_args(text);
    ASSERT_TRUE(general) << text;
    ASSERT_EQ(plain->size(), general->size()) << text;
    // The plain list is walked alongside the general map, so the plain reader must give its
    // arguments in the map's iteration order, as in the case listing "n" before "a".
    auto it = general->begin();
    for (const PlainArg& arg : *plain) {
      EXPECT_EQ(arg.name, it->first) << text;
      EXPECT_EQ(arg.type, it->second.type) << text;
      EXPECT_EQ(arg.value, it->second.value) << text;
      ++it;
    }
  }
}

TEST(PlainMessageArgsTest, LeavesEverythingElseToTheGeneralReader) {
  // Each text here must be refused, even where the general reader would accept it, so the caller
  // falls back to parse_message_args and its errors.
  const char* left[] = {
      "",
      "[]",
      "{",
      R"({"a":["str","x"]} x)",
      R"({"a":["str","x"],})",
      R"({"a":["str","x\"y"]})",           // an escape
      R"({"a":["str","x\u0041"]})",         // an escape
      "{\"a\":[\"str\",\"x\ty\"]}",         // a raw control character
      R"({"a":["str","x"],"a":["int","1"]})",  // a repeated name: the later wins
      R"({"a":["str","x","y"]})",
      R"({"a":["str"]})",
      R"({"a":{"type":"str"}})",
      R"({"a":{"type":"str","value":"x","more":"y"}})",
      R"({"a":{"type":"str","type":"int","value":"x"}})",
      R"({"a":["str",5]})",
      R"({"é":["str","x"]})",               // names outside ASCII
      "{\"a\":[\"str\",\"\xff\"]}",          // not UTF-8
      "{\"a\":[\"str\",\"\xed\xa0\x80\"]}",  // a surrogate
  };
  for (const char* text : left) EXPECT_FALSE(read_plain_message_args(text)) << text;
}

// Strings are read several bytes at a time: a byte that ends or refuses a
// string is found wherever it stands in a long one.
TEST(PlainMessageArgsTest, FindsEveryBytePositionInLongStrings) {
  struct Insert {
    std::string_view bytes;
    bool taken;
  };
  // Printable bytes, DEL and valid two- and three-byte UTF-8 are taken. A backslash escape, a
  // control byte below 0x20 or an invalid byte must be refused.
  const Insert inserts[] = {
      {"!", true}, {"\x7f", true}, {" ", true}, {"\xc3\xa9", true}, {"\xe2\x81\xa8", true},
      {"\\\"", false}, {"\\n", false}, {"\t", false}, {"\x1f", false}, {"\xff", false},
  };
  for (const Insert& insert : inserts) {
    // Inserting at each of positions 0 through 24 of a run of 24 'v's puts the byte at every
    // offset within a multi-byte step, including the very start and end of the value.
    for (size_t at = 0; at <= 24; ++at) {
      std::string value(24, 'v');
      value.insert(at, insert.bytes);
      // The pair form with a long name and the object form with a short one start the value at
      // different offsets in the text.
      for (const std::string& text :
           {R"({"long_argument_name":["str",")" + value + R"("]})",
            R"({"n":{"type":"str","value":")" + value + R"("}})"}) {
        auto plain = read_plain_message_args(text);
        ASSERT_EQ(plain.has_value(), insert.taken) << text;
        if (!plain) continue;
        auto general = parse_message_args(text);
        ASSERT_TRUE(general) << text;
        ASSERT_EQ(plain->size(), 1u);
        EXPECT_EQ((*plain)[0].value, general->begin()->second.value) << text;
        EXPECT_EQ((*plain)[0].name, general->begin()->first) << text;
      }
    }
  }
}

// A template reads what the plain reader reads, for the texts of its form,
// and leaves every other text.
TEST(PlainMessageArgsTest, TemplatesReadTheirFormAlike) {
  // The template expects "a" of type str, then "n" of type int, in that order.
  const std::pair<std::string_view, std::string_view> shape[] = {{"a", "str"}, {"n", "int"}};
  const auto made = ArgsTemplate::make(shape);
  ASSERT_TRUE(made);
  // Taken texts have exactly one space after each colon and comma. Values are read as text only,
  // so "café" passes as an int value.
  const char* taken[] = {
      R"({"a": {"type": "str", "value": "Ann"}, "n": {"type": "int", "value": "5"}})",
      R"({"a": {"type": "str", "value": ""}, "n": {"type": "int", "value": "café"}})",
      ("{\"a\": {\"type\": \"str\", \"value\": \"\xe2\x81\xa8 x\"}, "
       "\"n\": {\"type\": \"int\", \"value\": \"1\"}}"),
  };
  for (const char* text : taken) {
    PlainArgs read;
    ASSERT_TRUE(made->read(text, read)) << text;
    auto plain = read_plain_message_args(text);
    ASSERT_TRUE(plain) << text;
    ASSERT_EQ(read.size(), plain->size()) << text;
    for (size_t i = 0; i < read.size(); ++i) {
      EXPECT_EQ(read[i].name, (*plain)[i].name) << text;
      EXPECT_EQ(read[i].type, (*plain)[i].type) << text;
      EXPECT_EQ(read[i].value, (*plain)[i].value) << text;
    }
  }
  // These are refused: too few arguments, the wrong order, no spaces, a wrong type, a raw quote in
  // a value, a trailing space or brace, a missing closing brace, and bad UTF-8.
  const char* left[] = {
      "",
      "{}",
      R"({"n": {"type": "int", "value": "5"}, "a": {"type": "str", "value": "Ann"}})",
      R"({"a":{"type":"str","value":"Ann"},"n":{"type":"int","value":"5"}})",
      R"({"a": {"type": "int", "value": "1"}, "n": {"type": "int", "value": "5"}})",
      R"({"a": {"type": "str", "value": "A"nn"}, "n": {"type": "int", "value": "5"}})",
      R"({"a": {"type": "str", "value": "Ann"}, "n": {"type": "int", "value": "5"}} )",
      R"({"a": {"type": "str", "value": "Ann"}, "n": {"type": "int", "value": "5"}}})",
      R"({"a": {"type": "str", "value": "Ann"}, "n": {"type": "int", "value": "5"})",
      ("{\"a\": {\"type\": \"str\", \"value\": \"\xff\"}, "
       "\"n\": {\"type\": \"int\", \"value\": \"1\"}}"),
  };
  for (const char* text : left) {
    PlainArgs read;
    EXPECT_FALSE(made->read(text, read)) << text;
  }
  // Values of ASCII bytes from 0x20 up are marked as such; any other byte,
  // at any place in a value, leaves the mark off.
  const struct {
    const char* text;
    bool plain_ascii;
  } marked[] = {
      {R"({"a": {"type": "str", "value": "Ann"}, "n": {"type": "int", "value": "5"}})", true},
      {R"({"a": {"type": "str", "value": ""}, "n": {"type": "int", "value": "12345678901"}})", true},
      {"{\"a\": {\"type\": \"str\", \"value\": \"\x7f~ \"}, "
       "\"n\": {\"type\": \"int\", \"value\": \"1\"}}",
       true},
      {R"({"a": {"type": "str", "value": "café"}, "n": {"type": "int", "value": "5"}})", false},
      {R"({"a": {"type": "str", "value": "abcdefgh"}, "n": {"type": "int", "value": "12345678é"}})",
       false},
  };
  // The last case puts é after eight ASCII bytes of the second value, so the mark must account for
  // bytes past the first eight.
  for (const auto& [text, plain_ascii] : marked) {
    PlainArgs read;
    ASSERT_TRUE(made->read(text, read)) << text;
    EXPECT_EQ(read.plain_ascii(), plain_ascii) << text;
  }
  PlainArgs none;
  // An empty shape reads "{}" into no arguments. A name holding a quote cannot be made into a
  // template.
  EXPECT_TRUE(ArgsTemplate::make({})->read("{}", none));
  EXPECT_TRUE(none.empty());
  const std::pair<std::string_view, std::string_view> quoted[] = {{"a\"b", "str"}};
  EXPECT_FALSE(ArgsTemplate::make(quoted));
}

TEST(PlainMessageArgsTest, StringSets) {
  using Set = std::vector<std::string_view>;
  // The set comes back sorted with repeats dropped, so ["b","a","b"] gives a, b.
  EXPECT_EQ(read_plain_string_set("[]"), Set{});
  EXPECT_EQ(read_plain_string_set(R"( ["b", "a","b"] )"), (Set{"a", "b"}));
  // Empty text, an object, an unclosed or trailing-comma list, an escape, a non-string element,
  // trailing text and null are all refused.
  for (const char* left : {"", "{}", "[", R"(["a",])", R"(["a\"b"])", R"(["a",1])", R"(["a"] x)", "null"})
    EXPECT_FALSE(read_plain_string_set(left)) << left;
}

// The set comparison answers as comparing read_plain_string_set's set
// would, for lists in order and out of it.
TEST(PlainMessageArgsTest, StringSetEqualsAsTheSetRead) {
  const std::vector<std::string_view> ab = {"a", "b"};
  const std::vector<std::string_view> none;
  // Order and repeats don't matter: ["b","a","b"] equals {a, b}.
  for (const char* text : {R"(["a","b"])", R"( [ "b", "a" ] )", R"(["a","b","a"])", R"(["b","a","b"])"})
    EXPECT_TRUE(plain_string_set_equals(text, ab)) << text;
  // A missing, extra or different name, an empty list, or malformed text all answer false rather
  // than an error.
  for (const char* text : {R"(["a"])", R"(["b"])", R"(["a","b","c"])", R"(["a","c"])", "[]", R"(["a",])",
                           R"(["a","b"] x)", R"(["a","b\"])", R"(["b","a",1])", "null"})
    EXPECT_FALSE(plain_string_set_equals(text, ab)) << text;
  EXPECT_TRUE(plain_string_set_equals("[]", none));
  EXPECT_FALSE(plain_string_set_equals(R"(["a"])", none));
}

// Copies and moves carry the arguments held, in place or spilled.
TEST(PlainMessageArgsTest, CopiesCarryTheArgumentsHeld) {
  static const std::string_view kNames[] = {"a", "b", "c", "d", "e", "f", "g", "h"};
  // The counts cover no arguments, a few, exactly the in-place count, and eight.
  for (size_t count : {size_t{0}, size_t{3}, PlainArgs::kInPlace, size_t{8}}) {
    PlainArgs args;
    for (size_t i = 0; i < count; ++i) args.push_back({kNames[i], "str", kNames[i]});
    args.set_plain_ascii(true);
    PlainArgs copied(args);
    PlainArgs assigned;
    assigned = copied;
    // The move takes from copied, which is not read afterwards. Assignment and the move must both
    // carry the plain_ascii mark set above.
    PlainArgs moved(std::move(copied));
    for (const PlainArgs* made : {&args, &assigned, &moved}) {
      ASSERT_EQ(made->size(), count);
      EXPECT_TRUE(made->plain_ascii());
      for (size_t i = 0; i < count; ++i) EXPECT_EQ((*made)[i].name, kNames[i]);
    }
    // clear() drops both the arguments and the plain_ascii mark.
    moved.clear();
    EXPECT_TRUE(moved.empty());
    EXPECT_FALSE(moved.plain_ascii());
  }
}

}  // namespace
}  // namespace dravo::i18n
