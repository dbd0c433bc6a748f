// The checks a completed node passes before it joins the tree, and its
// attachment to the template under construction.
//
// The tree builder calls check_placed_component_structure for every
// completed node except d-raw blocks, which get check_directive_case,
// check_tag_rules and check_meta_attributes directly. On success the node's
// comments and the slots it declares have been appended to `target`; on
// failure nothing has.
#ifndef DRAVO_TEMPLATE_TAG_CHECKS_H_
#define DRAVO_TEMPLATE_TAG_CHECKS_H_

#include <span>
#include <vector>

#include "syntax_tree/template.h"
#include "template/open_tag.h"
#include "template/parser_context.h"

namespace dravo::template_parser {

// Checks the node made in its place, the last of target's elements after
// its preceding siblings, and attaches its parts to `target`. On failure it
// stays there, with nothing else appended.
// `slots`: the slots declared by the node's template-valued attributes.
// `open_tags`: the tags still open around the node, outermost first.
// `fill_search`: the search state of `target` (see FillSearch).
ParseStatus check_placed_component_structure(
    syntax_tree::List<syntax_tree::StaticNamedSlot>&& slots, std::span<const OpenTag> open_tags,
    syntax_tree::Template& target, FillSearch& fill_search, const ParserContext& ctx);

// Directive names written in the wrong case.
ParseStatus check_directive_case(const syntax_tree::Node& node, const ParserContext& ctx);
// The built-in rules of the node's tag, or else the caller's.
ParseStatus check_tag_rules(const syntax_tree::Node& node, const TagRulesMap& rules,
                            const ParserContext& ctx);
// The `#d-` attributes of the node.
ParseStatus check_meta_attributes(const syntax_tree::Node& node, const ParserContext& ctx);

}  // namespace dravo::template_parser

#endif  // DRAVO_TEMPLATE_TAG_CHECKS_H_
