#include "template/checks_placement.h"

#include <algorithm>
#include <utility>

#include "template/checks_attribute_rules.h"
#include "template/checks_name_case.h"
#include "template/checks_slots.h"
#include "template/checks_text.h"
#include "template/tag_rules_check.h"

namespace dravo::template_parser {
namespace {

using syntax_tree::HtmlAttr;
using syntax_tree::Node;
using syntax_tree::StaticNamedSlot;
using syntax_tree::Template;
using syntax_tree::TemplateElement;
using syntax_tree::Text;
using syntax_tree::Token;

constexpr std::string_view kFillHostExample =
    "It must be inside a component tag (e.g., '<d-component>' or '<d-MyComp>').";

std::string_view name_of(const Node& node) { return node.start_tag().name.content(); }

const Template* body_of(const Node& node) {
  const auto* with_body = std::get_if<Node::WithBody>(&node.variant);
  return with_body == nullptr ? nullptr : &with_body->body;
}

const Node* node_of(const TemplateElement& element) { return element.node(); }

// The control-flow key of a tag whose name is `name` and whose attributes'
// lowest control-flow rank is `best` (see control_flow_key).
std::string_view control_flow_key_of(std::string_view name, std::size_t best) {
  if (is_control_flow_tag(name)) return name;
  return best < kControlFlowNames ? control_flow_name(best) : name;
}

bool is_blank_text(const TemplateElement& element) {
  const Text* text = std::get_if<Text>(&element.variant);
  return text != nullptr && is_blank(text->token.content());
}

CheckResult check_tag_names(const Node& node) {
  const Token& start = node.start_tag().name;
  if (may_fail_tag_case(start.content())) {
    if (auto ok = check_tag_case(start, false); !ok) return ok;
  }
  const auto* with_body = std::get_if<Node::WithBody>(&node.variant);
  if (with_body == nullptr) return {};
  // The check reads only the text: an end name written as the start name
  // passes as the start name did.
  const std::string_view end = with_body->end_tag.name.content();
  if (may_fail_tag_case(end) && end != start.content()) {
    return check_tag_case(with_body->end_tag.name, true);
  }
  return {};
}

// `name`: the node's name.
CheckResult check_fill_placement(const Node& node, std::string_view name,
                                 std::optional<std::string_view> host) {
  if (!is_name(name, "d-fill")) return {};
  const Token& token = node.start_tag().token;
  if (!host) {
    return fail_at(token, "Tag '<d-fill>' must be inside a component tag (e.g., '<d-component>' "
                          "or '<d-MyComp>').");
  }
  if (is_reserved_tag_name(*host) || !host->starts_with("d-")) {
    return fail_at(token, "Tag '<d-fill>' cannot be inside '<" + std::string(*host) + ">'. " +
                              std::string(kFillHostExample));
  }
  return {};
}

[[gnu::cold, gnu::noinline]] std::unexpected<CheckFailure> misplaced_follow_up(
    const Node& node, std::string_view key, std::span<const std::string_view> predecessors,
    std::string_view found) {
  return fail_at(node.start_tag().token, "Tag '<" + std::string(key) + ">' must follow one of: " +
                                             format_tag_list(predecessors) + ". " +
                                             std::string(found));
}

[[gnu::cold, gnu::noinline]] std::unexpected<CheckFailure> follow_up_after(
    const Node& node, std::string_view key, std::span<const std::string_view> predecessors,
    std::string_view previous_key) {
  return misplaced_follow_up(node, key, predecessors,
                             "Found '<" + std::string(previous_key) + ">' instead.");
}

// `key`: the node's control-flow key.
CheckResult check_follow_up(const Node& node, std::string_view key,
                            std::span<const TemplateElement> siblings) {
  std::span<const std::string_view> predecessors = control_flow_predecessors(key);
  if (predecessors.empty()) return {};
  for (auto it = siblings.rbegin(); it != siblings.rend(); ++it) {
    if (is_blank_text(*it)) continue;
    const Node* previous = node_of(*it);
    if (previous == nullptr) {
      return misplaced_follow_up(node, key, predecessors, "Found other content in between.");
    }
    std::string_view previous_key = control_flow_key(*previous);
    if (std::find(predecessors.begin(), predecessors.end(), previous_key) != predecessors.end()) {
      return {};
    }
    return follow_up_after(node, key, predecessors, previous_key);
  }
  return misplaced_follow_up(node, key, predecessors, "No previous tag found.");
}

[[gnu::cold, gnu::noinline]] std::unexpected<CheckFailure> mixed_control_flow(
    const Node& control_flow) {
  std::string name(name_of(control_flow));
  return fail_at(control_flow.start_tag().token,
                 "Control flow tag '<" + name +
                     ">' is a sibling of '<d-fill>' but contains non-fill content. When mixed "
                     "with '<d-fill>' tags, control flow tags must contain only '<d-fill>' or "
                     "other control flow tags.");
}

// A control-flow tag with a body that holds more than fills.
bool holds_non_fill_content(const Node& node) {
  const Template* body = body_of(node);
  return is_control_flow_tag(name_of(node)) && body != nullptr &&
         !contains_only_fills(body->elements);
}

// Whether the siblings hold a d-fill node, resuming `search`.
bool has_fill_element(std::span<const TemplateElement> elements, FillSearch& search) {
  for (; !search.found && search.searched < elements.size(); ++search.searched) {
    const Node* node = node_of(elements[search.searched]);
    search.found = node != nullptr && is_name(name_of(*node), "d-fill");
  }
  return search.found;
}

[[gnu::cold, gnu::noinline]] std::unexpected<CheckFailure> ungrouped(const Node& node,
                                                                    const Node& prev) {
  return fail_at(node.start_tag().token,
                 "Tag '<" + std::string(name_of(node)) + ">' cannot follow '<" +
                     std::string(name_of(prev)) +
                     ">' here. '<d-fill>' (and control flow) tags must be grouped together, "
                     "not mixed with other tags.");
}

// `name`: the node's name.
CheckResult check_fill_grouping(const Node& node, std::string_view name,
                                std::span<const TemplateElement> siblings, FillSearch* search) {
  // The rule applies only beside a d-fill. With a search to resume, that is
  // asked first: each sibling is searched once for all the nodes after it,
  // and most bodies hold no fill, so the rest is seldom looked at.
  if (search != nullptr && !is_name(name, "d-fill") && !has_fill_element(siblings, *search)) {
    return {};
  }
  auto prev_it = std::find_if(siblings.rbegin(), siblings.rend(),
                              [](const TemplateElement& e) { return node_of(e) != nullptr; });
  if (prev_it == siblings.rend()) return {};
  const Node& prev = *node_of(*prev_it);
  const bool node_grouped = is_fill_or_control_flow_tag(name);
  const bool prev_grouped = is_fill_or_control_flow_tag(name_of(prev));
  if (!node_grouped && !prev_grouped) return {};
  FillSearch fresh;
  bool applies = is_name(name, "d-fill") || has_fill_element(siblings, search ? *search : fresh);
  if (!applies) return {};
  if (node_grouped != prev_grouped) return ungrouped(node, prev);
  if (holds_non_fill_content(node)) return mixed_control_flow(node);
  if (holds_non_fill_content(prev)) return mixed_control_flow(prev);
  return {};
}

// The slot that a d-slot declares statically, if any: the last of "name",
// "d-name" and "d-bind" decides the name, the last of "required",
// "d-required" and "d-bind" whether it is required.
std::optional<StaticNamedSlot> declared_slot(const Node& node) {
  const auto& tag = node.start_tag();
  std::optional<Token> name;
  bool named = false;
  for (auto it = tag.attrs.rbegin(); it != tag.attrs.rend() && !named; ++it) {
    std::string_view key = it->key.content();
    if (key == "d-name" || key == "d-bind") return std::nullopt;
    if (key == "name") {
      if (!it->inner_value) return std::nullopt;
      name = *it->inner_value;
      named = true;
    }
  }
  if (!name) name = Token{"default", tag.token.start_index(), tag.token.end_index(), tag.token.line_col()};
  std::optional<bool> required = false;
  for (auto it = tag.attrs.rbegin(); it != tag.attrs.rend(); ++it) {
    std::string_view key = it->key.content();
    if (key == "d-bind" || key == "d-required") {
      required = std::nullopt;
      break;
    }
    if (key == "required") {
      required = true;
      break;
    }
  }
  return StaticNamedSlot{std::move(*name), required};
}

// What the attribute checks look for, found in one pass: a check that
// cannot fail is not run. check_attribute_values refuses only a dynamic
// attribute, or an attribute of a tag with the "d-" prefix.
struct AttributeSummary {
  bool props_directive = false;  // a key that may be "$d-props" or "d-$d-props"
  bool meta = false;             // a meta attribute
  bool dynamic = false;          // an expression or template attribute
  // The lowest control-flow rank among the keys; kControlFlowNames when
  // there is no control-flow attribute.
  std::size_t control_flow = kControlFlowNames;
};

AttributeSummary summarize(const syntax_tree::HtmlStartTag& tag) {
  AttributeSummary summary;
  for (const HtmlAttr& attr : tag.attrs) {
    const std::string_view key = attr.key.content();
    summary.props_directive |= may_be_props_directive(key);
    summary.meta |= attr.kind == syntax_tree::HtmlAttrKind::Meta;
    summary.control_flow = std::min(summary.control_flow, control_flow_rank(key));
    summary.dynamic |= attr.kind == syntax_tree::HtmlAttrKind::Expression ||
                       attr.kind == syntax_tree::HtmlAttrKind::Template;
  }
  return summary;
}

template <class T>
void append_copies(syntax_tree::List<T>& to, const syntax_tree::List<T>& from) {
  if (!from.empty()) to.insert(to.end(), from.begin(), from.end());  // most are empty
}

}  // namespace

std::string_view control_flow_key(const Node& node) {
  const auto& tag = node.start_tag();
  std::size_t best = kControlFlowNames;
  for (const HtmlAttr& attr : tag.attrs) {
    best = std::min(best, control_flow_rank(attr.key.content()));
    if (best == 0) break;
  }
  return control_flow_key_of(tag.name.content(), best);
}

std::string format_tag_list(std::span<const std::string_view> names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += "<" + std::string(names[i]) + ">";
  }
  return out;
}

