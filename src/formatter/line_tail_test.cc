#include "formatter/line_tail.h"

#include <gtest/gtest.h>

#include <string>

#include "formatter/span_checks.h"

namespace dravo::formatter {
namespace {

// The text that stays after position 0 of `text`, up to `stop`.
std::string tail(std::string_view text, size_t stop = std::string_view::npos) {
  const TextIndex index(text);
  const size_t chars = fixed_line_tail(index, 0, stop);
  // The cases are ASCII: characters are bytes.
  return std::string(text.substr(0, std::min(chars, text.size())));
}

TEST(FixedLineTail, EndsWhereTheLineMayBreak) {
  struct Case {
    const char* text;
    const char* tail;
  };
  const Case cases[] = {
      // Text to the end of the line, or to a break of the text.
      {" items in your cart.</p>", " items in your cart.</p>"},
      {" items\n  in your cart", " items"},
      {" items\r\nmore", " items"},
      // The next expression may break after its "{{".
      {" and more {{ x }} tail", " and more {{"},
      // Comments never break the line, whatever they hold.
      {" a {# {{ x }} <a href> #} b", " a {# {{ x }} <a href> #} b"},
      {" a <!-- {{ <a href=x> --> b", " a <!-- {{ <a href=x> --> b"},
      // A bare inline tag, a void one and an end tag never break; a tag with
      // attributes or comments may break after its name, and a block
      // element's body after its ">".
      {" in your <b>cart</b>, <br/> <img> then", " in your <b>cart</b>, <br/> <img> then"},
      {" see <a href=\"/x\">cart</a>", " see <a"},
      {" see <b {# c #}>cart</b>", " see <b"},
      {" see <b{# c #}>cart</b>", " see <b"},
      {" see <ul><li>x</li></ul>", " see <ul>"},
      {" see <hr/> more", " see <hr/>"},
      {" see <UL  > more", " see <UL  >"},
      // A tag that goes on past the line.
      {" see <a\n  href=\"/x\">", " see <a"},
      // Text that only looks like a tag or an expression.
      {" a < b and a <= c { d } e", " a < b and a <= c { d } e"},
  };
  for (const Case& c : cases) EXPECT_EQ(tail(c.text), c.tail) << c.text;
  // A break that the walk has already decided ends it too.
  EXPECT_EQ(tail(" items in your cart", 6), " items");
}

TEST(FixedLineTail, CountsCharacters) {
  const std::string text = " caf\xC3\xA9 <a href=x>";
  const TextIndex index(text);
  EXPECT_EQ(fixed_line_tail(index, 0, std::string::npos), 8u);
  // From a later position: " <a".
  EXPECT_EQ(fixed_line_tail(index, 6, std::string::npos), 3u);
  EXPECT_EQ(fixed_line_tail(index, text.size(), std::string::npos), 0u);
}

}  // namespace
}  // namespace dravo::formatter
