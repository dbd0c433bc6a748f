// The elements whose body is text, not markup: script, style, textarea and
// title. Their body runs unread up to their own end tag, so a "<" inside
// inline JavaScript or a form field's text never starts a tag.
//
//   std::size_t body = ...;  // just past `<script ...>`
//   std::size_t end_tag = find_raw_text_end_tag(html, "script", body);
//   // the body is html[body, end_tag); npos: it runs to the end of input
#ifndef DRAVO_HTML_RAW_TEXT_H_
#define DRAVO_HTML_RAW_TEXT_H_

#include <cstddef>
#include <string_view>

namespace dravo::html {

// Whether `name` is script, style, textarea or title, ignoring ASCII case.
bool is_raw_text_element(std::string_view name);

// The offset of the end tag that closes the raw-text body of `name` starting
// at `from`: the first "</" followed by `name` ignoring ASCII case and then by
// whitespace, "/", ">" or the end of input. npos when there is none.
std::size_t find_raw_text_end_tag(std::string_view html, std::string_view name,
                                  std::size_t from);

}  // namespace dravo::html

#endif  // DRAVO_HTML_RAW_TEXT_H_
