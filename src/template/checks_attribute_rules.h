// The rules over a start tag's attributes taken together: no attribute
// twice (except "d-bind"), one spelling per logical attribute ("title" or
// "d-title", not both), one control-flow attribute per group, "d-empty"
// never beside an if-group attribute; and the rules over their values.
//
// On html-like tags (plain elements and "d-element") attribute names compare
// ignoring ASCII case; on components and built-in tags they compare exactly.
#ifndef DRAVO_TEMPLATE_CHECKS_ATTRIBUTE_RULES_H_
#define DRAVO_TEMPLATE_CHECKS_ATTRIBUTE_RULES_H_

#include <string_view>

#include "syntax_tree/html_tag.h"
#include "template/checks_failure.h"

namespace dravo::template_parser {

// One of "d-if", "d-elif", "d-else", "d-for", "d-empty" (exact).
bool is_control_flow_attribute(std::string_view key);

// Duplicates, logical names and control-flow groups; fails at the
// offending attribute.
CheckResult check_attribute_combinations(const syntax_tree::HtmlStartTag& tag);

// Values that must be non-empty and dynamic values that must be
// expressions; fails at the offending attribute.
CheckResult check_attribute_values(const syntax_tree::HtmlStartTag& tag);

}  // namespace dravo::template_parser

#endif  // DRAVO_TEMPLATE_CHECKS_ATTRIBUTE_RULES_H_
