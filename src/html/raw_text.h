// The elements whose body is text, not markup: script, style, textarea and
// title. Their body runs unread up to their own end tag, so a "<" inside
// inline JavaScript or a form field's text never starts a tag.
//
//   std::size_t body = ...;  // just past `<script ...>`
//   std::size_t end_tag = find_raw_text_end_tag(html, "script", body);
//   // the body is html[body, end_tag); npos: it runs to the end of input
//
// Which start tags open such a body is decided by RawTextRule alone, which
// transform_html and mark_html both ask of every start tag:
//
//   In HTML content a start tag of script, style, textarea or title opens a
//   raw-text body, whether or not it ends in "/>": HTML ignores that "/" on
//   an element that is not void, so `<script/>a<p>b</script>` is a script
//   whose code is `a<p>b`. In foreign content (inside svg or math) none
//   does: there "/>" closes the element, and the body of `<script>` is
//   markup, so in `<svg><script href="x.js"/><circle/></svg>` the circle is
//   an element, and in `<svg><title><textarea/>a<p>` the textarea is HTML
//   again (svg's title holds HTML) and its body runs on to its end tag.
#ifndef DRAVO_HTML_RAW_TEXT_H_
#define DRAVO_HTML_RAW_TEXT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "html/ascii.h"

namespace dravo::html {

// Whether `name` is script, style, textarea or title, ignoring ASCII case.
bool is_raw_text_element(std::string_view name);

// The offset of the end tag that closes the raw-text body of `name` starting
// at `from`: the first "</" followed by `name` ignoring ASCII case and then by
// whitespace, "/", ">" or the end of input. npos when there is none.
std::size_t find_raw_text_end_tag(std::string_view html, std::string_view name,
                                  std::size_t from);

// Whether start tags open raw-text bodies, following foreign content through
// the tags of one document. The caller tells it every start tag that opens
// no raw-text body and every end tag that closes none, in document order
// (a placeholder element cut out whole may be left out); names are views
// into the document, which must outlive the rule.
//
// Foreign content starts at an svg or math start tag in HTML content and
// ends at that element's end tag, or at a tag of HTML that breaks out of it
// (`<p>`, `<div>`, `<br>`, `</p>`, ...). Inside it, svg's foreignObject, desc
// and title and math's mi, mo, mn, ms, mtext and annotation-xml hold HTML
// content again until their own end tag. An end tag in foreign content
// closes the innermost element of svg or math of its name, and the elements
// inside it, as in a browser (looking through 64 of them at most: past that
// it ends foreign content, so that every end tag costs a bounded walk beyond
// what it closes). One that names no open element of svg or math goes to
// HTML: a browser closes an HTML element of that name around the svg or
// math, if there is one it can reach, and ignores the end tag otherwise
// (`<svg></g>`). The rule ends foreign content whenever an HTML element of
// that name may be open around it.
//
// HTML elements are followed as far as that question needs: each stays open
// until an end tag of its name meets it as the innermost open element, so
// that one a browser closed earlier (`<p>a<p>`, `<div><i></div>`) may still
// count as open. Every doubt thus falls on the side of HTML content, which
// mostly costs attributes (what follows `<script/>` is copied unread); the
// other mistake would write attributes into a script's code.
class RawTextRule {
 public:
  // Whether the start tag named `name` opens a raw-text body; whether it
  // ends in "/>" does not matter.
  bool opens_raw_text(std::string_view name) const {
    return content() == Content::kHtml && is_raw_text_element(name);
  }

  // A start tag that opens no raw-text body. `is_void`: whether `name` is a
  // void element, which every caller asks of every tag anyway.
  void start_tag(std::string_view name, bool self_closing, bool is_void) {
    // Inline for the common case: an HTML element in HTML content (svg and
    // math have three and four letters).
    if (content() == Content::kHtml && !is_void && name.size() != 3 && name.size() != 4) {
      open_.push_back({name, false, Content::kHtml});
    } else {
      other_start_tag(name, self_closing, is_void);
    }
  }

  // An end tag that closes no raw-text body. `name` may run on past the name
  // (whitespace, "/", attributes): the name ends before them.
  void end_tag(std::string_view name) {
    if (open_.empty()) return;
    // Inline for the common case: the end tag of the innermost HTML element.
    if (!open_.back().foreign && names(name, open_.back().name) && open_.size() > counted_) {
      open_.pop_back();
    } else {
      other_end_tag(name);
    }
  }

 private:
  enum class Content : char { kHtml, kSvg, kMath };
  struct OpenElement {
    std::string_view name;
    bool foreign;    // an element of svg or math, integration points included
    Content inside;  // the content of its body
    std::uint8_t bucket = 0;  // of an HTML element below counted_, in html_names_
  };

  Content content() const { return open_.empty() ? Content::kHtml : open_.back().inside; }
  // Whether the end tag `text` names the element `name`, ignoring ASCII case.
  static bool names(std::string_view text, std::string_view name) {
    // Most end tags repeat their start tag's bytes; the exact compare is
    // cheaper.
    const std::string_view head = text.substr(0, name.size());
    if (head != name && !equals_ignoring_ascii_case(head, name)) return false;
    if (text.size() == name.size()) return true;
    const char after = text[name.size()];
    return is_html_space(after) || after == '/' || after == '>';
  }
  void other_start_tag(std::string_view name, bool self_closing, bool is_void);
  void other_end_tag(std::string_view text);
  void html_start_tag(std::string_view name, bool self_closing, bool is_void);
  // Whether an HTML element below open_[below] may be named as the end tag
  // `text` names it.
  bool may_be_open_in_html(std::string_view text, std::size_t below);
  void end_foreign_content();
  void close_to(std::size_t size);

  // The open elements, innermost last.
  std::vector<OpenElement> open_;
  // How many of the HTML elements in open_[0, counted_) have a name of each
  // hash. Counting waits for the first question, asked only at an end tag
  // in svg or math that closes nothing there, so that a page without one
  // hashes no name; each element is counted once, and a shared hash can only
  // make the answer yes, the side of HTML content.
  std::array<std::size_t, 64> html_names_{};
  std::size_t counted_ = 0;
};

}  // namespace dravo::html

#endif  // DRAVO_HTML_RAW_TEXT_H_
