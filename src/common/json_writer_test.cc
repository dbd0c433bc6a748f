/*
 * Tests the JSON string escaping and the Writer's comma placement, error reporting and round trip
 * through the Reader, and also pins fixed outputs of the digest and quoting helpers. Each case
 * compares the written bytes with an expected text, so any change to the escaping rules fails here
 * before it changes content digests.
 */
#include "common/json_writer.h"

#include <gtest/gtest.h>

#include "common/json_reader.h"
#include "common/quote_text.h"
#include "common/sha256.h"

namespace dravo {
namespace {

TEST(JsonWriterTest, EscapesOnlyWhatJsonRequires) {
  const struct {
    std::string_view text;
    std::string_view json;
  } cases[] = {
      {"", R"("")"},
      {"plain/text", R"("plain/text")"},
      {"q\"b\\", R"("q\"b\\")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string_view("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"\x7f\u00e9\u05e9\u2028\U0001F600", "\"\x7f\u00e9\u05e9\u2028\U0001F600\""},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_TRUE(json::write_json_string(out, c.text));
    EXPECT_EQ(out, c.json);
  }
}

TEST(JsonWriterTest, CommasFollowTheNesting) {
  json::Writer w;
  w.begin_object();
  w.string_field("a", "x");
  w.key("b");
  w.begin_array();
  w.uint(0);
  w.int64(-5);
  w.begin_object();
  w.end_object();
  w.begin_array();
  w.end_array();
  w.null();
  w.boolean(true);
  w.end_array();
  // The expected text shows an absent optional written as the member's value null, not as a
  // missing member.
  w.optional_string_field("c", std::nullopt);
  // The largest uint64_t value is used so that the number is formatted in full, with no sign and
  // no wrap.
  w.uint_field("d", 18446744073709551615u);
  w.end_object();
  auto text = std::move(w).finish();
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, R"({"a":"x","b":[0,-5,{},[],null,true],"c":null,"d":18446744073709551615})");
}

TEST(JsonWriterTest, InvalidUtf8IsReported) {
  json::Writer w;
  w.begin_array();
  w.string("ok");
  // The byte 0xFF never occurs in UTF-8, so this string fails; the writer is still driven to the
  // end and the failure only appears through ok() and finish().
  w.string("bad\xff");
  w.end_array();
  EXPECT_FALSE(w.ok());
  auto text = std::move(w).finish();
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().message(), "string is not valid UTF-8");
}

TEST(JsonWriterTest, ReadingWhatWasWrittenGivesTheText) {
  std::string all;
  // Every ASCII character from 1 to 127 is included, so both the escaped and the copied classes
  // must come back unchanged.
  for (int c = 1; c < 0x80; ++c) all.push_back(static_cast<char>(c));
  all += "\u00e9\U0001F600";
  std::string json;
  json::write_json_string(json, all);
  json::Reader reader(json);
  // A failed read yields the empty string, which cannot equal `all`, so a read error also fails
  // the comparison.
  EXPECT_EQ(reader.read_string("a string").value_or(""), all);
}

TEST(Sha256Test, KnownDigests) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(QuoteTextTest, EscapesInvisibleAndCombiningCharacters) {
  const struct {
    std::string_view text;
    std::string_view quoted;
  } cases[] = {
      {"", R"("")"},
      {"it's", R"("it's")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {std::string_view("\0\t\r\n", 4), R"("\0\t\r\n")"},
      {"\x01\x7f", R"("\u{1}\u{7f}")"},
      {"e\u0301", R"("e\u{301}")"},
      {"a\u00a0b c", R"("a\u{a0}b c")"},
      {"\u200e\u00ad\u2028", R"("\u{200e}\u{ad}\u{2028}")"},
      {"caf\u00e9 \u05e9\u05dc\u05d5\u05dd \u4e2d", "\"caf\u00e9 \u05e9\u05dc\u05d5\u05dd \u4e2d\""},
      {"\U000E0001\U0010FFFF", R"("\u{e0001}\u{10ffff}")"},
      {"\xff", R"("\u{fffd}")"},
  };
  for (const auto& c : cases) EXPECT_EQ(quote_text(c.text), c.quoted) << c.text;
}

}  // namespace
}  // namespace dravo
