#include "formatter/format_passes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "formatter/verification.h"

namespace dravo::formatter {
namespace {

// The passes measure columns as their output will read them; measured in
// each pass's input instead, the same text comes out after more passes
// wherever no expression's layout depends on the columns of an unsettled
// intermediate text (see ExpressionsDecideWithSettledColumns).
void expect_same_text_both_ways(const std::string& source) {
  auto fast = run_format_passes(source, ColumnMode::Output);
  auto slow = run_format_passes(source, ColumnMode::Text);
  if (!slow) {
    // The slower way may run out of passes or work where the faster one
    // settles; otherwise both refuse alike.
    const std::string& message = slow.error().message;
    if (message.starts_with("formatter did not converge") ||
        message.starts_with("formatter exceeded its bound")) {
      return;
    }
    ASSERT_FALSE(fast.has_value()) << source;
    EXPECT_EQ(fast.error().message, message) << source;
    return;
  }
  ASSERT_TRUE(fast.has_value()) << source << "\n" << fast.error().message;
  EXPECT_EQ(fast->text, slow->text) << source;
}

std::string repeat(std::string_view piece, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += piece;
  return out;
}

TEST(FormatPasses, SettlesALongInlineLineInFewPasses) {
  // A link past the line width breaks over three lines with its ">" back at
  // the indentation of its line, which moves every later link on the line.
  const std::string paragraph =
      "<p>" + repeat("<b>x</b> <a href=\"/y\">link</a> text ", 75) + "</p>";
  auto out = format_and_verify(paragraph);
  ASSERT_TRUE(out.has_value()) << out.error().message;
  auto again = run_format_passes(*out);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->text, *out);
}

TEST(FormatPasses, AnticipatedColumnsReachTheSameText) {
  const std::string cases[] = {
      "<p>" + repeat("<b>x</b> <a href=\"/y\">link</a> text ", 20) + "</p>",
      "<div>" + repeat("<span a=\"1\">x</span>", 30) + "</div>",
      "<p>" + repeat("{{ f(aaaa, bbbb) }} and ", 15) + "</p>",
      "<p>" + repeat("<i d-for=\"x in items\">{{ x.name }}</i>, ", 12) + "</p>",
      "<div><p>" + repeat("<a href=\"/" + std::string(40, 'z') + "\" class=\"c\">q</a>", 6) +
          "</p><p>b</p></div>",
      "<div><section><p>a</p><p " + repeat("x=\"1\" ", 20) + ">b</p></section></div>",
      "<ul>" + repeat("<li><a href=\"#\">i</a> {{ n }} <img src=x alt=y></li>", 8) + "</ul>",
      "<p>" + repeat("text <b>{{ a.b(c, d, e) }}</b> ", 10) + "{# c #}</p>",
      "<p>{# fmt: off #}" + repeat("<a  href=\"/y\">l</a> ", 10) + "{# fmt: on #}" +
          repeat("<a href=\"/y\">l</a> ", 10) + "</p>",
      "<div d-x=\"<><p>" + repeat("<a href='/y'>l</a> ", 8) + "</p><p>b</p></>\"></div>",
      "<main>" + repeat("<div><h2 class=\"title\">{{ t }}</h2><p>" +
                            repeat("<em title=\"e\">w</em> ", 9) + "</p></div>", 3) + "</main>",
  };
  for (const std::string& source : cases) expect_same_text_both_ways(source);
}

// Templates put together from pieces that move columns, from a fixed seed.
TEST(FormatPasses, AnticipatedColumnsReachTheSameTextOnMixedTemplates) {
  const char* const pieces[] = {
      "<a href=\"/some/long/path\">link</a> ",
      "<span class=\"badge badge-primary\" title=\"t\">x</span>",
      "{{ format_price(item.price, currency=cur) }} ",
      "{{ a }}",
      "text and more text ",
      "<b>bold</b> ",
      "<img src=\"/i.png\" alt=\"\">",
      "{# note #}",
      "<input type=\"text\" name=\"q\" value=\"{{ q }}\" />",
      "<i d-if=\"flag\">on</i><i d-else>off</i>",
  };
  const char* const blocks[] = {"div", "p", "section", "li", "td"};
  uint32_t state = 12345;
  const auto next = [&](uint32_t n) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % n;
  };
  for (int round = 0; round < 60; ++round) {
    std::string source;
    const uint32_t groups = 1 + next(4);
    for (uint32_t g = 0; g < groups; ++g) {
      const char* block = blocks[next(5)];
      const bool listed = std::string_view(block) == "li";
      const bool cell = std::string_view(block) == "td";
      if (listed) source += "<ul>";
      if (cell) source += "<table><tr>";
      source += std::string("<") + block + ">";
      const uint32_t count = 1 + next(25);
      for (uint32_t i = 0; i < count; ++i) source += pieces[next(10)];
      source += std::string("</") + block + ">";
      if (cell) source += "</tr></table>";
      if (listed) source += "</ul>";
    }
    expect_same_text_both_ways(source);
  }
}

// Characters of indentation that begin each line of `text`, the most of them.
size_t deepest_indentation(std::string_view text) {
  size_t deepest = 0;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    const size_t first = text.find_first_not_of(" \t", at);
    deepest = std::max(deepest, std::min(first, end) - at);
    at = end + 1;
  }
  return deepest;
}

