// Layout classes: where the formatter may break lines.
//
// tag_layout_class classes an element name as block, inline or verbatim; it
// is the class of a parent whose body is laid out, and it decides which
// bodies are never touched. analyze_layout classes every element of one body
// by how its content begins (lead) and ends (trail), and gives all members
// of a control-flow chain (d-if / d-elif / d-else; d-for / d-empty) the same
// edges, so that a chain is block only when every branch is block and the
// chain is complete (a missing branch renders nothing).
#ifndef DRAVO_FORMATTER_LAYOUT_H_
#define DRAVO_FORMATTER_LAYOUT_H_

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "formatter/source_scan.h"
#include "syntax_tree/template.h"

namespace dravo::formatter {

enum class TagLayoutClass : uint8_t {
  Document = 0,  // no parent element; never returned by tag_layout_class
  Block = 1,
  Inline = 2,
  Verbatim = 3,
};

enum class EdgeClass : uint8_t {
  Block = 0,
  Inline = 1,
  Void = 2,         // only the trail of a self-closing control tag
  Transparent = 3,  // contributes nothing: blank text, markup comments, empty control tags
};

struct LayoutRecord {
  bool is_control_tag = false;  // the tag name itself is a control tag name
  EdgeClass lead = EdgeClass::Inline;
  EdgeClass trail = EdgeClass::Inline;
  ControlTagKind control_kind = ControlTagKind::Other;  // from the name or a control attribute
};

TagLayoutClass tag_layout_class(std::string_view name);

class LayoutCache;

// One record per element of `body`, in order. `parent` is the name of the
// element that owns the body, absent at the top level of a template. A
// control tag's record depends on the records of its own body; with
// `cache`, those are taken from it (and kept there), so that nested
// control tags are each analysed once.
std::vector<LayoutRecord> analyze_layout(const syntax_tree::List<syntax_tree::TemplateElement>& body,
                                         std::optional<std::string_view> parent,
                                         LayoutCache* cache = nullptr);

// The element's tag name is one of the 50 block names (ASCII case-insensitive).
bool is_block_name(std::string_view name);

}  // namespace dravo::formatter

#endif  // DRAVO_FORMATTER_LAYOUT_H_
