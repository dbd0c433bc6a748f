// Component slots and fills.
//
// A component tag (or "d-element") receives content through slots: body
// content fills the slot "default", and <d-fill> children fill named slots,
// statically ("name") or dynamically ("d-name", "d-bind"). The slot half of
// the tag's rules says which names are allowed, which are required and which
// data fields each slot exposes to a fill's data binding.
#ifndef DRAVO_TEMPLATE_CHECKS_SLOTS_H_
#define DRAVO_TEMPLATE_CHECKS_SLOTS_H_

#include <span>
#include <vector>

#include "syntax_tree/template.h"
#include "template/checks_failure.h"
#include "template/tag_rules_builtin.h"

namespace dravo::template_parser {

// One fill of a component body. `node` points into the body it was found in.
struct FillEntry {
  const syntax_tree::Node* node = nullptr;
  bool inside_for = false;           // under a "d-for" of the body
  bool inside_control_flow = false;  // under any control-flow tag of the body
};

// The fills of a body in document order: its d-fill nodes and those under
// its control-flow tags (at any depth), but not those inside other elements.
std::vector<FillEntry> collect_fills(std::span<const syntax_tree::TemplateElement> body);

// Beside fills, a body may hold only blank text and control-flow tags whose
// bodies obey the same rule.
CheckResult check_fill_siblings(std::span<const syntax_tree::TemplateElement> body);

// The fills and body content of a component or d-element host measured
// against its slot rules; any other node passes.
CheckResult check_slot_data_shapes(const syntax_tree::Node& node, std::span<const FillEntry> fills,
                                   const TagRulesMap& caller_rules);

}  // namespace dravo::template_parser

#endif  // DRAVO_TEMPLATE_CHECKS_SLOTS_H_
