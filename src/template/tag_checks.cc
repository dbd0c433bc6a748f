/*
 * Runs the checks a completed node must pass and turns their failures into parse failures located
 * in the whole template text. Each check returns a CheckResult whose failure carries a message
 * with a start and end, and the located helpers pass these to span_error. The structure check also
 * attaches the node's slots and fills to the target template, and only when it succeeds.
 */
#include "template/tag_checks.h"

#include <utility>

#include "template/checks_name_case.h"
#include "template/tag_rules_check.h"

namespace dravo::template_parser {
namespace {

// A check failure located in the complete template text.
TemplateParseError located(const ParserContext& ctx, CheckFailure failure) {
  return span_error(ctx, std::move(failure.message), failure.start, failure.end);
}

// An empty status on success; otherwise the moved failure, located.
ParseStatus located(const ParserContext& ctx, CheckResult checked) {
  if (checked) return {};
  return parse_failure(located(ctx, std::move(checked).error()));
}

}  // namespace

using syntax_tree::Node;

ParseStatus check_placed_component_structure(
    syntax_tree::List<syntax_tree::StaticNamedSlot>&& slots, std::span<const OpenTag> open_tags,
    syntax_tree::Template& target, FillSearch& fill_search, const ParserContext& ctx) {
  const Node& node = *target.elements.back().node();
  // Every element before the node is a preceding sibling: with three elements, siblings is 2.
  NodePlacement placement{fill_host_name(node, open_tags), &target, &fill_search,
                          /*siblings=*/target.elements.size() - 1, /*body_placed=*/true};
  auto contains_fills = check_component_structure(node, placement, *ctx.rules);
  if (!contains_fills) return parse_failure(located(ctx, std::move(contains_fills).error()));
  // Reached only after the structure check passed, so a failure leaves the slots unattached.
  attach_placed_node(std::move(slots), *contains_fills, target);
  return {};
}

ParseStatus check_directive_case(const Node& node, const ParserContext& ctx) {
  return located(ctx, check_directive_case(node));
}

ParseStatus check_tag_rules(const Node& node, const TagRulesMap& rules, const ParserContext& ctx) {
  return located(ctx, check_tag_rules(node, rules));
}

ParseStatus check_meta_attributes(const Node& node, const ParserContext& ctx) {
  return located(ctx, check_meta_attributes(node));
}

}  // namespace dravo::template_parser
