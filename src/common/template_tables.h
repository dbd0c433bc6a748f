// The fixed name tables of the template language.
//
// The template parser checks tags and attributes against them, the HTML
// transform reads the void-element list, and the Python module publishes all
// four as constants of `template_parser`. Order matters: the constants are
// built by adding the entries in table order.
#ifndef DRAVO_COMMON_TEMPLATE_TABLES_H_
#define DRAVO_COMMON_TEMPLATE_TABLES_H_

#include <span>
#include <string_view>

namespace dravo {

// HTML elements that never have a body or end tag (lower case).
extern const std::span<const std::string_view> kHtmlVoidElements;

// Tag names that only the template language itself may use.
extern const std::span<const std::string_view> kReservedTagNames;

// Attribute names that act as template directives.
extern const std::span<const std::string_view> kDravoDirectiveNames;

// One built-in tag and the attribute names it accepts.
struct StructuralTagAttributes {
  std::string_view tag;
  std::span<const std::string_view> attributes;
};
extern const std::span<const StructuralTagAttributes> kStructuralTagAttributeNames;

// True when `name` equals a void element name ignoring ASCII case
// (A-Z fold to a-z; every other byte compares exactly).
bool is_html_void_element(std::string_view name);

}  // namespace dravo

#endif  // DRAVO_COMMON_TEMPLATE_TABLES_H_
