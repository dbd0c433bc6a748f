// The template language's own names are lower case. These checks refuse a
// capitalised "d-" prefix, capitalised reserved tags and a capitalised client
// props directive with a message naming the right form, and keep the client
// props directive on component tags and the meta attributes (#d-key,
// #d-ignore) off the reserved structural tags.
#ifndef DRAVO_TEMPLATE_CHECKS_NAME_CASE_H_
#define DRAVO_TEMPLATE_CHECKS_NAME_CASE_H_

#include <string_view>

#include "syntax_tree/template.h"
#include "template/checks_failure.h"

namespace dravo::template_parser {

// The case, value and placement of "$d-props" / "d-$d-props"; fails at the
// first offending attribute.
CheckResult check_directive_case(const syntax_tree::Node& node);
// False for a key that check_directive_case passes over: only a key with
// the size of a directive name and its "$" can fold to one ("$d-props",
// "d-$d-props"). Inline, as it is asked of every attribute.
constexpr bool may_be_props_directive(std::string_view key) {
  return (key.size() == 8 && key[0] == '$') || (key.size() == 10 && key[2] == '$');
}

// "#d-key" and "#d-ignore" are refused on reserved tags; fails at the
// attribute.
CheckResult check_meta_attributes(const syntax_tree::Node& node);

// The case of the "d-" prefix and of reserved tag names in a start or end
// tag's name; fails at the name.
CheckResult check_tag_case(const syntax_tree::Token& name, bool is_end_tag);
// False for a name that check_tag_case passes: it refuses only names with
// "-" second, as every reserved name starts with "d-".
constexpr bool may_fail_tag_case(std::string_view name) {
  return name.size() >= 2 && name[1] == '-';
}

}  // namespace dravo::template_parser

#endif  // DRAVO_TEMPLATE_CHECKS_NAME_CASE_H_
