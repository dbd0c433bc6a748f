#ifndef DRAVO_SYNTAX_TREE_TAG_RULES_H_
#define DRAVO_SYNTAX_TREE_TAG_RULES_H_

// The attribute and slot rules of one tag, as the template parser enforces
// them for built-in tags and for the caller's own tags.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dravo::syntax_tree {

// Mutually exclusive alternatives of one attribute, e.g. {"name", "d-name"}.
using AliasGroup = std::vector<std::string>;

struct TagRules {
  // Absent: any attribute. Present: only the names listed, at most one per group.
  std::optional<std::vector<AliasGroup>> allowed_attrs;
  // At least one name of every group must be present.
  std::vector<AliasGroup> required_attrs;
  // Absent: fills may name any slot. Present: only these (empty: no fill).
  std::optional<std::vector<std::string>> allowed_slots;
  // Slots that must be filled (the default slot also by body content).
  std::vector<std::string> required_slots;
  // Statically known slot-data fields per slot name; a missing key means an
  // open shape. std::string compares bytes as unsigned, which orders UTF-8
  // keys by code point.
  std::map<std::string, std::vector<std::string>> slot_data_fields;
};

}  // namespace dravo::syntax_tree

#endif  // DRAVO_SYNTAX_TREE_TAG_RULES_H_
