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

#include <cstddef>
#include <string_view>
#include <vector>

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
// inside it, as in a browser; one that names no open element of svg or
// math is ignored (`</g>`, `</x>`) unless an HTML element may carry its
// name (`</div>`, `</my-card>`): a browser closes that element if it is
// open around the svg or math, and the rule then takes the side of HTML
// content and ends foreign content. So it does wherever a document does not
// nest cleanly: an HTML element inside an integration point stays open until
// its own end tag closes it as the innermost one. Taking HTML for foreign
// content mostly costs attributes (what follows `<script/>` is copied
// unread); the other mistake would write attributes into a script's code.
class RawTextRule {
 public:
  // Whether the start tag named `name` opens a raw-text body; whether it
  // ends in "/>" does not matter.
  bool opens_raw_text(std::string_view name) const {
    return content() == Content::kHtml && is_raw_text_element(name);
  }

  // A start tag that opens no raw-text body.
  void start_tag(std::string_view name, bool self_closing);

  // An end tag that closes no raw-text body. `name` may run on past the name
  // (whitespace, "/", attributes): the name ends before them.
  void end_tag(std::string_view name);

 private:
  enum class Content : char { kHtml, kSvg, kMath };
  struct OpenElement {
    std::string_view name;
    bool foreign;    // an element of svg or math, integration points included
    Content inside;  // the content of its body
  };

  Content content() const { return open_.empty() ? Content::kHtml : open_.back().inside; }
  void html_start_tag(std::string_view name, bool self_closing);
  void end_foreign_content();

  // The elements open since the outermost svg or math, innermost last;
  // empty in HTML content outside them, where nothing needs following.
  std::vector<OpenElement> open_;
};

}  // namespace dravo::html

#endif  // DRAVO_HTML_RAW_TEXT_H_
