#include "html/raw_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>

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
  return is_one_of(name, {"b", "big", "blockquote", "body", "br", "center", "code", "dd", "div",
                          "dl", "dt", "em", "embed", "font", "h1", "h2", "h3", "h4", "h5", "h6",
                          "head", "hr", "i", "img", "li", "listing", "menu", "meta", "nobr", "ol",
                          "p", "pre", "ruby", "s", "small", "span", "strong", "strike", "sub",
                          "sup", "table", "tt", "u", "ul", "var"});
}

// The elements of svg and math whose body is HTML. A browser takes
// annotation-xml for one only with an HTML encoding; here it always is one,
// which takes the side of HTML content.
bool is_integration_point(std::string_view name, bool in_svg) {
  if (in_svg) return is_one_of(name, {"foreignObject", "desc", "title"});
  return is_one_of(name, {"mi", "mo", "mn", "ms", "mtext", "annotation-xml"});
}

// The bucket of html_names_ for `name`, ignoring ASCII case.
std::uint8_t name_bucket(std::string_view name, std::size_t buckets) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : name) hash = (hash ^ static_cast<unsigned char>(ascii_lower(c))) * 16777619u;
  return static_cast<std::uint8_t>(hash % buckets);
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

void RawTextRule::other_start_tag(std::string_view name, bool self_closing, bool is_void) {
  if (content() == Content::kHtml) return html_start_tag(name, self_closing, is_void);
  if (breaks_out_of_foreign_content(name)) {
    end_foreign_content();
    return html_start_tag(name, self_closing, is_void);
  }
  // In foreign content "/>" closes every element, and nothing else does.
  if (self_closing) return;
  const bool in_svg = content() == Content::kSvg;
  open_.push_back({name, true, is_integration_point(name, in_svg) ? Content::kHtml : content()});
}

void RawTextRule::html_start_tag(std::string_view name, bool self_closing, bool is_void) {
  if (equals_ignoring_ascii_case(name, "svg") || equals_ignoring_ascii_case(name, "math")) {
    if (!self_closing) {
      open_.push_back({name, true, name.size() == 3 ? Content::kSvg : Content::kMath});
    }
    return;
  }
  // HTML ignores "/>" on an element that is not void: a self-closed one is
  // open too.
  if (!is_void) open_.push_back({name, false, Content::kHtml});
}

bool RawTextRule::may_be_open_in_html(std::string_view text, std::size_t below) {
  for (; counted_ < below; ++counted_) {
    OpenElement& element = open_[counted_];
    if (element.foreign) continue;
    element.bucket = name_bucket(element.name, html_names_.size());
    ++html_names_[element.bucket];
  }
  std::size_t name_end = 0;
  while (name_end < text.size() && !is_html_space(text[name_end]) && text[name_end] != '/' &&
         text[name_end] != '>') {
    ++name_end;
  }
  return html_names_[name_bucket(text.substr(0, name_end), html_names_.size())] > 0;
}

void RawTextRule::close_to(std::size_t size) {
  for (; open_.size() > size; open_.pop_back()) {
    if (open_.size() <= counted_ && !open_.back().foreign) --html_names_[open_.back().bucket];
  }
  counted_ = std::min(counted_, size);
}

void RawTextRule::other_end_tag(std::string_view text) {
  if (!open_.back().foreign) {
    // A browser may close more than the innermost HTML element, or ignore
    // the end tag; closing no more than the innermost keeps what it may
    // have closed open, the side of HTML content (an integration point
    // stays open).
    if (names(text, open_.back().name)) close_to(open_.size() - 1);
    return;
  }
  // A browser walks every open element of svg or math for one of the end
  // tag's name. This walk gives up after kMaxWalk of them and ends foreign
  // content, the safe side, so that no end tag costs more than kMaxWalk
  // steps beyond the elements it closes (a page of stray end tags deep in
  // an svg stays linear).
  constexpr std::size_t kMaxWalk = 64;
  std::size_t i = open_.size();
  for (std::size_t walked = 0; i > 0 && open_[i - 1].foreign; --i, ++walked) {
    if (walked == kMaxWalk) return end_foreign_content();
    if (names(text, open_[i - 1].name)) return close_to(i - 1);
  }
  // `</p>` and `</br>` end foreign content whatever is open.
  if (names(text, "p") || names(text, "br") || may_be_open_in_html(text, i)) {
    end_foreign_content();
  }
}

// Back to the HTML content around the innermost svg or math: what a browser
// does at HTML that breaks out, and the safe side wherever the reading is
// in doubt. In HTML content already, nothing changes.
void RawTextRule::end_foreign_content() {
  std::size_t size = open_.size();
  while (size > 0 && open_[size - 1].inside != Content::kHtml) --size;
  close_to(size);
}

}  // namespace dravo::html