bool contains_only_fills(std::span<const TemplateElement> elements) {
  ControlFlowWalk walk(elements);
  while (const TemplateElement* element = walk.next()) {
    if (is_blank_text(*element)) continue;
    if (walk.node() == nullptr || !is_fill_or_control_flow_tag(walk.name())) return false;
  }
  return true;
}

std::expected<bool, CheckFailure> check_component_structure(const Node& node,
                                                            const NodePlacement& placement,
                                                            const TagRulesMap& caller_rules) {
  const Template* body = body_of(node);
  const auto& tag = node.start_tag();
  const std::string_view name = tag.name.content();
  // Only a slot host measures its fills against slot rules; of any other
  // node's body only whether it holds fills is asked, without collecting.
  const bool slot_host = is_slot_host(name);
  std::vector<FillEntry> fills;
  if (slot_host && body != nullptr) fills = collect_fills(body->elements);
  const AttributeSummary attributes = summarize(tag);
  const std::span<const TemplateElement> all(placement.target->elements);
  const std::span<const TemplateElement> siblings =
      all.first(std::min(placement.siblings, all.size()));
  auto run = [&]() -> CheckResult {
    if (auto ok = check_tag_names(node); !ok) return ok;
    if (auto ok = check_fill_placement(node, name, placement.fill_host); !ok) return ok;
    if (attributes.props_directive) {
      if (auto ok = check_directive_case(node); !ok) return ok;
    }
    if (may_have_tag_rules(name, caller_rules)) {
      if (auto ok = check_tag_rules(node, caller_rules); !ok) return ok;
    }
    if (attributes.meta) {
      if (auto ok = check_meta_attributes(node); !ok) return ok;
    }
    if (tag.attrs.size() > 1) {  // a single attribute has nothing to be combined with
      if (auto ok = check_attribute_combinations(tag); !ok) return ok;
    }
    if (attributes.dynamic || name.starts_with("d-")) {
      if (auto ok = check_attribute_values(tag); !ok) return ok;
    }
    if (slot_host) {
      if (auto ok = check_slot_data_shapes(node, fills, caller_rules); !ok) return ok;
    }
    // Only a control-flow name or key can make the node a follow-up
    // control-flow tag.
    if (attributes.control_flow < kControlFlowNames || is_control_flow_tag(name)) {
      const std::string_view key = control_flow_key_of(name, attributes.control_flow);
      if (auto ok = check_follow_up(node, key, siblings); !ok) return ok;
    }
    return check_fill_grouping(node, name, siblings, placement.fill_search);
  };
  if (auto ok = run(); !ok) return std::unexpected(std::move(ok).error());
  if (slot_host) return !fills.empty();
  if (body == nullptr) return false;
  if (!placement.body_placed) return holds_fills(body->elements);
  // A fill in a placed body stands under a slot host, through control flow
  // at most: no other node holds one.
  return is_control_flow_tag(name) && holds_placed_fills(body->elements);
}

