#include "html/raw_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/template_tables.h"

namespace dravo::html {
namespace {

// Tells `rule` the tags of `tags`, written `<x>`, `<x/>` or `</x>` back to
// back (no text, no attributes).
void tell(RawTextRule& rule, std::string_view tags) {
  for (std::size_t lt = tags.find('<'); lt != std::string_view::npos;
       lt = tags.find('<', lt + 1)) {
    std::size_t gt = tags.find('>', lt);
    std::string_view tag = tags.substr(lt + 1, gt - lt - 1);
    if (tag.starts_with('/')) {
      rule.end_tag(tag.substr(1));
    } else {
      const bool self_closing = tag.ends_with('/');
      if (self_closing) tag.remove_suffix(1);
      rule.start_tag(tag, self_closing, is_html_void_element(tag));
    }
  }
}

TEST(RawTextRuleTest, NamesThatOpenABody) {
  RawTextRule rule;
  for (std::string_view name : {"script", "style", "textarea", "title", "SCRIPT", "TextArea"}) {
    EXPECT_TRUE(rule.opens_raw_text(name)) << name;
  }
  for (std::string_view name : {"div", "scripts", "titl", "template", "svg", "xmp", ""}) {
    EXPECT_FALSE(rule.opens_raw_text(name)) << name;
  }
}

// Whether `<script/>` (or `<script>`) opens a raw-text body after the tags
// of each case. true: HTML content; false: foreign content, where "/>"
// closes it and a body is markup.
TEST(RawTextRuleTest, OpensABodyOutsideForeignContent) {
  struct Case {
    std::string tags;
    bool opens;
  };
  const std::vector<Case> cases = {
      {"", true},
      {"<div><p>", true},
      {"<svg>", false},
      {"<SVG>", false},
      {"<math>", false},
      {"<svg/>", true},
      {"<svg></svg>", true},
      {"<svg></SVG >", true},
      {"<div><svg><g><circle/></g>", false},
      {"<svg><input>", false},  // not void in foreign content
      {"<svg><script>", false},
      {"<svg><title>", true},  // svg's title holds HTML
      {"<svg><title></title>", false},
      // HTML that breaks out of foreign content.
      {"<svg><p>", true},
      {"<svg><g><br/>", true},
      {"<math><DIV>", true},
      {"<svg></p>", true},
      // Integration points hold HTML until their own end tag closes them.
      {"<svg><foreignObject>", true},
      {"<svg><foreignobject></foreignObject>", false},
      {"<svg><desc>", true},
      {"<svg><foreignObject><div></div></foreignObject>", false},
      {"<svg><foreignObject><br></foreignObject>", false},
      {"<svg><foreignObject><div></foreignObject>", true},  // the div is still open
      {"<svg><foreignObject><div/></foreignObject>", true},  // "/" ignored in HTML
      {"<svg><foreignObject><svg>", false},
      {"<svg><foreignObject><svg></svg>", true},
      {"<math><mi>", true},
      {"<math><mtext></mtext>", false},
      {"<math><annotation-xml>", true},
      {"<math><mrow>", false},
      {"<math><svg><foreignObject>", false},  // math's svg: no integration point
      {"<math><annotation-xml><svg><foreignObject>", true},
      // An end tag closes the innermost open element of its name.
      {"<svg><g></svg>", true},
      {"<svg><g><g><circle></G>", false},
      {"<svg><foreignObject><svg><g></foreignObject>", false},
      {"<math><mi><svg></mi>", false},
      // One that closes nothing in svg or math closes an HTML element of its
      // name around them, or is ignored when there is none.
      {"<svg></g></circle></MROW></x><x></scriptx></div></my-card>", false},
      {"<div><svg></div>", true},
      {"<a><svg></a>", true},
      {"<My-Card><svg><g></my-card>", true},
      {"<div><svg><foreignObject><svg></span>", false},
      {"<svg></br>", true},
      // Where a browser may have closed an HTML element, it counts as open.
      {"<div><span></div><svg></span>", true},
  };
  for (const Case& c : cases) {
    RawTextRule rule;
    tell(rule, c.tags);
    EXPECT_EQ(rule.opens_raw_text("script"), c.opens) << c.tags;
  }
}

TEST(RawTextRuleTest, EndTagNameEndsBeforeWhatFollowsIt) {
  for (std::string_view end : {"svg", "svg ", "svg/", "svg\tx=1", "SVG\f"}) {
    RawTextRule rule;
    rule.start_tag("svg", false, false);
    rule.end_tag(end);
    EXPECT_TRUE(rule.opens_raw_text("script")) << end;
  }
}

}  // namespace
}  // namespace dravo::html
