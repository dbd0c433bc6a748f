#include "formatter/format_passes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "formatter/verification.h"

namespace dravo::formatter {
namespace {

// The passes measure columns as their output will read them. Measured in
// each pass's input instead, the passes find nothing to change in that
// output: its anticipated columns are its real ones. From the source the
// slower passes reach the same text, except where they sent an expression
// over lines at a column of an unsettled intermediate text: an expression
// written over lines keeps that form (see ExpressionsDecideWithSettledColumns),
// and what follows it on its line then decides from other columns. Their
// text is then a fixed point too.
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
  auto settled = run_format_passes(fast->text, ColumnMode::Text);
  ASSERT_TRUE(settled.has_value()) << fast->text << "\n" << settled.error().message;
  EXPECT_EQ(settled->text, fast->text) << source;
  if (fast->text == slow->text) return;
  auto again = run_format_passes(slow->text);
  ASSERT_TRUE(again.has_value()) << slow->text << "\n" << again.error().message;
  EXPECT_EQ(again->text, slow->text) << source;
}

std::string repeat(std::string_view piece, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += piece;
  return out;
}

TEST(FormatPasses, SettlesALongInlineLineInFewPasses) {
  // A link too wide for the line breaks over several lines with its ">"
  // back at the indentation of its line, which moves every later link on
  // the line.
  const std::string paragraph =
      "<p>" + repeat("<b>x</b> <a href=\"/y\" title=\"" + std::string(90, 't') + "\">link</a> text ", 75) +
      "</p>";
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

// Documents that put inline content, blocks, expressions and long
// attributes on one line at many depths, from a fixed seed: lists of links
// with sublists, paragraphs of expressions too long for the line, components
// with fills and long bindings, template-valued and expression-valued
// attributes, lines indented by the author.
class MixedLineDocuments {
 public:
  explicit MixedLineDocuments(uint32_t seed) : state_(seed) {}

  // A new document; levels() is then the deepest element nesting in it,
  // counting a template-valued attribute as a level, and kept() the texts
  // in it that no layout may change.
  std::string next_document() {
    deepest_ = 0;
    kept_.clear();
    std::string out;
    const uint32_t groups = 1 + pick(3);
    for (uint32_t g = 0; g < groups; ++g) {
      block(out, 1, 1 + pick(4));
      if (pick(2) == 0) out += "\n";
    }
    return out;
  }
  uint32_t levels() const { return deepest_; }
  const std::vector<std::string>& kept() const { return kept_; }

 private:
  uint32_t pick(uint32_t n) {
    state_ = state_ * 1103515245u + 12345u;
    return (state_ >> 16) % n;
  }
  std::string id() { return std::to_string(++names_); }
  void enter(uint32_t level) { deepest_ = std::max(deepest_, level); }

  // An element that holds blocks or runs of inline content, at `level`.
  void block(std::string& out, uint32_t level, uint32_t budget) {
    enter(level);
    switch (budget == 0 ? 4 : pick(5)) {
      case 0: return links(out, level, budget);
      case 1: return component(out, level, budget);
      case 2:
        out += "<div class=\"box\">";
        for (uint32_t i = 0, n = 1 + pick(3); i < n; ++i) block(out, level + 1, budget - 1);
        out += "</div>";
        return;
      default:
        out += "<p>";
        run(out, level + 1, budget == 0 ? 0 : budget - 1);
        out += "</p>";
        return;
    }
  }

  // `<ul><li><a>...</a><ul>...` nested, on one line or broken by the author.
  void links(std::string& out, uint32_t level, uint32_t budget) {
    enter(level);
    out += "<ul class=\"nav\">";
    for (uint32_t i = 0, n = 1 + pick(3); i < n; ++i) {
      enter(level + 1);
      const std::string k = id();
      out += "<li class=\"item\"><a href=\"/docs/page-" + k + ".html\">Page " + k + "</a>";
      if (budget > 0 && pick(3) != 0) links(out, level + 2, budget - 1);
      if (pick(4) == 0) run(out, level + 2, 0);
      out += "</li>";
      if (pick(5) == 0) out += "\n" + std::string(pick(9), ' ');
    }
    out += "</ul>";
  }

  // A component with a template-valued attribute and a fill whose binding
  // may not fit the line.
  void component(std::string& out, uint32_t level, uint32_t budget) {
    const std::string k = id();
    enter(level + 1);
    out += "<d-card title=\"Card " + k + "\" d-header=\"<><h3>{{ heading_" + k +
           " }}</h3><p>Some <b>text</b> {{ card_" + k + ".subtitle(width, height) }}</p></>\">";
    const std::string data = pick(2) == 0 ? "{rows_" + k + ", total_" + k + " as sum_" + k + "}"
                                          : "{first_row_of_the_table_" + k +
                                                ", second_row_of_the_table_" + k +
                                                " as the_second_row_" + k + ", **rest_of_rows_" + k + "}";
    out += "<d-fill name=\"body\" data=\"" + data + "\">";
    block(out, level + 2, budget == 0 ? 0 : budget - 1);
    out += "</d-fill></d-card>";
  }

  // A run of inline content that passes the line width, with blocks in it.
  void run(std::string& out, uint32_t level, uint32_t budget) {
    for (uint32_t i = 0, n = 2 + pick(12); i < n; ++i) {
      const std::string k = id();
      switch (pick(13)) {
        case 0: out += "Some text and more text "; break;
        case 1: out += "{{ name_" + k + " }} "; break;
        case 2:
          out += "{{ some.long.expression.call_" + k +
                 "(argument_one, argument_two, argument_three, keyword=value) }} and ";
          break;
        case 3: out += "{{ total_" + k + " | pluralize }} items in your cart, please review them all "; break;
        case 4:
          out += "<a href=\"/docs/page-" + k + ".html\" class=\"link link-" + k +
                 "\" title=\"Page number " + k + "\">page " + k + "</a> ";
          break;
        case 5: out += "<span title=\"" + std::string(56, 'q') + "\" lang=\"en\">x</span>"; break;
        case 6:
          out += "<i d-class=\"{'active': item_" + k + ".id == current, 'disabled': item_" + k +
                 ".disabled, 'shown': item_" + k + ".shown}\">i</i> ";
          break;
        case 7:
          enter(level + 1);
          out += "<b d-x=\"<><em>{{ note_" + k + " }}</em> and <i>more</i></>\">b</b> ";
          break;
        case 8: out += "\n" + std::string(pick(11), ' '); break;
        case 9: {
          // An expression that starts its line, followed by a text that
          // alone passes the width: breaking it could not bring the line
          // within the width, so it stays on one line.
          kept_.push_back("{{ total_" + k + " | pluralize }} items in your cart. Please review the " +
                          "items below before you continue to the checkout page, thanks.");
          out += "\n" + std::string(pick(11), ' ') + kept_.back() + "\n";
          break;
        }
        case 10:
          if (budget > 0) {
            block(out, level, budget - 1);
            break;
          }
          [[fallthrough]];
        default: out += "<b>bold</b> "; break;
      }
    }
  }

  uint32_t state_;
  uint32_t names_ = 0;
  uint32_t deepest_ = 0;
  std::vector<std::string> kept_;
};

// Every indentation the formatter writes comes from a line, so however much
// a line holds, no output line is deeper than the source's deepest line plus
// two columns per element level (plus the few columns that a broken
// expression or attribute value adds inside itself), and the output stays
// within a constant factor of the input. An expression followed by a text
// that alone passes the width stays on one line wherever it stands.
TEST(FormatPasses, MixedLinesIndentFromTheirLine) {
  MixedLineDocuments documents(44);
  size_t kept = 0;
  for (int round = 0; round < 40; ++round) {
    const std::string source = documents.next_document();
    auto out = format_and_verify(source);
    ASSERT_TRUE(out.has_value()) << source << "\n" << out.error().message;
    // A broken expression's lines and a broken binding's items: two levels.
    constexpr size_t kOwnLevels = 4;
    EXPECT_LE(deepest_indentation(*out),
              deepest_indentation(source) + 2 * documents.levels() + kOwnLevels)
        << source << "\n" << *out;
    EXPECT_LE(out->size(), 3 * source.size()) << source << "\n" << *out;
    for (const std::string& text : documents.kept()) {
      EXPECT_NE(out->find(text), std::string::npos) << text << "\n" << *out;
    }
    kept += documents.kept().size();
    expect_same_text_both_ways(source);
  }
  EXPECT_GE(kept, 10u);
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
