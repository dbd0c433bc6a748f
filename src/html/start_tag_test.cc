/*
 * Checks read_start_tag against table cases, each giving the input from the byte after "<" and the
 * expected name, tag text, text before the insert point, closure, self-closing flag and tail. It
 * then checks how the marked attribute is picked. Each case is read from position 0 with no marked
 * attribute.
 */
#include "html/start_tag.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dravo::html {
namespace {

// Offsets are checked as prefixes of the input. For "a b = \f>", the text stops before ">", but
// the insert point is right after "=" because the value is still missing there.
TEST(StartTagTest, ReadsTheTagAsHtmlDoes) {
  struct Case {
    std::string html;  // from the byte after "<"
    std::string name;
    std::string text;       // up to the ">" or "/>"
    std::string before_insert;  // the text up to insert_at
    bool closed, self_closing;
    TagTail tail;
  };
  const std::vector<Case> cases = {
      {"a>", "a", "a", "a", true, false, TagTail::kClean},
      {"a/>", "a", "a", "a", true, true, TagTail::kClean},
      {"a href=/docs/>x", "a", "a href=/docs/", "a href=/docs/", true, false,
       TagTail::kUnquotedValue},
      {"a href=x/ >", "a", "a href=x/ ", "a href=x/", true, false, TagTail::kClean},
      {"a b=/>", "a", "a b=/", "a b=/", true, false, TagTail::kUnquotedValue},
      {"a b= />", "a", "a b= /", "a b= /", true, false, TagTail::kUnquotedValue},
      {"a b/>", "a", "a b", "a b", true, true, TagTail::kClean},
      {"a b='x'/>", "a", "a b='x'", "a b='x'", true, true, TagTail::kClean},
      {"a b=>", "a", "a b=", "a b=", true, false, TagTail::kMissingValue},
      {"a b = \f>", "a", "a b = \f", "a b =", true, false, TagTail::kMissingValue},
      {"a b=", "a", "a b=", "a b=", false, false, TagTail::kMissingValue},
      {"a title=\"x>y\" c>", "a", "a title=\"x>y\" c", "a title=\"x>y\" c", true, false,
       TagTail::kClean},
      {"a b\"c=x>y\">", "a", "a b\"c=x", "a b\"c=x", true, false, TagTail::kUnquotedValue},
      {"a =\"x>y\">", "a", "a =\"x", "a =\"x", true, false, TagTail::kClean},
      {"a b='x>", "a", "a b='x>", "a b='x>", false, false, TagTail::kClean},
      {"br\f/x>", "br", "br\f/x", "br\f/x", true, false, TagTail::kClean},
      {"a/b>", "a", "a/b", "a/b", true, false, TagTail::kClean},
      {"a b=x / >", "a", "a b=x / ", "a b=x", true, false, TagTail::kClean},
  };
  for (const Case& c : cases) {
    const StartTag tag = read_start_tag(c.html, 0);
    EXPECT_EQ(tag.name, c.name) << c.html;
    EXPECT_EQ(c.html.substr(0, tag.text_end), c.text) << c.html;
    EXPECT_EQ(c.html.substr(0, tag.insert_at), c.before_insert) << c.html;
    EXPECT_EQ(tag.closed, c.closed) << c.html;
    EXPECT_EQ(tag.self_closing, c.self_closing) << c.html;
    EXPECT_EQ(tag.tail, c.tail) << c.html;
    // A closed tag ends one byte past its ">", or two past the start of "/>". An unclosed one,
    // such as "a b='x>" whose quote never closes, runs to the end of the input.
    if (tag.closed) {
      EXPECT_EQ(tag.end, tag.text_end + (tag.self_closing ? 2 : 1)) << c.html;
    } else {
      EXPECT_EQ(tag.end, c.html.size()) << c.html;
    }
  }
}

TEST(StartTagTest, MarkedAttributeIsTheLastOfItsNameIgnoringCase) {
  // The bare ID comes last, so it overrides id='2' and leaves marked_value empty. "id" matches
  // "ID" because ASCII case is ignored.
  const std::string html = "template ID=1 x id='2' ID>";
  StartTag tag = read_start_tag(html, 0, "id");
  EXPECT_TRUE(tag.has_marked);
  EXPECT_EQ(tag.marked_value, "");
  // The marked value is returned raw, between its quotes, with "&amp;" left undecoded.
  tag = read_start_tag("template a=1 b='&amp;'>", 0, "B");
  EXPECT_TRUE(tag.has_marked);
  EXPECT_EQ(tag.marked_value, "&amp;");
  EXPECT_FALSE(read_start_tag("template a=1>", 0, "id").has_marked);
}

}  // namespace
}  // namespace dravo::html
