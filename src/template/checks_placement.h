// The checks that a completed node passes before it joins the tree, and its
// attachment to the template under construction.
//
// The tree builder completes a node at its end tag (at once for void and
// self-closing elements), so children are checked before their parent and a
// node is checked against the siblings that precede it, never against those
// that follow. In order, the first failure winning:
//   1. the case of the start and end tag names;
//   2. a d-fill stands inside a component tag (control-flow tags between
//      them are transparent);
//   3. the client props directive, the tag's rules, the meta attributes;
//   4. attribute combinations: duplicates, two spellings of one logical
//      attribute, two control-flow attributes of one group, "d-empty"
//      beside an if-group attribute;
//   5. attribute values that must not be empty or must be expressions;
//   6. the slot rules of component hosts;
//   7. a follow-up control-flow tag directly follows its predecessor;
//   8. d-fill tags and control flow are grouped, not mixed with other tags.
#ifndef DRAVO_TEMPLATE_CHECKS_PLACEMENT_H_
#define DRAVO_TEMPLATE_CHECKS_PLACEMENT_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "syntax_tree/template.h"
#include "template/checks_failure.h"
#include "template/tag_rules_builtin.h"

namespace dravo::template_parser {

// How far the elements of a template under construction have been searched
// for a d-fill node. Elements are only ever appended, so a search can resume
// where the last one stopped; the tree builder keeps one per open tag and one
// for the root, which keeps long bodies from being searched again for every
// node.
struct FillSearch {
  std::size_t searched = 0;
  bool found = false;
};

// Where a completed node stands.
struct NodePlacement {
  // Only read for a d-fill: the name of the innermost open tag around it
  // that is not a control-flow tag; absent when there is none.
  std::optional<std::string_view> fill_host;
  // The template that receives the node; its elements so far are the node's
  // preceding siblings.
  const syntax_tree::Template* target = nullptr;
  // Optional: the search state of `target`; without it every search starts
  // at the first element.
  FillSearch* fill_search = nullptr;
  // How many of target's elements are the node's preceding siblings: all of
  // them, unless the node already stands after them (a builder that makes
  // each node in its place in its parent).
  std::size_t siblings = static_cast<std::size_t>(-1);
  // Whether every node of the node's body was placed through these checks
  // and attached (as the tree builder does). A d-fill then stands only in a
  // slot host's body, at most through control-flow tags, and each of those
  // tags says whether it holds fills: whether the node holds fills is known
  // without searching its body.
  bool body_placed = false;
};

// The start tag of an open-tag frame that holds it as `start_tag`; a frame
// of another shape has its own overload, found by its namespace.
template <class Frame>
const syntax_tree::HtmlStartTag& start_tag_of(const Frame& frame) {
  return frame.start_tag;
}

// The fill host of `node` among the open tags around it (outermost first;
// each frame has a start tag, see start_tag_of). Walks only for a d-fill.
template <class OpenTags>
std::optional<std::string_view> fill_host_name(const syntax_tree::Node& node,
                                               const OpenTags& open_tags) {
  if (!is_name(node.start_tag().name.content(), "d-fill")) return std::nullopt;
  for (auto it = std::rbegin(open_tags); it != std::rend(open_tags); ++it) {
    std::string_view name = start_tag_of(*it).name.content();
    if (!is_control_flow_tag(name)) return name;
  }
  return std::nullopt;
}

// Runs every check on `node`. On success returns whether the node's body
// holds fills (for attach_node).
std::expected<bool, CheckFailure> check_component_structure(const syntax_tree::Node& node,
                                                            const NodePlacement& placement,
                                                            const TagRulesMap& caller_rules);

// Appends the checked node to `target`: sets contains_fills of a node with a
// body, declares the slot of a d-slot, then appends the start tag's slots,
// the body's slots, the node's comments and used variables, and the node.
void attach_node(syntax_tree::Node node, syntax_tree::List<syntax_tree::StaticNamedSlot> start_tag_slots,
                 bool contains_fills, syntax_tree::Template& target);
// The same, moving the node straight into `target`. Without `with_reads`
// the node's used variables are left out: a builder that fills each
// template's list once its elements are complete (fill_reads_of_elements).
void attach_moved_node(syntax_tree::Node&& node,
                       syntax_tree::List<syntax_tree::StaticNamedSlot> start_tag_slots,
                       bool contains_fills, syntax_tree::Template& target,
                       bool with_reads = true);
// The same for a node already in its place, the last of target's elements;
// its used variables are left out as above.
void attach_placed_node(syntax_tree::List<syntax_tree::StaticNamedSlot>&& start_tag_slots,
                        bool contains_fills, syntax_tree::Template& target);

// The node's start-tag name when it is a control-flow tag; else the first of
// "d-if", "d-elif", "d-else", "d-for", "d-empty" among its attribute keys;
// else its start-tag name.
std::string_view control_flow_key(const syntax_tree::Node& node);

// Each name as "<name>", joined by ", ", in the order given.
std::string format_tag_list(std::span<const std::string_view> names);

// True when every element is a d-fill, blank text, or a control-flow tag
// whose body (if any) again contains only fills.
bool contains_only_fills(std::span<const syntax_tree::TemplateElement> elements);

}  // namespace dravo::template_parser

#endif  // DRAVO_TEMPLATE_CHECKS_PLACEMENT_H_
