/*
 * Checks mark_html against exact expected strings. It covers splices into depth-0 tags only,
 * splice points that a browser reads back as separate attributes, raw-text bodies whose markup is
 * skipped, the depth floor after stray end tags, and placeholder cutting and recognition. Most
 * cases use marked_text with the one root attribute r, so each splice shows as ` r=""`. The
 * placeholder tests check segments, ids and placeholder HTML, and end with a join that rebuilds
 * the whole marked document.
 */
#include "html/mark_html.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dravo::html {
namespace {

const std::vector<std::string> kRoot = {"r"};

// Copies each segment out; n placeholders give n + 1 strings, some possibly empty.
std::vector<std::string> segments(const MarkedHtml& marked) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < marked.segment_count(); ++i) {
    out.emplace_back(marked.segment(i));
  }
  return out;
}

// Fails on any cut, since a cut element is missing from marked.text and the compared string would
// then not be the whole document.
std::string marked_text(std::string_view html, std::span<const std::string> root = kRoot) {
  MarkedHtml marked = mark_html(html, root, "d-render-id");
  EXPECT_TRUE(marked.placeholders.empty()) << html;
  return marked.text;
}

TEST(MarkHtmlTest, SplicesRootLevelTags) {
  struct Case {
    std::string input, output;
  };
  // In `<script/><p>` the script body has no end tag and runs to the end, so p gets no splice. In
  // `<!--><p>--><p>` the comment's close is searched from after `<!--`, which hides the first p.
  // In `<a href=x/>` the slash belongs to the unquoted value.
  std::vector<Case> cases = {
      {"", ""},
      {"just text", "just text"},
      {"<div class=\"a\" >x</div>", "<div class=\"a\" r=\"\" >x</div>"},
      {"<br/>", "<br r=\"\"/>"},
      {"<br />", "<br r=\"\" />"},
      {"<img src=\"a\"/>", "<img src=\"a\" r=\"\"/>"},
      {"<div><p>x</p></div>", "<div r=\"\"><p>x</p></div>"},
      {"<p>1</p><p>2</p>", "<p r=\"\">1</p><p r=\"\">2</p>"},
      {"<br><p>x</p>", "<br r=\"\"><p r=\"\">x</p>"},
      {"<BR><Hr/><p>x</p>", "<BR r=\"\"><Hr r=\"\"/><p r=\"\">x</p>"},
      {"<script>if (a<b) {}</script><p>", "<script r=\"\">if (a<b) {}</script><p r=\"\">"},
      {"<style>p{}</STYLE ><p>", "<style r=\"\">p{}</STYLE ><p r=\"\">"},
      {"<script>x</scripts></script><p>", "<script r=\"\">x</scripts></script><p r=\"\">"},
      {"<title>a<b>", "<title r=\"\">a<b>"},
      {"<script/><p>", "<script r=\"\"/><p>"},
      {"<!-- <div> --><![CDATA[<p>]]><!DOCTYPE html><?x <p>?><p>",
       "<!-- <div> --><![CDATA[<p>]]><!DOCTYPE html><?x <p>?><p r=\"\">"},
      {"<!--><p>--><p>", "<!--><p>--><p r=\"\">"},
      {"<!-- <p>", "<!-- <p>"},
      {"a < b <1> <", "a < b <1> <"},
      {"<div class=\"a\"", "<div class=\"a\" r=\"\""},
      {"<div title=\"a>b\">", "<div title=\"a>b\" r=\"\">"},
      {"<a href=x/>", "<a href=x/ r=\"\">"},
      {"<a b = c d>", "<a b = c d r=\"\">"},
      {"<a b\f/ c>", "<a b\f/ c r=\"\">"},
      {"<p>x</p></br><p>", "<p r=\"\">x</p></br><p r=\"\">"},
  };
  for (const Case& c : cases) EXPECT_EQ(marked_text(c.input), c.output) << c.input;
  // Splices follow the list order; an empty list changes nothing.
  const std::vector<std::string> two = {"r", "s"};
  EXPECT_EQ(marked_text("<p>", two), "<p r=\"\" s=\"\">");
  EXPECT_EQ(marked_text("<p>", {}), "<p>");
}

