// The attribute half of a tag's rules: which attributes the tag may carry
// (at most one name of each alias group) and which alias groups it must
// carry.
//
// The names checked are the start tag's attribute names in order, duplicates
// kept, without the meta attributes (#d-key, #d-ignore), "d-bind", the client
// props directive ("$d-props", "d-$d-props") and, on component tags, event
// listeners ("@click", "x-on:click" and their "d-" forms). A tag carrying
// "d-bind" is not held to its required groups: the binding may supply them.
#ifndef DRAVO_TEMPLATE_TAG_RULES_CHECK_H_
#define DRAVO_TEMPLATE_TAG_RULES_CHECK_H_

#include <string_view>
#include <vector>

#include "syntax_tree/template.h"
#include "template/checks_failure.h"
#include "template/tag_rules_builtin.h"

namespace dravo::template_parser {

// The attribute names that the rules count, in attribute order.
std::vector<std::string_view> rule_checked_attribute_names(const syntax_tree::HtmlStartTag& tag);

// Fails at the start tag with the first broken rule: an attribute outside
// the allowed groups, then two names of one allowed group, then a missing
// required group (groups in list order).
CheckResult check_tag_rules(const syntax_tree::Node& node, const TagRulesMap& caller_rules);

}  // namespace dravo::template_parser

#endif  // DRAVO_TEMPLATE_TAG_RULES_CHECK_H_
