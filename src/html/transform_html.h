// Adding attributes to the elements of an HTML fragment while it is re-written
// through the markup reader.
//
// Every start and self-closed tag gets ` name=""` for each name of
// `all_attributes`; tags at depth 0 first get the same for each name of
// `root_attributes`. Void start tags (`<br>`) are written self-closed
// (`<br/>`) and their end tags dropped. The bodies of script, style, textarea
// and title are raw text, copied unread, also after a self-closed
// `<script/>` (whose end tag then closes it), except in svg and math
// (html/raw_text.h). Everything else is copied as read,
// except that end tags lose trailing whitespace and the doctype keyword is
// written `<!DOCTYPE `.
//
// Tags are read as a browser reads them (html/start_tag.h), and what is
// written after a tag's text leaves its attributes as a browser read them:
//
//   <a href=/docs/>      <a href=/docs/ a="">    the "/" is the value's
//   <a x=>               <a x="" a="">           not <a x= a=""> (x='a=""')
//   <img src=x> (none)   <img src=x />           not <img src=x/> (src='x/')
//   a < b, <1>, </ x>    copied as text          they start no tag
#ifndef DRAVO_HTML_TRANSFORM_HTML_H_
#define DRAVO_HTML_TRANSFORM_HTML_H_

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dravo::html {

struct TransformSettings {
  std::span<const std::string> root_attributes;
  std::span<const std::string> all_attributes;
  // When set, every element carrying this attribute (by XML attribute rules,
  // appended attributes included) is reported with the names added to it.
  std::optional<std::string_view> tracked_attribute;
  // End tags must repeat the innermost open tag's name.
  bool check_end_names = false;
};

// One element that carries the tracked attribute, in document order.
struct TrackedElement {
  std::string value;  // the attribute's raw value, entities not decoded
  bool root_level;    // the element got root_attributes as well as all_attributes
};

struct TransformedHtml {
  std::string html;
  std::vector<TrackedElement> tracked;
};

// The names appended to an element: root_attributes then all_attributes for
// a root-level one, all_attributes alone otherwise.
std::vector<std::string> added_attribute_names(const TransformSettings& settings,
                                               bool root_level);

// The transformed document, or the reader's error text for malformed markup
// ("syntax error: ..." or "ill-formed document: ...").
std::expected<TransformedHtml, std::string> transform_html(std::string_view html,
                                                           const TransformSettings& settings);

}  // namespace dravo::html

#endif  // DRAVO_HTML_TRANSFORM_HTML_H_
