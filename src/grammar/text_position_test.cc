#include "grammar/text_position.h"

#include <gtest/gtest.h>

#include <string>

namespace dravo::grammar {
namespace {

TEST(TextPositionTest, LinesEndAtLineFeedOnly) {
  std::string text = "a\r\nb\rc\n";
  EXPECT_EQ(line_column(text, 0), (LineColumn{1, 1}));
  EXPECT_EQ(line_column(text, 2), (LineColumn{1, 3}));  // the LF
  EXPECT_EQ(line_column(text, 3), (LineColumn{2, 1}));
  EXPECT_EQ(line_column(text, 5), (LineColumn{2, 3}));  // a CR is a character
  EXPECT_EQ(line_column(text, 7), (LineColumn{3, 1}));
}

TEST(TextPositionTest, MalformedBytesAreSingleCharacters) {
  std::string text = "\xe2\x82\xac\xe2\x82x\xff\xed\xa0\x80";
  EXPECT_EQ(char_length_at(text, 0), 3u);  // a well-formed euro sign
  EXPECT_EQ(char_length_at(text, 3), 1u);  // a truncated sequence
  EXPECT_EQ(char_length_at(text, 7), 1u);  // 0xFF
  EXPECT_EQ(char_length_at(text, 8), 1u);  // an encoded surrogate
  EXPECT_EQ(count_chars(text), 8u);
  EXPECT_EQ(decode_code_point(text, 0), 0x20AC);
  EXPECT_EQ(decode_code_point(text, 3), -1);
  EXPECT_EQ(previous_char_start(text, 3), 0u);
  EXPECT_EQ(previous_char_start(text, 5), 4u);
}

// The index agrees with the plain scan at every offset, across block edges,
// multibyte characters, line breaks and malformed bytes.
TEST(TextPositionTest, LineIndexAgreesWithScan) {
  std::string text;
  for (int i = 0; i < 40; ++i) {
    text += "ab\xc3\xa9\t\xe2\x82\xac";
    if (i % 3 == 0) text += "\r\n";
    if (i % 7 == 0) text += "\xf0\x9f\x98\x80\xff";
    if (i % 11 == 0) text += std::string(70, 'x') + "\n\n";
  }
  LineIndex index(text);
  for (std::size_t offset = 0;; offset += char_length_at(text, offset)) {
    EXPECT_EQ(index.at(offset), line_column(text, offset)) << offset;
    if (offset == text.size()) break;
  }
  EXPECT_EQ(LineIndex("").at(0), (LineColumn{1, 1}));
}

}  // namespace
}  // namespace dravo::grammar
