#include "html/raw_text.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "common/template_tables.h"
#include "html/ascii.h"

namespace dravo::html {
namespace {

bool is_one_of(std::string_view name, std::initializer_list<std::string_view> names) {
  for (std::string_view entry : names) {
    if (equals_ignoring_ascii_case(name, entry)) return true;
  }
  return false;
}

// The start tags of HTML that end foreign content wherever they stand. A
// browser breaks out at `font` only when it has a color, face or size; any
// font breaks out here, which takes the side of HTML content.
bool breaks_out_of_foreign_content(std::string_view name) {
  return is_one_of(name, {"b",    "big",   "blockquote", "body",   "br",     "center", "code",
                          "dd",   "div",   "dl",         "dt",     "em",     "embed",  "font",
                          "h1",   "h2",    "h3",         "h4",     "h5",     "h6",     "head",
                          "hr",   "i",     "img",        "li",     "listing", "menu",  "meta",
                          "nobr", "ol",    "p",          "pre",    "ruby",   "s",      "small",
                          "span", "strong", "strike",    "sub",    "sup",    "table",  "tt",
                          "u",    "ul",    "var"});
}

// The elements of svg and math whose body is HTML. A browser takes
// annotation-xml for one only with an HTML encoding; here it always is one,
// which takes the side of HTML content.
bool is_integration_point(std::string_view name, bool in_svg) {
  if (in_svg) return is_one_of(name, {"foreignObject", "desc", "title"});
  return is_one_of(name, {"mi", "mo", "mn", "ms", "mtext", "annotation-xml"});
}

// Whether an HTML element that can hold svg or math may carry `name`: a
// name of HTML (lower case, sorted; not the void elements, whose end tags
// close nothing, nor those whose body is text, except br and p, whose end
// tags end foreign content) or of a custom element (with a "-"; svg's and
// math's own few such names are read like custom ones, the safe side).
constexpr std::array kHtmlNames = std::to_array<std::string_view>({
    "a", "abbr", "acronym", "address", "applet", "article", "aside", "audio", "b", "bdi", "bdo",
    "big", "blink", "blockquote", "body", "br", "button", "canvas", "caption", "center", "cite",
    "code", "colgroup", "data", "datalist", "dd", "del", "details", "dfn", "dialog", "dir", "div",
    "dl", "dt", "em", "fieldset", "figcaption", "figure", "font", "footer", "form", "frameset",
    "h1", "h2", "h3", "h4", "h5", "h6", "head", "header", "hgroup", "html", "i", "ins", "kbd",
    "label", "legend", "li", "listing", "main", "map", "mark", "marquee", "menu", "menuitem",
    "meter", "multicol", "nav", "nextid", "nobr", "noscript", "object", "ol", "optgroup",
    "option", "output", "p", "picture", "pre", "progress", "q", "rb", "rp", "rt", "rtc", "ruby",
    "s", "samp", "search", "section", "select", "slot", "small", "spacer", "span", "strike",
    "strong", "sub", "summary", "sup", "table", "tbody", "td", "template", "tfoot", "th", "thead",
    "time", "tr", "tt", "u", "ul", "var", "video",
});
static_assert(std::ranges::is_sorted(kHtmlNames));

bool may_name_html_element(std::string_view name) {
  if (name.find('-') != std::string_view::npos) return true;
  std::array<char, 16> lower;
  if (name.size() > lower.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) lower[i] = ascii_lower(name[i]);
  return std::ranges::binary_search(kHtmlNames, std::string_view(lower.data(), name.size()));
}

// An end tag's name, without what may follow it.
std::string_view end_tag_name(std::string_view text) {
  std::size_t end = 0;
  while (end < text.size() && !is_html_space(text[end]) && text[end] != '/' && text[end] != '>') {
    ++end;
  }
  return text.substr(0, end);
}

}  // namespace

bool is_raw_text_element(std::string_view name) {
  // Asked of every start tag, and nearly every name has none of the four
  // lengths (title and style 5, script 6, textarea 8).
  if (name.size() != 5 && name.size() != 6 && name.size() != 8) return false;
  constexpr std::array<std::string_view, 4> kRawText = {"script", "style", "textarea", "title"};
  for (std::string_view entry : kRawText) {
    if (equals_ignoring_ascii_case(name, entry)) return true;
  }
  return false;
}

std::size_t find_raw_text_end_tag(std::string_view html, std::string_view name,
                                  std::size_t from) {
  constexpr std::size_t npos = std::string_view::npos;
  for (std::size_t k = html.find("</", from); k != npos; k = html.find("</", k + 2)) {
    std::size_t after = k + 2 + name.size();
    if (!equals_ignoring_ascii_case(html.substr(k + 2, name.size()), name)) continue;
    if (after < html.size() && !is_html_space(html[after]) && html[after] != '/' &&
        html[after] != '>') {
      continue;
    }
    return k;
  }
  return npos;
}

void RawTextRule::start_tag(std::string_view name, bool self_closing) {
  if (content() == Content::kHtml) return html_start_tag(name, self_closing);
  if (breaks_out_of_foreign_content(name)) {
    end_foreign_content();
    return html_start_tag(name, self_closing);
  }
  // In foreign content "/>" closes every element, and nothing else does.
  if (self_closing) return;
  const bool in_svg = content() == Content::kSvg;
  open_.push_back({name, true, is_integration_point(name, in_svg) ? Content::kHtml : content()});
}

void RawTextRule::html_start_tag(std::string_view name, bool self_closing) {
  if (equals_ignoring_ascii_case(name, "svg") || equals_ignoring_ascii_case(name, "math")) {
    if (!self_closing) {
      open_.push_back({name, true, name.size() == 3 ? Content::kSvg : Content::kMath});
    }
    return;
  }
  // Outside svg and math nothing is followed. Inside an integration point
  // HTML elements are, so that its own end tag is known when it comes; HTML
  // ignores "/>" on them, so a self-closed one is open too.
  if (!open_.empty() && !is_html_void_element(name)) {
    open_.push_back({name, false, Content::kHtml});
  }
}

void RawTextRule::end_tag(std::string_view text) {
  if (open_.empty()) return;
  const std::string_view name = end_tag_name(text);
  if (!open_.back().foreign) {
    // An HTML element inside an integration point: a browser may close more
    // than the innermost one, or ignore the end tag; closing no more than
    // the innermost keeps the integration point open, the safe side.
    if (equals_ignoring_ascii_case(name, open_.back().name)) open_.pop_back();
    return;
  }
  // Each walk is paid for by the elements it closes, so that end tags cost
  // linear time in all.
  for (std::size_t i = open_.size(); i-- > 0 && open_[i].foreign;) {
    if (equals_ignoring_ascii_case(name, open_[i].name)) {
      open_.resize(i);
      return;
    }
  }
  // A browser hands it to HTML, which may close an element around the svg
  // or math that carries the name, and ignores it otherwise. Where such an
  // element may be, ending foreign content is the safe side; a name that
  // no HTML element carries (`</g>`, a typo) is ignored.
  if (may_name_html_element(name)) end_foreign_content();
}

// Back to the HTML content around the innermost svg or math: what a browser
// does at HTML that breaks out, and the safe side wherever the reading is
// in doubt. In HTML content already, nothing changes.
void RawTextRule::end_foreign_content() {
  while (content() != Content::kHtml) open_.pop_back();
}

}  // namespace dravo::html
