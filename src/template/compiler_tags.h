// The tag-name and attribute-name tests of the template compiler.
//
// Names are compared byte for byte unless a function says otherwise; "ASCII
// case" means only A-Z and a-z fold.
#ifndef DRAVO_TEMPLATE_COMPILER_TAGS_H_
#define DRAVO_TEMPLATE_COMPILER_TAGS_H_

#include <optional>
#include <string_view>

#include "syntax_tree/tag_rules.h"

namespace dravo::template_compiler {

// "d-if", "d-elif", "d-else", "d-for" or "d-empty", exactly.
bool is_control_flow_tag(std::string_view name);

// "d-" followed by "element" in any ASCII case.
bool is_element_tag(std::string_view name);
// "d-" followed by "component" in any ASCII case.
bool is_component_keyword_tag(std::string_view name);

// The static-name attribute: on an element tag "is" in any ASCII case, on a
// component tag exactly "is"; never on other tags.
bool is_is_attribute(std::string_view tag, std::string_view attribute);
// The bound-name attribute: on an element tag "d-" + "is" in any ASCII case
// after the prefix, on a component tag exactly "d-is"; never on other tags.
bool is_d_is_attribute(std::string_view tag, std::string_view attribute);

// A non-empty ASCII name: a letter, then letters, digits, "-", "." or "_".
bool is_valid_html_tag_name(std::string_view name);

// The built-in rules of a control-flow tag (only `allowed_attrs` is filled),
// or nothing for any other name.
std::optional<syntax_tree::TagRules> control_flow_tag_rules(std::string_view tag);

}  // namespace dravo::template_compiler

#endif  // DRAVO_TEMPLATE_COMPILER_TAGS_H_
