// Reading one attribute out of the raw text of a tag by XML rules.
#ifndef DRAVO_HTML_TAG_ATTRIBUTES_H_
#define DRAVO_HTML_TAG_ATTRIBUTES_H_

#include <optional>
#include <string_view>

namespace dravo::html {

// The raw value (between its quotes, entities not decoded) of the first
// well-formed attribute named exactly `name` in `tag_text`, the text of a
// tag between "<" and ">" (name first). Attributes are read in order by XML
// rules: name, "=", and a value quoted with " or '. An attribute without a
// value, with an unquoted value, or repeating the name of an earlier
// attribute is malformed and passed over. nullopt when nothing matches.
std::optional<std::string_view> find_xml_attribute(std::string_view tag_text,
                                                   std::string_view name);

}  // namespace dravo::html

#endif  // DRAVO_HTML_TAG_ATTRIBUTES_H_