void attach_node(Node node, syntax_tree::List<StaticNamedSlot> start_tag_slots, bool contains_fills,
                 Template& target) {
  attach_moved_node(std::move(node), std::move(start_tag_slots), contains_fills, target);
}

namespace {

// attach_moved_node but for the node's move: the node may stand in target's
// elements already, as it is not one of the lists appended to.
void attach_parts(Node& node, syntax_tree::List<StaticNamedSlot>&& start_tag_slots,
                  bool contains_fills, Template& target, bool with_reads) {
  if (auto* with_body = std::get_if<Node::WithBody>(&node.variant)) {
    with_body->contains_fills = contains_fills;
  }
  if (is_name(name_of(node), "d-slot")) {
    if (auto slot = declared_slot(node)) target.slots.push_back(std::move(*slot));
  }
  for (StaticNamedSlot& slot : start_tag_slots) target.slots.push_back(std::move(slot));
  std::visit(
      [&](const auto& variant) {
        if constexpr (std::is_same_v<std::decay_t<decltype(variant)>, Node::WithBody>) {
          append_copies(target.slots, variant.body.slots);
        }
        append_copies(target.comments, variant.comments);
        if (with_reads) target.used_variables.append(variant.used_variables);
      },
      node.variant);
}

}  // namespace

void attach_moved_node(Node&& node, syntax_tree::List<StaticNamedSlot> start_tag_slots,
                       bool contains_fills, Template& target, bool with_reads) {
  attach_parts(node, std::move(start_tag_slots), contains_fills, target, with_reads);
  target.elements.emplace_back(std::move(node));
}

void attach_placed_node(syntax_tree::List<StaticNamedSlot>&& start_tag_slots, bool contains_fills,
                        Template& target) {
  attach_parts(*target.elements.back().node(), std::move(start_tag_slots),
               contains_fills, target, /*with_reads=*/false);
}

}  // namespace dravo::template_parser