// Paragraphs of inline content that pass the line width many times over,
// inside blocks of any depth, on lines indented by the author, from a fixed
// seed: a tag broken inside a line indents from that line, so however long
// the line, no line goes deeper than the blocks and the author's indentation
// put it, plus the two columns of a broken tag's attributes.
TEST(FormatPasses, TagsBrokenInsideLongLinesStayNearTheirLine) {
  const std::string pieces[] = {
      "<a href=\"/docs/page.html\" class=\"link link-1\" title=\"Page number 1\">page</a> ",
      "<span class=\"badge badge-primary\" title=\"t\">x</span>",
      "<img src=\"/img/some-picture.png\" alt=\"a picture of something\" width=\"10\"> ",
      "<i title=\"" + std::string(52, 'q') + "\" lang=\"en\"><b class=\"c\" id=\"" +
          std::string(51, 'r') + "\">deep</b></i> ",
      "{{ name }} ",
      "text and more text ",
      "<b>bold</b> ",
      "{# note #}",
      "\n",
      "\n\t  ",
  };
  constexpr size_t kPieces = sizeof(pieces) / sizeof(pieces[0]);
  const char* const blocks[] = {"div", "section", "article"};
  const char* const paragraphs[] = {"p", "li", "td", "span"};
  uint32_t state = 2024;
  const auto next = [&](uint32_t n) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % n;
  };
  for (int round = 0; round < 40; ++round) {
    const uint32_t depth = next(4);
    const std::string indent(next(2) == 0 ? next(7) : 0, ' ');
    std::string source;
    std::vector<std::string> opened;
    for (uint32_t d = 0; d < depth; ++d) {
      opened.emplace_back(blocks[next(3)]);
      source += "<" + opened.back() + ">";
    }
    const std::string_view paragraph = paragraphs[next(4)];
    if (paragraph == "li") source += "<ul>";
    if (paragraph == "td") source += "<table><tr>";
    source += "\n" + indent + "<" + std::string(paragraph) + ">";
    const uint32_t count = 20 + next(200);
    for (uint32_t i = 0; i < count; ++i) {
      source += pieces[next(kPieces)];
      if (source.back() == '\n') source += indent;
    }
    source += "</" + std::string(paragraph) + ">";
    if (paragraph == "td") source += "</tr></table>";
    if (paragraph == "li") source += "</ul>";
    for (size_t d = opened.size(); d-- > 0;) source += "</" + opened[d] + ">";

    auto out = format_and_verify(source);
    ASSERT_TRUE(out.has_value()) << source << "\n" << out.error().message;
    // Blocks and list or table wrappers indent two columns each.
    const size_t nest = 2 * (depth + 3);
    EXPECT_LE(deepest_indentation(*out), std::max(nest, deepest_indentation(source)) + 2) << *out;
    EXPECT_LE(out->size(), 2 * source.size()) << *out;
    expect_same_text_both_ways(source);
  }
}

TEST(FormatPasses, EditsInsideSuppressedRangesMoveNoColumn) {
  // The break before each "fmt: off" comment is made, the rest of its body
  // is left as written: the next element's column is where it stands.
  expect_same_text_both_ways(
      "<section>" + repeat("<div>{# fmt: off #}<p>a</p>  </div  ><p>b</p>>", 3) +
      "<div>{# fmt: off #}<p>a</p>  </div  ><p>b</p></section>");
}

// An expression that goes over lines keeps that form in later passes. Passes
// measuring columns in their input may send one over lines while its column
// is still that of an unsettled text; the usual passes decide with the
// settled columns and may keep it on one line. Either text is left
// unchanged by the usual passes.
TEST(FormatPasses, ExpressionsDecideWithSettledColumns) {
  const std::string source = "<div>" + repeat("{{ f(a, b) }}", 14) + "</div>";
  auto fast = run_format_passes(source);
  ASSERT_TRUE(fast.has_value()) << fast.error().message;
  auto slow = run_format_passes(source, ColumnMode::Text);
  ASSERT_TRUE(slow.has_value()) << slow.error().message;
  for (const std::string* text : {&fast->text, &slow->text}) {
    auto again = run_format_passes(*text);
    ASSERT_TRUE(again.has_value()) << again.error().message;
    EXPECT_EQ(again->text, *text);
  }
}

TEST(FormatPasses, SelfClosingTagAfterAnUnquotedValueKeepsItsSpace) {
  struct Case {
    const char* source;
    const char* expected;
  };
  const Case cases[] = {
      {"<img src=/static/logo.png alt=Logo />", "<img src=/static/logo.png alt=Logo />"},
      {"<div a=1 />", "<div a=1 />"},
      {"<input a=1 />", "<input a=1 />"},
      {"<input  a=1    />", "<input a=1 />"},
      {"<input a={{x}} />", "<input a={{x}} />"},
      // Quoted values, bare attributes and comments close up as before.
      {"<input a=\"1\" />", "<input a=\"1\"/>"},
      {"<input a='1' />", "<input a='1'/>"},
      {"<input disabled />", "<input disabled/>"},
      {"<input a=1 {# c #} />", "<input a=1 {# c #}/>"},
  };
  for (const Case& c : cases) {
    auto out = format_and_verify(c.source);
    ASSERT_TRUE(out.has_value()) << c.source << ": " << out.error().message;
    EXPECT_EQ(*out, c.expected) << c.source;
  }
}

}  // namespace
}  // namespace dravo::formatter
