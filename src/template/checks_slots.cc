/*
 * Checks the slot rules of component hosts. Hosts are d- tags that are not reserved, and a host
 * with no rules of its own is treated as unrestricted. ControlFlowWalk visits a body's elements
 * and descends only into control-flow tags, which is how fills are collected, searched for and
 * kept apart from other content. When a host has fills, each one is tallied by how it names its
 * slot against allowed_slots, required_slots and slot_data_fields. Otherwise any content in the
 * body that is not blank stands for the "default" slot.
 */
#include "template/checks_slots.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "template/checks_text.h"

namespace dravo::template_parser {
namespace {

using syntax_tree::HtmlAttr;
using syntax_tree::Node;
using syntax_tree::TagRules;
using syntax_tree::TemplateElement;
using syntax_tree::Text;
using Body = std::span<const TemplateElement>;

const Node* node_of(const TemplateElement& element) { return element.node(); }

// Null for a node without a body, such as a void or self-closing tag.
const syntax_tree::Template* body_of(const Node& node) {
  const auto* with_body = std::get_if<Node::WithBody>(&node.variant);
  return with_body == nullptr ? nullptr : &with_body->body;
}

std::string_view name_of(const Node& node) { return node.start_tag().name.content(); }

// How a d-fill names its slot; the last of "name", "d-name" and "d-bind"
// decides.
struct FillName {
  enum Kind { kNone, kDynamic, kStatic } kind = kNone;
  std::string_view name;
};

FillName fill_name(const Node& fill) {
  const auto& attrs = fill.start_tag().attrs;
  for (auto it = attrs.rbegin(); it != attrs.rend(); ++it) {
    std::string_view key = it->key.content();
    if (key == "d-name" || key == "d-bind") return {FillName::kDynamic, {}};
    if (key == "name") {
      // A name with no value is static with an empty name.
      return {FillName::kStatic,
              it->inner_value ? std::string_view(it->inner_value->content()) : ""};
    }
  }
  return {};
}

std::string tag_ref(std::string_view name) { return "'<" + std::string(name) + ">'"; }

// The explicit fields of a fill's data binding must be among `declared`.
CheckResult check_data_fields(const Node& fill, std::string_view slot, std::string_view tag_name,
                              const std::vector<std::string>& declared) {
  const auto& attrs = fill.start_tag().attrs;
  const HtmlAttr* data = nullptr;
  for (auto it = attrs.rbegin(); it != attrs.rend(); ++it) {
    const std::string_view key = it->key.content();
    if (key == "d-bind") return {};
    if (key == "data") {
      data = &*it;
      break;
    }
  }
  if (data == nullptr || !data->fill_data_pattern) return {};
  for (const syntax_tree::FillDataField& field : data->fill_data_pattern->fields) {
    std::string_view source = field.source.content();
    if (std::find(declared.begin(), declared.end(), source) != declared.end()) continue;
    std::vector<std::string_view> names(declared.begin(), declared.end());
    std::string hint = declared.empty() ? "This slot's declared data shape has no fields."
                                        : "Available fields: " + join(names, ", ") + ".";
    return fail_at(field.source, "Slot '" + std::string(slot) + "' on tag '<" +
                                     std::string(tag_name) +
                                     ">' does not expose a slot-data field named '" +
                                     std::string(source) + "'. " + hint);
  }
  return {};
}

bool contains(const std::vector<std::string>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// Any element that is not text counts as content, while text counts only when it is not blank. A
// node without a body has none.
bool has_body_content(const Node& node) {
  const syntax_tree::Template* body = body_of(node);
  if (body == nullptr) return false;
  return std::any_of(body->elements.begin(), body->elements.end(), [](const TemplateElement& e) {
    const Text* text = std::get_if<Text>(&e.variant);
    return text == nullptr || !is_blank(text->token.content());
  });
}

std::unexpected<CheckFailure> too_few_fills(const Node& node, std::size_t required,
                                            std::size_t provided) {
  return fail_at(node.start_tag().token,
                 "Tag '<" + std::string(name_of(node)) + ">' requires " + std::to_string(required) +
                     " slot(s), but only " + std::to_string(provided) +
                     " <d-fill> tag(s) were provided.");
}

// Fails on the first required slot, in the rules' order, that is missing from `filled`.
CheckResult check_required_names(const Node& node, const TagRules& rules,
                                 const std::set<std::string_view>& filled) {
  for (const std::string& required : rules.required_slots) {
    if (!filled.contains(required)) {
      return fail_at(node.start_tag().token, "Tag '<" + std::string(name_of(node)) +
                                                 ">' must have a slot named '" + required + "'.");
    }
  }
  return {};
}

// The tally of a host's fills.
struct FillTally {
  std::set<std::string_view> static_allowed;  // distinct static names among the allowed
  std::set<std::string_view> filled;
  std::map<std::string_view, const Node*> outside_control_flow;  // static name -> fill
  std::size_t provided = 0;
  std::size_t dynamic_outside_control_flow = 0;
  bool any_dynamic = false;
  bool dynamic_under_for = false;
};

// The steps run in a fixed order, so an unknown name is reported before bad data fields or a
// duplicate.
CheckResult tally_static_fill(const Node& host, const TagRules& rules, const FillEntry& entry,
                              std::string_view name, FillTally& tally) {
  std::string_view tag_name = name_of(host);
  const Node& fill = *entry.node;
  if (rules.allowed_slots) {
    if (!contains(*rules.allowed_slots, name)) {
      return fail_at(fill.start_tag().token, "Tag '<" + std::string(tag_name) +
                                                 ">' does not allow a slot named '" +
                                                 std::string(name) + "'.");
    }
    tally.static_allowed.insert(name);
  }
  auto fields = rules.slot_data_fields.find(std::string(name));
  if (fields != rules.slot_data_fields.end()) {
    if (auto ok = check_data_fields(fill, name, tag_name, fields->second); !ok) return ok;
  }
  if (!entry.inside_control_flow) {
    if (tally.outside_control_flow.contains(name)) {
      return fail_at(fill.start_tag().token, "Duplicate <d-fill> with name='" + std::string(name) +
                                                 "' found. Each fill name can only appear once.");
    }
    tally.outside_control_flow[name] = &fill;
  }
  tally.filled.insert(name);
  ++tally.provided;
  return {};
}

// The caller makes sure the host has a body. Content beside the fills is checked before any fill
// is tallied. A fill with no name counts as provided but adds no name.
CheckResult check_fills(const Node& host, const TagRules& rules, std::span<const FillEntry> fills) {
  if (auto ok = check_fill_siblings(body_of(host)->elements); !ok) return ok;
  FillTally tally;
  for (const FillEntry& entry : fills) {
    FillName name = fill_name(*entry.node);
    switch (name.kind) {
      case FillName::kNone:
        ++tally.provided;
        break;
      case FillName::kDynamic:
        tally.any_dynamic = true;
        if (!entry.inside_control_flow) ++tally.dynamic_outside_control_flow;
        if (entry.inside_for) {
          tally.dynamic_under_for = true;
        } else {
          ++tally.provided;
        }
        break;
      case FillName::kStatic:
        if (auto ok = tally_static_fill(host, rules, entry, name.name, tally); !ok) return ok;
        break;
    }
  }
  // For example, with allowed slots {a, b, c} and a static fill of a, 2 slots are free, so 3
  // dynamic fills outside control flow fail.
  if (rules.allowed_slots && tally.dynamic_outside_control_flow > 0) {
    std::size_t allowed = rules.allowed_slots->size();
    std::size_t statically = tally.static_allowed.size();
    std::size_t free = allowed > statically ? allowed - statically : 0;
    if (tally.dynamic_outside_control_flow > free) {
      return fail_at(host.start_tag().token,
                     "Tag '<" + std::string(name_of(host)) + ">' allows " +
                         std::to_string(allowed) + " slot(s), but " + std::to_string(statically) +
                         " are statically filled and there are " +
                         std::to_string(tally.dynamic_outside_control_flow) +
                         " additional dynamic fill(s) outside control flow. The dynamic fill(s) "
                         "will either duplicate an existing slot or use a non-allowed name.");
    }
  }
  // A dynamic fill under d-for can yield any number of slots, so neither the count nor the names
  // can be checked.
  if (rules.required_slots.empty() || tally.dynamic_under_for) return {};
  if (tally.provided < rules.required_slots.size()) {
    return too_few_fills(host, rules.required_slots.size(), tally.provided);
  }
  // Dynamic names are unknown, so only the count was checked.
  if (tally.any_dynamic) return {};
  return check_required_names(host, rules, tally.filled);
}

// For a host without fills. With required {a}, a body with content gives provided 1 but fails the
// name check. An empty body gives "requires 1 slot(s), but only 0".
CheckResult check_body_content(const Node& host, const TagRules& rules) {
  std::set<std::string_view> filled;
  std::size_t provided = 0;
  if (has_body_content(host)) {
    filled.insert("default");
    provided = 1;
    if (rules.allowed_slots && !contains(*rules.allowed_slots, "default")) {
      return fail_at(host.start_tag().token,
                     "Tag '<" + std::string(name_of(host)) +
                         ">' does not allow a 'default' slot, but body content was provided.");
    }
  }
  if (rules.required_slots.empty()) return {};
  if (provided >= rules.required_slots.size()) return check_required_names(host, rules, filled);
  return too_few_fills(host, rules.required_slots.size(), provided);
}

}  // namespace

// The walk starts with the body as its only level, outside any d-for.
ControlFlowWalk::ControlFlowWalk(Body body) {
  push({body.data(), body.data() + body.size(), false});
}

// The first kInPlace levels are stored in the fixed array and deeper ones in deeper_, while depth_
// counts them all.
void ControlFlowWalk::push(Level level) {
  if (depth_ < kInPlace) {
    in_place_[depth_] = level;
  } else {
    deeper_.push_back(level);
  }
  ++depth_;
}

void ControlFlowWalk::pop() {
  if (depth_ > kInPlace) deeper_.pop_back();
  --depth_;
}

// Descending into the previous element's body waits until this call, so node() and name() still
// describe that element between calls.
const TemplateElement* ControlFlowWalk::next() {
  if (descend_) {
    descend_ = false;
    Body inner = body_of(*node_)->elements;
    // top() is still the parent level here, so inside_for is inherited from it or set when the
    // entered tag is d-for.
    push({inner.data(), inner.data() + inner.size(), top().inside_for || is_name(name_, "d-for")});
  }
  while (depth_ > 0) {
    Level& level = top();
    if (level.next == level.end) {
      pop();
      continue;
    }
    const TemplateElement& element = *level.next++;
    node_ = node_of(element);
    name_ = node_ == nullptr ? std::string_view() : name_of(*node_);
    // Only control-flow tags that have a body are entered, so a fill inside a div or a component
    // is never reached.
    descend_ = node_ != nullptr && body_of(*node_) != nullptr && is_control_flow_tag(name_);
    return &element;
  }
  // At the end, node() and name() are cleared, so they do not point at the last element.
  node_ = nullptr;
  name_ = {};
  return nullptr;
}

// Fills are returned in document order. Each one records whether it lies under a d-for and whether
// it lies under any control-flow tag.
std::vector<FillEntry> collect_fills(Body body) {
  std::vector<FillEntry> fills;
  ControlFlowWalk walk(body);
  while (walk.next() != nullptr) {
    if (is_name(walk.name(), "d-fill")) {
      fills.push_back({walk.node(), walk.inside_for(), walk.inside_control_flow()});
    }
  }
  return fills;
}

// The walk runs only when some control-flow tag among the elements has a body.
bool holds_fills(Body body) {
  // Most bodies answer from their own elements: no walk.
  bool nested = false;  // a control-flow tag with a body
  for (const TemplateElement& element : body) {
    const Node* node = node_of(element);
    if (node == nullptr) continue;
    std::string_view name = name_of(*node);
    if (is_name(name, "d-fill")) return true;
    nested |= body_of(*node) != nullptr && is_control_flow_tag(name);
  }
  if (!nested) return false;
  ControlFlowWalk walk(body);
  while (walk.next() != nullptr) {
    if (is_name(walk.name(), "d-fill")) return true;
  }
  return false;
}

// Relies on the contains_fills flag that attaching sets. Only the flags of control-flow tags are
// read, so a flag set on any other tag does not count.
bool holds_placed_fills(Body body) {
  for (const TemplateElement& element : body) {
    const Node* node = node_of(element);
    if (node == nullptr) continue;
    const auto* with_body = std::get_if<Node::WithBody>(&node->variant);
    std::string_view name = name_of(*node);
    if (is_name(name, "d-fill")) return true;
    if (with_body != nullptr && with_body->contains_fills && is_control_flow_tag(name)) return true;
  }
  return false;
}

// Any tag starting with "d-" that is not reserved is a host, d-card for example.
bool is_slot_host(std::string_view tag_name) {
  return tag_name.starts_with("d-") && !is_reserved_tag_name(tag_name);
}

// Every element reached through control flow must be a fill, a control-flow tag, an expression or
// text. The first one that breaks the rule fails at its own token, while blank text passes.
CheckResult check_fill_siblings(Body body) {
  ControlFlowWalk walk(body);
  while (const TemplateElement* element = walk.next()) {
    if (const Node* node = walk.node()) {
      std::string_view name = walk.name();
      if (is_name(name, "d-fill") || is_control_flow_tag(name)) continue;
      return fail_at(node->start_tag().token,
                     "Tag " + tag_ref(name) +
                         " cannot appear next to '<d-fill>' tags. When a component body "
                         "contains '<d-fill>' tags, all other content must be inside the fills.");
    }
    if (const auto* expr = element->expr()) {
      return fail_at(expr->token,
                     "Expression cannot appear next to '<d-fill>' tags. When a component body "
                     "contains '<d-fill>' tags, all other content must be inside the fills.");
    }
    // Elements that are neither nodes nor expressions are read as Text.
    if (const Text& text = std::get<Text>(element->variant); !is_blank(text.token.content())) {
      return fail_at(text.token,
                     "Text cannot appear next to '<d-fill>' tags. When a component body contains "
                     "'<d-fill>' tags, all other content must be inside the fills (whitespace-only "
                     "text is allowed for formatting).");
    }
  }
  return {};
}

// Returns success for tags that are not hosts. kUnrestricted is a default TagRules that stands in
// when find_tag_rules finds nothing. check_fills runs only when there are fills and a body, and
// every other host goes to check_body_content.
CheckResult check_slot_data_shapes(const Node& node, std::span<const FillEntry> fills,
                                   const TagRulesMap& caller_rules) {
  std::string_view name = name_of(node);
  if (!is_slot_host(name)) return {};
  static const TagRules kUnrestricted;
  const TagRules* rules = find_tag_rules(name, caller_rules);
  if (rules == nullptr) rules = &kUnrestricted;
  if (!fills.empty() && body_of(node) != nullptr) return check_fills(node, *rules, fills);
  return check_body_content(node, *rules);
}

}  // namespace dravo::template_parser