TEST(MarkHtmlTest, SplicesWhereHtmlReadsTheSpliceAsAttributesOfTheirOwn) {
  struct Case {
    std::string input, output;
  };
  // In `<a x = \t>` the "" follows the = directly, before the whitespace. `<a ="x>y">` ends at the
  // first >, so the splice lands after `="x`. `</ p>` and `</>` keep the depth at 1, which leaves
  // <i> unspliced.
  const std::vector<Case> cases = {
      {"<a x=>D</a>", "<a x=\"\" r=\"\">D</a>"},
      {"<a x = \t>D</a>", "<a x =\"\" r=\"\" \t>D</a>"},
      {"<a x=", "<a x=\"\" r=\"\""},
      {"<a =\"x>y\">", "<a =\"x r=\"\">y\">"},
      // `</ p>` and `</>` close nothing.
      {"<p></ p><i>", "<p r=\"\"></ p><i>"},
      {"<p></><i>", "<p r=\"\"></><i>"},
  };
  for (const Case& c : cases) EXPECT_EQ(marked_text(c.input), c.output) << c.input;
  // With no root attributes nothing is written, not even the "" for `x=`.
  EXPECT_EQ(marked_text("<a x=>", {}), "<a x=>");
}

// A browser ignores the "/" of `<script/>`, `<style/>`, `<textarea/>` and
// `<title/>`: the body after them is raw text up to their end tag, and
// nothing is spliced into it. In svg and math "/>" closes them.
TEST(MarkHtmlTest, SelfClosedRawTextTagsOpenABody) {
  struct Case {
    std::string input, output;
  };
  // In `<script id=x/>` the slash is part of the value, so the tag is not self-closed. The nested
  // `<title/>` gets no splice but still hides `<b>`. In the math case the expected output leaves
  // the final p unspliced, so the textarea inside mi is read as opening a body that runs to the
  // end.
  const std::vector<Case> cases = {
      {"<script/>document.write(\"<p>\")</script><p>after</p>",
       "<script r=\"\"/>document.write(\"<p>\")</script><p r=\"\">after</p>"},
      {"<textarea/><i>draft</i></textarea>", "<textarea r=\"\"/><i>draft</i></textarea>"},
      {"<script id=\"x\" /><p></script><p>", "<script id=\"x\" r=\"\" /><p></script><p r=\"\">"},
      {"<script id=x/><p></script><p>", "<script id=x/ r=\"\"><p></script><p r=\"\">"},
      {"<STYLE\f/>p<b{}</styles></Style\n><p>",
       "<STYLE r=\"\"\f/>p<b{}</styles></Style\n><p r=\"\">"},
      {"<div><title/><b></title></div><p>", "<div r=\"\"><title/><b></title></div><p r=\"\">"},
      // Without an end tag the body runs to the end, as after `<script>`.
      {"<script/>if (a<b) <p>", "<script r=\"\"/>if (a<b) <p>"},
      {"<script>if (a<b) <p>", "<script r=\"\">if (a<b) <p>"},
      // In foreign content the element is closed and what follows is markup.
      {"<svg><script href=\"a.js\"/><style/></svg><p>",
       "<svg r=\"\"><script href=\"a.js\"/><style/></svg><p r=\"\">"},
      {"<math><mi><textarea/></mi></math><p>", "<math r=\"\"><mi><textarea/></mi></math><p>"},
  };
  for (const Case& c : cases) EXPECT_EQ(marked_text(c.input), c.output) << c.input;
  // A placeholder in the body is text: no cut.
  MarkedHtml marked = mark_html("<script/><template d-render-id=\"x\"></template></script>", kRoot,
                                "d-render-id");
  EXPECT_TRUE(marked.placeholders.empty());
}

TEST(MarkHtmlTest, StrayEndTagDoesNotWrapTheDepth) {
  // Without the floor at 0 the counter would wrap and no later tag would be
  // root-level.
  EXPECT_EQ(marked_text("</div><p>x</p><p>y</p>"), "</div><p r=\"\">x</p><p r=\"\">y</p>");
}

