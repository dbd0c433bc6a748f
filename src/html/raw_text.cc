#include "html/raw_text.h"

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
    while (content() != Content::kHtml) open_.pop_back();
    return html_start_tag(name, self_closing);
  }
  // In foreign content "/>" closes every element, and nothing else does.
  if (self_closing) return;
  const bool in_svg = content() == Content::kSvg;
  open_.push_back({name, is_integration_point(name, in_svg) ? Content::kHtml : content()});
}

void RawTextRule::html_start_tag(std::string_view name, bool self_closing) {
  if (equals_ignoring_ascii_case(name, "svg") || equals_ignoring_ascii_case(name, "math")) {
    if (!self_closing) {
      open_.push_back({name, name.size() == 3 ? Content::kSvg : Content::kMath});
    }
    return;
  }
  // Outside svg and math nothing is followed. Inside an integration point
  // HTML elements are, so that its own end tag is known when it comes; HTML
  // ignores "/>" on them, so a self-closed one is open too.
  if (!open_.empty() && !is_html_void_element(name)) open_.push_back({name, Content::kHtml});
}

void RawTextRule::end_tag(std::string_view text) {
  if (open_.empty()) return;
  const std::string_view name = end_tag_name(text);
  if (equals_ignoring_ascii_case(name, open_.back().name)) {
    open_.pop_back();
    return;
  }
  // A browser may close an element further out, or end foreign content;
  // taking the latter is the safe side. In HTML content a stray end tag
  // closes nothing that is followed here.
  if (content() == Content::kHtml) return;
  while (content() != Content::kHtml) open_.pop_back();
}

}  // namespace dravo::html
