/*
 * Drains the reader through read_all into (kind, text) pairs plus the first error, then checks
 * them against expected lists. The cases cover the raw bytes each event kind keeps, a byte order
 * mark skipped only at offset zero, and the exact error texts. They also cover where tags end as
 * HTML ends them, the tail each start tag reports, and when end names are compared. A last test
 * writes every event back with write_markup_event to show the input returns up to trimmed end-tag
 * whitespace and the doctype keyword.
 */
#include "html/markup_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html/markup_writer.h"

namespace dravo::html {
namespace {

using Kind = MarkupEventKind;

// Events come in reading order, without kEndOfInput; an empty error means the input was read to
// its end.
struct Read {
  std::vector<std::pair<Kind, std::string>> events;
  std::string error;
};

// Stops at the first error or at kEndOfInput, since the reader must not be called again after
// either; without check_end_names an end tag closes the innermost open tag whatever its name.
Read read_all(std::string_view input, bool check_end_names = false) {
  Read read;
  MarkupReader reader(input, check_end_names);
  while (true) {
    auto event = reader.next();
    if (!event) {
      read.error = event.error();
      return read;
    }
    if (event->kind == Kind::kEndOfInput) return read;
    read.events.emplace_back(event->kind, std::string(event->text));
  }
}

TEST(MarkupReaderTest, EventsKeepRawBytes) {
  Read read = read_all(
      "<?xml version=\"1.0\"?><!doctype  html><a title=\"x>y\" b='\"'>t &amp; &x<y/>"
      "<![CDATA[<c>]]><!-- -- --></a  >");
  ASSERT_EQ(read.error, "");
  // "&x" is text because a "<" comes before any ";", and the end tag's name loses the two spaces
  // before ">".
  std::vector<std::pair<Kind, std::string>> expected = {
      {Kind::kProcessingInstruction, "xml version=\"1.0\""},
      {Kind::kDoctype, "html"},
      {Kind::kStartTag, "a title=\"x>y\" b='\"'"},
      {Kind::kText, "t "},
      {Kind::kReference, "amp"},
      {Kind::kText, " "},
      {Kind::kText, "&x"},
      {Kind::kEmptyTag, "y"},
      {Kind::kCData, "<c>"},
      {Kind::kComment, " -- "},
      {Kind::kEndTag, "a"},
  };
  EXPECT_EQ(read.events, expected);
}

TEST(MarkupReaderTest, ByteOrderMarkIsSkippedOnlyAtTheStart) {
  // Only the constructor skips the mark; the second one stays inside the text event, since text
  // ends only at "<" or "&".
  Read read = read_all("\xEF\xBB\xBFx\xEF\xBB\xBF");
  ASSERT_EQ(read.events.size(), 1u);
  EXPECT_EQ(read.events[0].second, "x\xEF\xBB\xBF");
}

TEST(MarkupReaderTest, ErrorTexts) {
  struct Case {
    std::string input;
    bool check_end_names;
    std::string error;
  };
  const std::string tag = "syntax error: tag not closed: `>` not found before end of input";
  const std::string comment = "syntax error: comment not closed: `-->` not found before end of input";
  const std::string cdata = "syntax error: CDATA not closed: `]]>` not found before end of input";
  const std::string doctype = "syntax error: DOCTYPE not closed: `>` not found before end of input";
  const std::string unknown = "syntax error: unknown or missed symbol in markup";
  const std::string pi =
      "syntax error: processing instruction or xml declaration not closed: `?>` not found before "
      "end of input";
  // "<!-->" and "<?>" fail because the close is searched only after the whole opener, so it cannot
  // share the opener's bytes. With end names checked, "<br>" stays open, and names compare byte
  // for byte, so "</A>" does not close "<a>".
  std::vector<Case> cases = {
      {"<a", false, tag},
      {"<a title=\">\"", false, tag},
      {"</a", false, tag},
      {"</a b='>", false, tag},
      {"<!", false, unknown},
      {"<!x>", false, unknown},
      {"<?x", false, pi},
      {"<?>", false, pi},
      {"<!-x-->", false, comment},
      {"<!--x->", false, comment},
      {"<!-->", false, comment},
      {"<![cdata[x]]>", false, cdata},
      {"<![CDATA[x]>", false, cdata},
      {"<!DOCTYP>", false, doctype},
      {"<!Doc", false, doctype},
      {"<!DOCTYPE html", false, doctype},
      {"<!DOCTYPE  \n>", false,
       "ill-formed document: `<!DOCTYPE>` declaration does not contain a name of a document type"},
      {"</div>", false, "ill-formed document: close tag `</div>` does not match any open tag"},
      {"<a></a></a>", false, "ill-formed document: close tag `</a>` does not match any open tag"},
      {"<div><br></div>", true, "ill-formed document: expected `</br>`, but `</div>` was found"},
      {"<a></A>", true, "ill-formed document: expected `</a>`, but `</A>` was found"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_all(c.input, c.check_end_names).error, c.error) << c.input;
  }
}

TEST(MarkupReaderTest, TagsEndWhereHtmlEndsThem) {
  struct Case {
    std::string input;
    std::vector<std::pair<Kind, std::string>> events;
  };
  // The '"' in `b"c` is part of an attribute name, not a quote, so the tag ends at the first ">".
  // An end tag with attributes keeps them in its text.
  const std::vector<Case> cases = {
      // A "/" before ">" belongs to an unquoted value.
      {"<a href=/docs/>", {{Kind::kStartTag, "a href=/docs/"}}},
      {"<a b='/'/>", {{Kind::kEmptyTag, "a b='/'"}}},
      // Quotes delimit values only.
      {"<a b\"c=x>y\">", {{Kind::kStartTag, "a b\"c=x"}, {Kind::kText, "y\">"}}},
      // A "<" or "</" not followed by a letter is text, through the first
      // ">" for "</" (HTML drops or comments it out whole).
      {"a < b <1> <", {{Kind::kText, "a "}, {Kind::kText, "< b "}, {Kind::kText, "<1> "},
                       {Kind::kText, "<"}}},
      {"</ x>y</>", {{Kind::kText, "</ x>"}, {Kind::kText, "y"}, {Kind::kText, "</>"}}},
      {"</", {{Kind::kText, "</"}}},
      {"<p></p title='>'>", {{Kind::kStartTag, "p"}, {Kind::kEndTag, "p title='>'"}}},
  };
  for (const Case& c : cases) {
    const Read read = read_all(c.input);
    EXPECT_EQ(read.error, "") << c.input;
    EXPECT_EQ(read.events, c.events) << c.input;
  }
}

TEST(MarkupReaderTest, TagsSayHowTheirTextEnds) {
  // kUnquotedValue marks a tag whose last value runs up to ">", and kMissingValue one that ends
  // just after "=".
  const std::vector<std::pair<std::string, TagTail>> cases = {
      {"<a b=x>", TagTail::kUnquotedValue}, {"<a b=x >", TagTail::kClean},
      {"<a b= >", TagTail::kMissingValue},  {"<a b=\"\">", TagTail::kClean},
      {"<a b>", TagTail::kClean},           {"<a>", TagTail::kClean},
  };
  for (const auto& [input, tail] : cases) {
    MarkupReader reader(input, false);
    auto event = reader.next();
    ASSERT_TRUE(event.has_value()) << input;
    EXPECT_EQ(event->tail, tail) << input;
  }
}

TEST(MarkupReaderTest, EndNamesAreCheckedOnlyWhenAsked) {
  // Without the check, "</span>" closes "<div>"; open tags left at the end are never reported.
  EXPECT_EQ(read_all("<div></span>").error, "");
  EXPECT_EQ(read_all("<div><br/></div>", true).error, "");
  EXPECT_EQ(read_all("<div><br></br></div  >", true).error, "");
  EXPECT_EQ(read_all("<a>", true).error, "") << "open tags at the end are not an error";
}

TEST(MarkupReaderTest, WriterRestoresTheInputUpToNormalisedForms) {
  struct Case {
    std::string input, written;
  };
  // "<!DOCTYPEhtml>" gives "html", because its content starts right after the keyword, and the
  // writer adds the space back. The script body comes back whole even though only next() is
  // called, never read_raw_text.
  std::vector<Case> cases = {
      {"<p class = 'x' >a&amp;b & c</p>", "<p class = 'x' >a&amp;b & c</p>"},
      {"<a></a \t\n>", "<a></a>"},
      {"<!doctype\thtml>", "<!DOCTYPE html>"},
      {"<!DOCTYPEhtml>", "<!DOCTYPE html>"},
      {"<?pi x?><![CDATA[]]><!---->", "<?pi x?><![CDATA[]]><!---->"},
      {"<x y/><br>", "<x y/><br>"},
      {"<script>if (a<b) {}</script>", "<script>if (a<b) {}</script>"},
  };
  for (const Case& c : cases) {
    std::string out;
    MarkupReader reader(c.input, false);
    while (true) {
      auto event = reader.next();
      // ASSERT ends the test at the first error, printing the input and the error text.
      ASSERT_TRUE(event.has_value()) << c.input << ": " << event.error();
      if (event->kind == Kind::kEndOfInput) break;
      write_markup_event(out, *event);
    }
    EXPECT_EQ(out, c.written) << c.input;
  }
}

}  // namespace
}  // namespace dravo::html