// The div's splice stays in the first segment, and the nested placeholder keeps its HTML verbatim.
// At root level the splice goes into the placeholder's HTML instead, and both segments around it
// are empty.
TEST(MarkHtmlTest, CutsPlaceholders) {
  MarkedHtml nested = mark_html("<div><template d-render-id=\"c2\"></template></div>", kRoot,
                                "d-render-id");
  EXPECT_EQ(segments(nested), (std::vector<std::string>{"<div r=\"\">", "</div>"}));
  ASSERT_EQ(nested.placeholders.size(), 1u);
  EXPECT_EQ(nested.placeholders[0].id, "c2");
  EXPECT_EQ(nested.placeholders[0].html, "<template d-render-id=\"c2\"></template>");
  EXPECT_FALSE(nested.placeholders[0].root_level);

  MarkedHtml root = mark_html("<template d-render-id=\"c2\"></template>", kRoot, "d-render-id");
  EXPECT_EQ(segments(root), (std::vector<std::string>{"", ""}));
  ASSERT_EQ(root.placeholders.size(), 1u);
  EXPECT_EQ(root.placeholders[0].html, "<template d-render-id=\"c2\" r=\"\"></template>");
  EXPECT_TRUE(root.placeholders[0].root_level);
}

TEST(MarkHtmlTest, PlaceholderRecognition) {
  struct Case {
    std::string input;
    std::vector<std::string> ids;  // empty: no placeholder, the template opens a level
  };
  // A repeated attribute yields its last value, values stay raw with no entity decoding, and a
  // bare attribute gives an empty id. Any of these means no placeholder: a non-space body, a
  // self-closed tag, a missing attribute, a misnamed or unterminated end tag, or another element
  // name.
  std::vector<Case> cases = {
      {"<TEMPLATE D-RENDER-ID='A&amp;b'> \t\n\f\r</Template >", {"A&amp;b"}},
      {"<template d-render-id></template>", {""}},
      {"<template d-render-id=\"1\" d-render-id=\"2\"></template>", {"2"}},
      {"<template d-render-id=x></template><template d-render-id=y></template>", {"x", "y"}},
      {"<template d-render-id=\"1\">x</template>", {}},
      {"<template d-render-id=\"1\"/>", {}},
      {"<template id=\"1\"></template>", {}},
      {"<template d-render-id=\"1\"></templates>", {}},
      {"<template d-render-id=\"1\"></template", {}},
      {"<templat d-render-id=\"1\"></templat>", {}},
  };
  for (const Case& c : cases) {
    MarkedHtml marked = mark_html(c.input, {}, "d-render-id");
    std::vector<std::string> ids;
    for (const Placeholder& p : marked.placeholders) ids.push_back(p.id);
    EXPECT_EQ(ids, c.ids) << c.input;
    // n placeholders give n + 1 segments, also when n is 0.
    EXPECT_EQ(marked.segment_count(), marked.placeholders.size() + 1) << c.input;
  }
  // A template that is no placeholder opens a level like any element.
  EXPECT_EQ(marked_text("<template d-render-id=\"1\">x</template><p>"),
            "<template d-render-id=\"1\" r=\"\">x</template><p r=\"\">");
}

TEST(MarkHtmlTest, SegmentsAndPlaceholdersJoinToTheMarkedDocument) {
  const std::string html =
      "<template d-render-id=\"a\"></template><template d-render-id=\"b\"></template>"
      "<div><template d-render-id=\"c\"> </template><br></div>tail";
  MarkedHtml marked = mark_html(html, kRoot, "d-render-id");
  ASSERT_EQ(marked.placeholders.size(), 3u);
  // Adjacent placeholders leave empty segments between them, and the br inside the div gets no
  // splice.
  std::vector<std::string> expected_segments = {"", "", "<div r=\"\">", "<br></div>tail"};
  EXPECT_EQ(segments(marked), expected_segments);
  std::string joined(marked.segment(0));
  for (std::size_t i = 0; i < marked.placeholders.size(); ++i) {
    joined += marked.placeholders[i].html;
    joined += marked.segment(i + 1);
  }
  EXPECT_EQ(joined,
            "<template d-render-id=\"a\" r=\"\"></template><template d-render-id=\"b\" r=\"\">"
            "</template><div r=\"\"><template d-render-id=\"c\"> </template><br></div>tail");
}

}  // namespace
}  // namespace dravo::html
