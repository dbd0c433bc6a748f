/*
 * Tests PythonWriter by the exact text it leaves in a string: containers and their trailing
 * commas, the joining of adjacent text() calls into one triple-quoted block, escaping checked
 * against render_python_value, recorded item starts, whole items and text runs written at a raw
 * cursor, decimal offsets, and a buffer that grows over many writes. Each test reads the string
 * only after the writer is destroyed or finish() is called, because until then the string may
 * still hold spare room past what was written.
 */
#include "template/compiler_python_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "template/compiled_value.h"

namespace dravo::template_compiler {
namespace {

TEST(PythonWriterTest, ContainersAndValues) {
  // The writer appends after what the string already holds, so this prefix must come through
  // unchanged.
  std::string out = "x = ";
  {
    // The inner scope ends before the check, so the destructor's finish() trims the spare room
    // first.
    PythonWriter w(out);
    w.open_list();
    w.open_call("f");
    w.code("source");
    // The largest 64-bit value, twenty digits, checks that a span writes its widest offsets in
    // full.
    w.span(0, 18446744073709551615u);
    w.open_tuple();
    // An empty tuple closes as "()", while one with items closes as ",)".
    w.close_tuple();
    w.open_tuple();
    w.str("a\nb");
    w.close_tuple();
    w.bool_value(false);
    w.int_value(7);
    // A call closes with ")" with or without items, so no trailing comma follows 7.
    w.close_call();
    w.open_list();
    w.close_list();
    w.open_call("g");
    w.close_call();
    // The outer list has items, so it closes as ",]".
    w.close_list();
  }
  EXPECT_EQ(out, R"(x = [f(source, (0, 18446744073709551615,), (), ("a\nb",), False, 7), [], g(),])");
}

TEST(PythonWriterTest, AdjacentTextMakesOneBlock) {
  std::string out;
  PythonWriter w(out);
  w.open_list();
  w.text("<p ");
  w.text("class=\"x\">\n");
  // Empty text joins the open block and changes nothing.
  w.text("");
  w.code("source");
  // After code() has ended the block, empty text still opens a new one, which shows as an empty
  // block in the expected output.
  w.text("");
  w.text_block("a");
  // text_block() ends any open block and is never joined itself, so "b" starts a new block, which
  // "c" then joins.
  w.text("b");
  w.text("c");
  w.close_list();
  // The writer is still alive at the check, so finish() is called here to trim the string.
  w.finish();
  EXPECT_EQ(out, "[\"\"\"<p class=\\\"x\\\">\n\"\"\", source, \"\"\"\"\"\", \"\"\"a\"\"\", \"\"\"bc\"\"\",]");
}

TEST(PythonWriterTest, EscapesAsTheValueRenderingDoes) {
  // The explicit length keeps the embedded NUL bytes, which a plain char pointer would cut off; a
  // two-byte UTF-8 sequence follows.
  const std::string text = std::string("q\"b\\c\r\n\t\x01\x7F\0z", 13) + "\xC3\xA9";
  std::string out;
  {
    PythonWriter w(out);
    w.open_tuple();
    w.text_block(text);
    w.str(text);
    w.close_tuple();
  }
  // Both texts go through the writer and through the value renderer, so the two must escape every
  // byte the same way.
  EXPECT_EQ(out, render_python_value(tuple(values_of(text_block(text), str(text)))));
}

TEST(PythonWriterTest, RecordsWhereOutermostItemsStart) {
  std::string out;
  std::vector<std::size_t> starts;
  {
    PythonWriter w(out);
    // Starts are recorded only while exactly one container is open. The list opened next is that
    // container, so the call's own arguments 1 and 2 are not recorded.
    w.record_item_starts(&starts);
    w.open_list();
    w.text("a");
    w.text("b");
    w.open_call("f");
    w.int_value(1);
    w.int_value(2);
    w.close_call();
    w.text("c");
    w.close_list();
  }
  ASSERT_EQ(out, R"(["""ab""", f(1, 2), """c""",])");
  // "[" takes offset 0, so """ab""" starts at 1 and ends at 8. After ", " comes f(1, 2) at 11
  // through 17, and after another ", " comes """c""" at 20.
  EXPECT_EQ(starts, (std::vector<std::size_t>{1, 11, 20}));
}

// A whole item or a text run, written into room made once, must read as the
// same values written piece by piece, for texts that need no escape, some,
// or the most (every byte a four-byte \xNN), short and long.
TEST(PythonWriterTest, WholeItemsAndTextRunsWriteAsThePiecesDo) {
  const std::string texts[] = {
      "",
      "a",
      "d-title",
      std::string("q\"\\\x01", 4),
      "tab\there\n",
      std::string(40, '\x01'),
      std::string(9, '"'),
      "caf\xC3\xA9 \xE2\x80\xA8 line\r\nfeed",
      std::string(300, 'x') + "\x7F",
  };
  for (const std::string& text : texts) {
    std::string pieces;
    {
      PythonWriter w(pieces);
      w.open_list();
      w.text("<");
      w.text(text);
      w.text(" k=");
      w.text(text);
      w.open_source_call("Attr", 3, 1234567);
      w.text_block(text);
      w.str(text);
      w.bool_value(true);
      w.close_call();
      w.close_list();
    }
    std::string whole;
    {
      PythonWriter w(whole);
      w.open_list();
      // The bound covers "<" (1 byte), " k=" (3 bytes) and two escaped texts. The opening quotes
      // of the block are written by begin_text_run itself, and the closing ones by close_list.
      char* run = w.begin_text_run(1 + 2 * max_python_escaped_size(text.size()) + 3);
      run = put_at(run, "<");
      run = put_text_at(run, text);
      run = put_at(run, " k=");
      run = put_text_at(run, text);
      w.end_text_run(run);
      // The bound covers "Attr" (4 bytes), the head, the two ", " separators (2 bytes each), the
      // block, the str, and ", True)" (7 bytes).
      char* p = w.begin_whole(4 + kMaxSourceCallHeadSize + 2 + max_text_block_size(text.size()) +
                              2 + max_str_size(text.size()) + 7);
      p = put_source_call_head_at(p, "Attr", 3, 1234567);
      // Piece by piece, begin_item writes these separators. In a whole item they are written
      // explicitly.
      p = put_at(p, ", ");
      p = put_text_block_at(p, text);
      p = put_at(p, ", ");
      p = put_str_at(p, text);
      p = put_at(p, ", True)");
      // begin_whole already counted the item in the list, so close_list writes ",]" as it does for
      // the piecewise output.
      w.end_whole(p);
      w.close_list();
    }
    // The text is printed on failure, so the failing case can be identified.
    EXPECT_EQ(whole, pieces) << text;
  }
}

// Offsets at every change of digit count, and either side of 32 bits, are
// written as std::to_string writes them.
TEST(PythonWriterTest, SpansWriteOffsetsInDecimal) {
  // Two of these offsets lie just below and just at 2^32.
  std::vector<std::size_t> offsets = {0, 1, 4294967295u, 4294967296u, 18446744073709551615u};
  std::size_t power = 1;
  for (int digits = 1; digits <= 19; ++digits) {
    power *= 10;
    // For each digit count d from 1 to 19, this adds 10^d - 1, 10^d, 10^d + 1 and 2 * 10^d - 1.
    offsets.insert(offsets.end(), {power - 1, power, power + 1, 2 * power - 1});
  }
  for (const std::size_t start : offsets) {
    std::string out;
    {
      PythonWriter w(out);
      // No container is open, so no separator is written and the output is the tuple alone. start
      // / 3 usually has fewer digits than start, which exercises both numbers.
      w.span(start, start / 3);
    }
    EXPECT_EQ(out, "(" + std::to_string(start) + ", " + std::to_string(start / 3) + ",)");
  }
}

// 20000 numbers are written past any first room, so the buffer has to grow many times, and the
// check shows that everything written before each growth is kept.
TEST(PythonWriterTest, LongOutputGrowsIntact) {
  std::string out;
  std::string expected = "[";
  {
    PythonWriter w(out);
    w.open_list();
    for (int i = 0; i < 20000; ++i) {
      w.int_value(static_cast<std::size_t>(i));
      expected += std::to_string(i) + ", ";
    }
    w.close_list();
  }
  // The last ", " becomes ",]", which is how the list closes when it has items.
  expected.replace(expected.size() - 2, 2, ",]");
  EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace dravo::template_compiler
