// Component slots and fills.
//
// A component tag (or "d-element") receives content through slots: body
// content fills the slot "default", and <d-fill> children fill named slots,
// statically ("name") or dynamically ("d-name", "d-bind"). The slot half of
// the tag's rules says which names are allowed, which are required and which
// data fields each slot exposes to a fill's data binding.
#ifndef DRAVO_TEMPLATE_CHECKS_SLOTS_H_
#define DRAVO_TEMPLATE_CHECKS_SLOTS_H_

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "syntax_tree/template.h"
#include "template/checks_failure.h"
#include "template/tag_rules_builtin.h"

namespace dravo::template_parser {

// Walks a body and, at any depth, the bodies of its control-flow tags: the
// elements among which fills stand. Elements come in document order, a
// control-flow tag before its body and its body before its next sibling.
// Control flow nests a few levels deep, so the walk keeps its first levels in
// place and allocates only for deeper ones.
class ControlFlowWalk {
 public:
  explicit ControlFlowWalk(std::span<const syntax_tree::TemplateElement> body);
  ControlFlowWalk(const ControlFlowWalk&) = delete;
  ControlFlowWalk& operator=(const ControlFlowWalk&) = delete;

  // The next element, or null when the walk is over.
  const syntax_tree::TemplateElement* next();
  // Of the element last returned: the node it holds and its name (null and
  // empty for other elements); whether it stands under a "d-for", and under
  // any control-flow tag, of the body walked.
  const syntax_tree::Node* node() const { return node_; }
  std::string_view name() const { return name_; }
  bool inside_for() const { return top().inside_for; }
  bool inside_control_flow() const { return depth_ > 1; }

 private:
  // Trivial, so that the levels kept in place are left unwritten until used.
  struct Level {
    const syntax_tree::TemplateElement* next;
    const syntax_tree::TemplateElement* end;
    bool inside_for;
  };
  static constexpr std::size_t kInPlace = 8;

  Level& top() { return depth_ <= kInPlace ? in_place_[depth_ - 1] : deeper_.back(); }
  const Level& top() const {
    return depth_ <= kInPlace ? in_place_[depth_ - 1] : deeper_.back();
  }
  void push(Level level);
  void pop();

  std::array<Level, kInPlace> in_place_;
  std::vector<Level> deeper_;
  std::size_t depth_ = 0;
  const syntax_tree::Node* node_ = nullptr;
  std::string_view name_;
  // Whether the last element is a control-flow tag whose body comes next.
  bool descend_ = false;
};

// One fill of a component body. `node` points into the body it was found in.
struct FillEntry {
  const syntax_tree::Node* node = nullptr;
  bool inside_for = false;           // under a "d-for" of the body
  bool inside_control_flow = false;  // under any control-flow tag of the body
};

// The fills of a body in document order: its d-fill nodes and those under
// its control-flow tags (at any depth), but not those inside other elements.
std::vector<FillEntry> collect_fills(std::span<const syntax_tree::TemplateElement> body);

// Whether collect_fills finds any fill in the body; most bodies are
// answered from their own elements, without collecting.
bool holds_fills(std::span<const syntax_tree::TemplateElement> body);

// The same for a body whose nodes were placed and attached through the
// checks (see NodePlacement::body_placed): its own d-fill nodes, or the
// contains_fills of its control-flow tags, answer.
bool holds_placed_fills(std::span<const syntax_tree::TemplateElement> body);

// The names that check_slot_data_shapes measures: "d-" names other than
// the reserved ones (components and "d-element").
bool is_slot_host(std::string_view tag_name);

// Beside fills, a body may hold only blank text and control-flow tags whose
// bodies obey the same rule.
CheckResult check_fill_siblings(std::span<const syntax_tree::TemplateElement> body);

// The fills and body content of a component or d-element host measured
// against its slot rules (`fills`: collect_fills of its body); any other
// node passes.
CheckResult check_slot_data_shapes(const syntax_tree::Node& node, std::span<const FillEntry> fills,
                                   const TagRulesMap& caller_rules);

}  // namespace dravo::template_parser

#endif  // DRAVO_TEMPLATE_CHECKS_SLOTS_H_
