/*
 * Runs whole fragments through transform_html, adding "r" to root-level tags and "a" to every tag,
 * and compares the written HTML or the reader's error text. The cases cover depth-0 tagging, void
 * tags written self-closed, raw-text bodies inside and outside svg and math, and author values
 * kept as HTML reads them. They also cover depth clamping, repeated names and tracking of a
 * data-id attribute.
 */
#include "html/transform_html.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dravo::html {
namespace {

const std::vector<std::string> kRoot = {"r"};
const std::vector<std::string> kAll = {"a"};

// Turns a failure into "error: " plus the reader's text, so error cases compare as plain strings
// in the same tables. Tracking is off here.
std::string transformed(std::string_view html, bool check_end_names = false) {
  TransformSettings settings{kRoot, kAll, std::nullopt, check_end_names};
  auto result = transform_html(html, settings);
  return result ? result->html : "error: " + result.error();
}

TEST(TransformHtmlTest, AddsAttributes) {
  struct Case {
    std::string input, output;
  };
  // In "<div></span><p></p>" the stray end tag is copied and takes depth from 1 back to 0, so the
  // p after it is root-level again. After "<script/>" the "<p>" is raw body, so it gets nothing.
  std::vector<Case> cases = {
      {"", ""},
      {"<div><p>x</p></div>", "<div r=\"\" a=\"\"><p a=\"\">x</p></div>"},
      {"<p>1</p><p>2</p>", "<p r=\"\" a=\"\">1</p><p r=\"\" a=\"\">2</p>"},
      {"<br>", "<br r=\"\" a=\"\"/>"},
      {"<BR>x</br>", "<BR r=\"\" a=\"\"/>x"},
      {"<br><p>x</p>", "<br r=\"\" a=\"\"/><p r=\"\" a=\"\">x</p>"},
      {"<img src=\"x\" />", "<img src=\"x\"  r=\"\" a=\"\"/>"},
      {"<div><x-y/></div>", "<div r=\"\" a=\"\"><x-y a=\"\"/></div>"},
      {"<div  >x</div  >", "<div   r=\"\" a=\"\">x</div>"},
      {"<!doctype html><html></html>", "<!DOCTYPE html><html r=\"\" a=\"\"></html>"},
      {"\xEF\xBB\xBF<p></p>", "<p r=\"\" a=\"\"></p>"},
      {"a & b &amp; <!-- <p> --><![CDATA[<p>]]><?pi?>",
       "a & b &amp; <!-- <p> --><![CDATA[<p>]]><?pi?>"},
      {"<div></span><p></p>", "<div r=\"\" a=\"\"></span><p r=\"\" a=\"\"></p>"},
      // Raw-text bodies are copied unread, up to their end tag in any case.
      {"<script>a<b>c</b></script>", "<script r=\"\" a=\"\">a<b>c</b></script>"},
      {"<div><Style>p<b{}</STYLE ><p>x</p></div><p>",
       "<div r=\"\" a=\"\"><Style a=\"\">p<b{}</STYLE><p a=\"\">x</p></div><p r=\"\" a=\"\">"},
      {"<textarea>x</textareas></textarea>", "<textarea r=\"\" a=\"\">x</textareas></textarea>"},
      {"<title></title><script/><p>", "<title r=\"\" a=\"\"></title><script r=\"\" a=\"\"/><p>"},
      {"<script>if (a<b) go()", "<script r=\"\" a=\"\">if (a<b) go()"},
      {"<div title=\"a>b\"></div>", "<div title=\"a>b\" r=\"\" a=\"\"></div>"},
  };
  for (const Case& c : cases) EXPECT_EQ(transformed(c.input), c.output) << c.input;
}

// A browser ignores the "/" of `<script/>`, `<style/>`, `<textarea/>` and
// `<title/>`: the body after them is raw text up to their end tag, which
// closes them also with check_end_names. The tag keeps its "/". In svg and
// math "/>" closes them, and no body is raw text.
TEST(TransformHtmlTest, SelfClosedRawTextTagsOpenABody) {
  struct Case {
    std::string input, output;
  };
  const std::vector<Case> cases = {
      {"<script/>document.write(\"<p>\")</script><p>after</p>",
       "<script r=\"\" a=\"\"/>document.write(\"<p>\")</script><p r=\"\" a=\"\">after</p>"},
      {"<div><textarea/><i>draft</i></textarea></div>",
       "<div r=\"\" a=\"\"><textarea a=\"\"/><i>draft</i></textarea></div>"},
      {"<script id=\"x\" />a<b</script  >", "<script id=\"x\"  r=\"\" a=\"\"/>a<b</script>"},
      {"<script id=x/>a<b</script>", "<script id=x/ r=\"\" a=\"\">a<b</script>"},
      {"<Title/>&amp;<b></Title><p>", "<Title r=\"\" a=\"\"/>&amp;<b></Title><p r=\"\" a=\"\">"},
      // Without an end tag the body runs to the end, as after `<script>`.
      {"<div><script/>if (a<b) go()", "<div r=\"\" a=\"\"><script a=\"\"/>if (a<b) go()"},
      {"<div><script>if (a<b) go()", "<div r=\"\" a=\"\"><script a=\"\">if (a<b) go()"},
      {"<svg><script href=\"a.js\"/><circle/></svg><p>",
       "<svg r=\"\" a=\"\"><script href=\"a.js\" a=\"\"/><circle a=\"\"/></svg><p r=\"\" a=\"\">"},
      {"<svg><foreignObject><textarea/><i></textarea></foreignObject></svg>",
       "<svg r=\"\" a=\"\"><foreignObject a=\"\"><textarea a=\"\"/><i></textarea></foreignObject>"
       "</svg>"},
      // In svg the body of `<script>` is markup, and svg's title holds HTML.
      {"<svg><script>a<b>c</b></script></svg>",
       "<svg r=\"\" a=\"\"><script a=\"\">a<b a=\"\">c</b></script></svg>"},
      {"<svg><title><textarea/>a<p></textarea></title></svg>",
       "<svg r=\"\" a=\"\"><title a=\"\"><textarea a=\"\"/>a<p></textarea></title></svg>"},
  };
  // Each case runs both with and without check_end_names, because the end tag of a self-closed
  // raw-text tag must close its body in either mode.
  for (const Case& c : cases) {
    EXPECT_EQ(transformed(c.input), c.output) << c.input;
    EXPECT_EQ(transformed(c.input, true), c.output) << c.input;
  }
  // The end-name check compares names exactly, so "</SCRIPT>" fails to close a body opened by
  // "<script/>".
  EXPECT_EQ(transformed("<script/>x</SCRIPT>", true),
            "error: ill-formed document: expected `</script>`, but `</SCRIPT>` was found");
  TransformSettings tracking{{}, kAll, "data-id", false};
  // Only the script element is tracked: everything up to "</script>" is raw body, so the p's
  // data-id is never read as an attribute.
  auto result = transform_html("<script data-id=\"1\"/><p data-id=\"2\"></script>", tracking);
  ASSERT_TRUE(result);
  ASSERT_EQ(result->tracked.size(), 1u);
  EXPECT_EQ(result->tracked[0].value, "1");
}

TEST(TransformHtmlTest, ReaderErrorsReachTheCaller) {
  // With check_end_names, a "<br>" that is not self-closed is still open when "</div>" arrives.
  // "<br/>" or "</br>" closes it, and "</br>" itself is dropped from the output.
  EXPECT_EQ(transformed("<div><br></div>", true),
            "error: ill-formed document: expected `</br>`, but `</div>` was found");
  EXPECT_EQ(transformed("<div><br/></div>", true), "<div r=\"\" a=\"\"><br a=\"\"/></div>");
  EXPECT_EQ(transformed("<div><br></br></div>", true), "<div r=\"\" a=\"\"><br a=\"\"/></div>");
  // Even without check_end_names, an end tag with no open element is an error.
  EXPECT_EQ(transformed("</div>"),
            "error: ill-formed document: close tag `</div>` does not match any open tag");
  // The quote never closes, so the tag has no ">" before the input ends.
  EXPECT_EQ(transformed("<a b='x>"),
            "error: syntax error: tag not closed: `>` not found before end of input");
}

TEST(TransformHtmlTest, AuthorsValuesAndTextStayAsHtmlReadsThem) {
  struct Case {
    std::string input, output;
  };
  // "<a x=\f>" has its "" written after the form feed, because the missing value would take
  // whatever follows. "</ p>", "< /b>" and "<1>" start no tag and are copied as text.
  const std::vector<Case> cases = {
      {"<a href=/docs/>D</a>", "<a href=/docs/ r=\"\" a=\"\">D</a>"},
      {"<img src=/a/b/>", "<img src=/a/b/ r=\"\" a=\"\"/>"},
      {"<a x=>D</a>", "<a x=\"\" r=\"\" a=\"\">D</a>"},
      {"<a x=\f>D</a>", "<a x=\f\"\" r=\"\" a=\"\">D</a>"},
      {"a < b", "a < b"},
      {"a< /b>c <> <1>", "a< /b>c <> <1>"},
      {"<p></ p><i>", "<p r=\"\" a=\"\"></ p><i a=\"\">"},
  };
  for (const Case& c : cases) EXPECT_EQ(transformed(c.input), c.output) << c.input;
  // With nothing to add, the "/" of a void tag still leaves the value alone.
  TransformSettings none{{}, {}, std::nullopt, false};
  // With no names to add, "<img src=x>" still gets a space before "/>" so the "/" stays out of the
  // value. "<br a=>" gets "" because its close is "/>", not ">".
  EXPECT_EQ(transform_html("<img src=x><br a=>", none)->html, "<img src=x /><br a=\"\"/>");
}

TEST(TransformHtmlTest, StrayEndTagDoesNotWrapTheDepth) {
  // The reader closes the void <br> here, but depth never counted it; the
  // counter stays at 0 so that the next element is still root-level.
  EXPECT_EQ(transformed("<br></div><p>x</p>"), "<br r=\"\" a=\"\"/></div><p r=\"\" a=\"\">x</p>");
}

TEST(TransformHtmlTest, NamesAreAppendedAsGiven) {
  std::vector<std::string> both = {"x", "x"};
  TransformSettings settings{both, both, std::nullopt, false};
  // Names are not deduplicated. A root-level tag gets root_attributes and then all_attributes, so
  // two lists of two x give four x="" after the author's own.
  EXPECT_EQ(transform_html("<p x=\"1\">", settings)->html, "<p x=\"1\" x=\"\" x=\"\" x=\"\" x=\"\">");
}

// Mirrors TrackedElement with a defaulted == so a whole result compares in one EXPECT_EQ.
struct Tracked {
  std::string value;
  bool root_level;
  bool operator==(const Tracked&) const = default;
};

// Tracks "data-id" with the given name lists and copies each tracked element into a comparable
// Tracked.
std::vector<Tracked> tracked(std::string_view html, std::span<const std::string> root,
                             std::span<const std::string> all) {
  TransformSettings settings{root, all, "data-id", false};
  auto result = transform_html(html, settings);
  EXPECT_TRUE(result.has_value()) << html;
  std::vector<Tracked> out;
  for (const TrackedElement& element : result->tracked) {
    out.push_back({element.value, element.root_level});
  }
  return out;
}

TEST(TransformHtmlTest, TracksElementsCarryingTheAttribute) {
  using V = std::vector<Tracked>;
  const std::vector<std::string> none;
  const std::vector<std::string> tracked_name = {"data-id"};
  EXPECT_EQ(tracked("<div data-id=\"1\"><p data-id=\"2\">x</p></div>", kRoot, kAll),
            (V{{"1", true}, {"2", false}}));
  // With no names added, the element is still reported, and it is root-level because it sits at
  // depth 0.
  EXPECT_EQ(tracked("<p data-id='1'></p>", none, none), (V{{"1", true}}));
  EXPECT_EQ(tracked("<p data-id=\"a&amp;b\"/>", kRoot, kAll), (V{{"a&amp;b", true}}));
  // None count: an unquoted value, a bare name, and a name that differs in case all fail XML rules
  // or the exact-name match.
  EXPECT_EQ(tracked("<p data-id=5></p><p data-id></p><p DATA-ID=\"x\"></p>", kRoot, kAll), V{});
  // Whitespace around "=" is allowed, and the bare x is passed over as an attribute without a
  // value.
  EXPECT_EQ(tracked("<p x data-id = \"1\"></p>", kRoot, kAll), (V{{"1", true}}));
  // The first data-id decides; the second repeats its name.
  EXPECT_EQ(tracked("<p data-id=\"1\" data-id=\"2\"></p>", kRoot, kAll), (V{{"1", true}}));
  // The appended attribute counts when the element has none of its own.
  EXPECT_EQ(tracked("<p></p><p data-id=\"7\"></p>", kRoot, tracked_name),
            (V{{"", true}, {"7", true}}));
  // An element's own malformed attribute hides the appended one of the same name.
  EXPECT_EQ(tracked("<p data-id=5></p>", kRoot, tracked_name), V{});
  TransformSettings settings{kRoot, kAll, "data-id", false};
  // A root-level element lists root_attributes before all_attributes; any other element lists
  // all_attributes alone.
  EXPECT_EQ(added_attribute_names(settings, true), (std::vector<std::string>{"r", "a"}));
  EXPECT_EQ(added_attribute_names(settings, false), (std::vector<std::string>{"a"}));
}

}  // namespace
}  // namespace dravo::html
