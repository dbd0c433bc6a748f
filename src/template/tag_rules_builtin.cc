/*
 * Holds the built-in tables of the template's `d-` tags and the name tests built on them.
 * build_builtin_rules turns the constexpr attribute and slot rows into owned TagRules records
 * once, kept in a function-local static in the attribute table's order, so a row's index is also
 * its record's index. find_tag_rules prefers those records and falls back to the caller's map
 * under the lowered name. A small index keyed by length and last byte speeds up the reserved-name
 * lookup.
 */
#include "template/tag_rules_builtin.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/template_tables.h"
#include "template/checks_text.h"

namespace dravo::template_parser {
namespace {

using syntax_tree::AliasGroup;
using syntax_tree::TagRules;
using Names = std::span<const std::string_view>;

// One row of the attribute table: the tag, its allowed alias groups (absent:
// any attribute) and its required alias groups.
struct AttributeRow {
  std::string_view tag;
  // Absent allows any attribute; an empty span such as kNoGroups allows none.
  std::optional<std::span<const Names>> allowed;
  // Each group must be present under one of its names; an empty span requires nothing.
  std::span<const Names> required;
};

// One row of the slot table.
struct SlotRow {
  std::string_view tag;
  std::optional<Names> allowed;
  Names required;
};

constexpr std::array<std::string_view, 1> kCond = {"cond"};
constexpr std::array<std::string_view, 1> kEach = {"each"};
constexpr std::array<std::string_view, 2> kName = {"name", "d-name"};
constexpr std::array<std::string_view, 1> kData = {"data"};
constexpr std::array<std::string_view, 1> kFallback = {"fallback"};
// A fill's name may be given by name, d-name or d-bind; any one of them meets the requirement.
constexpr std::array<std::string_view, 3> kFillName = {"name", "d-name", "d-bind"};
constexpr std::array<std::string_view, 3> kIs = {"is", "d-is", "d-bind"};
constexpr std::array<std::string_view, 1> kDefault = {"default"};

constexpr std::array<Names, 1> kCondGroups = {kCond};
constexpr std::array<Names, 1> kEachGroups = {kEach};
constexpr std::array<Names, 3> kFillAllowed = {kName, kData, kFallback};
constexpr std::array<Names, 1> kFillRequired = {kFillName};
constexpr std::array<Names, 1> kIsRequired = {kIs};
constexpr std::span<const Names> kNoGroups;

// Example: d-fill may carry name, d-name, data and fallback and must carry one of name, d-name and
// d-bind; d-slot has no allowed list, so it takes any attribute.
constexpr std::array<AttributeRow, 10> kAttributeRows = {{
    {"d-if", kCondGroups, kCondGroups},
    {"d-elif", kCondGroups, kCondGroups},
    {"d-else", kNoGroups, {}},
    {"d-for", kEachGroups, kEachGroups},
    {"d-empty", kNoGroups, {}},
    {"d-raw", kNoGroups, {}},
    {"d-fill", kFillAllowed, kFillRequired},
    {"d-slot", std::nullopt, {}},
    {"d-component", std::nullopt, kIsRequired},
    {"d-element", std::nullopt, kIsRequired},
}};

// Only the tags listed here get slot rules; d-element allows just the slot named default.
constexpr std::array<SlotRow, 2> kSlotRows = {{
    {"d-component", std::nullopt, {}},
    {"d-element", kDefault, {}},
}};

// Predecessors in table order, so that every list made from them is
// deterministic.
constexpr std::array<std::string_view, 2> kAfterIf = {"d-if", "d-elif"};
constexpr std::array<std::string_view, 1> kAfterFor = {"d-for"};
struct PredecessorRow {
  std::string_view tag;
  Names predecessors;
};
// d-elif and d-else follow a d-if or d-elif, and d-empty follows a d-for; no other tag has
// predecessors.
constexpr std::array<PredecessorRow, 3> kPredecessorRows = {{
    {"d-elif", kAfterIf},
    {"d-else", kAfterIf},
    {"d-empty", kAfterFor},
}};

std::vector<std::string> owned(Names names) { return {names.begin(), names.end()}; }

std::vector<AliasGroup> owned_groups(std::span<const Names> groups) {
  std::vector<AliasGroup> out;
  for (Names group : groups) out.push_back(owned(group));
  return out;
}

// Each tag has one row, so the first row found is the only one.
static_assert([] {
  for (std::size_t i = 0; i < kAttributeRows.size(); ++i) {
    for (std::size_t j = i + 1; j < kAttributeRows.size(); ++j) {
      if (kAttributeRows[i].tag == kAttributeRows[j].tag) return false;
    }
  }
  return true;
}());

// The rules of each row of the attribute table, in the table's order.
std::vector<TagRules> build_builtin_rules() {
  std::vector<TagRules> rules;
  rules.reserve(kAttributeRows.size());
  for (const AttributeRow& row : kAttributeRows) {
    TagRules record;
    if (row.allowed) record.allowed_attrs = owned_groups(*row.allowed);
    record.required_attrs = owned_groups(row.required);
    // A row with no entry in the slot table keeps the record's default slot fields.
    for (const SlotRow& slots : kSlotRows) {
      if (slots.tag != row.tag) continue;
      if (slots.allowed) record.allowed_slots = owned(*slots.allowed);
      record.required_slots = owned(slots.required);
    }
    rules.push_back(std::move(record));
  }
  return rules;
}

// Case-sensitive: "D-if" does not have the exact prefix.
bool has_exact_prefix(std::string_view name) { return name.starts_with("d-"); }

bool is_prefixed_folded(std::string_view name, std::string_view suffix) {
  // Example: "d-Element" against "element" holds, while "D-element" does not.
  return has_exact_prefix(name) && equals_ascii_folded(name.substr(2), suffix);
}

}  // namespace

// Compared exactly, so "d-Elif" gets the empty span, as does any tag without a row.
std::span<const std::string_view> control_flow_predecessors(std::string_view tag) {
  for (const PredecessorRow& row : kPredecessorRows) {
    if (row.tag == tag) return row.predecessors;
  }
  return {};
}

static_assert(std::ranges::all_of(kAttributeRows,
                                  [](const AttributeRow& row) { return row.tag.starts_with("d-"); }));

const TagRules* builtin_tag_rules(std::string_view key) {
  if (!key.starts_with("d-")) return nullptr;  // as every tag of the table
  // Ten rows, searched in order: a view comparison refuses most by size.
  static const std::vector<TagRules> rules = build_builtin_rules();
  // rules[i] belongs to kAttributeRows[i] because build_builtin_rules pushes one record per row,
  // in order; the match is exact, so "d-If" finds nothing.
  for (std::size_t i = 0; i < kAttributeRows.size(); ++i) {
    if (kAttributeRows[i].tag == key) return &rules[i];
  }
  return nullptr;
}

std::string_view builtin_rules_key(std::string_view tag_name) {
  // Names whose part after an exact "d-" matches in any case map to the table's key, so
  // "d-Component" gives "d-component"; every other name is returned unchanged.
  if (is_component_keyword_tag(tag_name)) return "d-component";
  if (is_element_tag(tag_name)) return "d-element";
  return tag_name;
}

const TagRules* find_tag_rules(std::string_view tag_name, const TagRulesMap& caller_rules) {
  // Every built-in key starts with "d-", and so does every name that
  // builtin_rules_key maps to one.
  if (has_exact_prefix(tag_name)) {
    if (const TagRules* builtin = builtin_tag_rules(builtin_rules_key(tag_name))) return builtin;
  }
  // A built-in record wins over a caller's rule for the same name; the caller's map is searched
  // only when no built-in matched.
  if (caller_rules.empty()) return nullptr;
  // A name without upper case is its own lowered form: no copy to look up.
  auto it = std::ranges::none_of(tag_name, [](char c) { return c >= 'A' && c <= 'Z'; })
                ? caller_rules.find(tag_name)
                : caller_rules.find(ascii_lowered(tag_name));
  return it == caller_rules.end() ? nullptr : &it->second;
}

bool is_void_element(std::string_view tag_name) { return is_html_void_element(tag_name); }

namespace {

// The reserved names by length and last byte (A-Z folded, five low bits): a
// name meets at most one candidate, most names none, so a lookup compares
// once at most.
class ReservedNameIndex {
 public:
  // Each reserved name marks its slot with its table index, or with kSeveral when another name
  // already holds that slot; an empty name, or one of kLengths bytes or more, cannot be indexed
  // and turns the index off.
  ReservedNameIndex() {
    for (std::size_t i = 0; i < kReservedTagNames.size(); ++i) {
      std::string_view reserved = kReservedTagNames[i];
      if (reserved.empty() || reserved.size() >= kLengths) {
        complete_ = false;  // not indexed: every lookup searches the table
        continue;
      }
      std::uint8_t& slot = slots_[reserved.size()][key(reserved.back())];
      slot = slot == kNone ? static_cast<std::uint8_t>(i) : kSeveral;
    }
    // The table must have fewer than kSeveral entries so that no stored index equals a marker.
    complete_ = complete_ && kReservedTagNames.size() < kSeveral;
  }

  // Returns the table's spelling when the name equals a reserved name ignoring ASCII case, and an
  // empty view otherwise.
  std::string_view find(std::string_view name) const {
    if (complete_) {
      // With the index complete, every reserved name is shorter than kLengths, so a longer or
      // empty name matches none.
      if (name.empty() || name.size() >= kLengths) return {};
      const std::uint8_t slot = slots_[name.size()][key(name.back())];
      if (slot == kNone) return {};
      // A single candidate is still compared in full, because different bytes share a key.
      if (slot != kSeveral) {
        std::string_view reserved = kReservedTagNames[slot];
        return equals_ascii_folded(name, reserved) ? reserved : std::string_view();
      }
    }
    // Reached when the index is off or when several names share the slot.
    for (std::string_view reserved : kReservedTagNames) {
      if (equals_ascii_folded(name, reserved)) return reserved;
    }
    return {};
  }

 private:
  static constexpr std::size_t kLengths = 16;
  static constexpr std::uint8_t kNone = 0xff;
  static constexpr std::uint8_t kSeveral = 0xfe;
  // The five low bits of the folded byte: 'F' and 'f' both give 6, and so does '&', which is why
  // each candidate is compared in full.
  static std::size_t key(char c) { return static_cast<unsigned char>(fold_ascii(c)) & 31; }

  bool complete_ = true;
  std::array<std::array<std::uint8_t, 32>, kLengths> slots_ = [] {
    std::array<std::array<std::uint8_t, 32>, kLengths> none;
    for (auto& row : none) row.fill(kNone);
    return none;
  }();
};

}  // namespace

std::string_view reserved_tag_name_folded(std::string_view tag_name) {
  static const ReservedNameIndex index;
  return index.find(tag_name);
}

bool is_reserved_tag_name(std::string_view tag_name) {
  return has_exact_prefix(tag_name) && !reserved_tag_name_folded(tag_name).empty();
}

bool is_element_tag(std::string_view tag_name) { return is_prefixed_folded(tag_name, "element"); }

bool is_component_keyword_tag(std::string_view tag_name) {
  return is_prefixed_folded(tag_name, "component");
}

bool is_component_tag(std::string_view tag_name) {
  return has_exact_prefix(tag_name) && !is_element_tag(tag_name) &&
         !is_reserved_tag_name(tag_name);
}


bool is_event_listener_name(std::string_view attribute_name) {
  // One leading "d-" is dropped first, so "d-@click", "@click" and "x-on:click" all count.
  if (attribute_name.starts_with("d-")) attribute_name.remove_prefix(2);
  return attribute_name.starts_with("@") || attribute_name.starts_with("x-on:");
}

bool is_client_attribute_name(std::string_view attribute_name) {
  return attribute_name == "$d-props" || attribute_name == "d-$d-props" ||
         is_event_listener_name(attribute_name);
}

bool is_is_attribute(std::string_view tag_name, std::string_view attribute_name) {
  // On element tags "is" matches in any case; on the component keyword tag it matches only
  // exactly.
  if (is_element_tag(tag_name)) return equals_ascii_folded(attribute_name, "is");
  if (is_component_keyword_tag(tag_name)) return attribute_name == "is";
  return false;
}

bool is_d_is_attribute(std::string_view tag_name, std::string_view attribute_name) {
  if (is_element_tag(tag_name)) {
    // On element tags the name must be four bytes long, with an exact "d-" followed by "is" in any
    // case: "d-IS" holds, while "D-is" does not.
    return attribute_name.size() == 4 && is_prefixed_folded(attribute_name, "is");
  }
  if (is_component_keyword_tag(tag_name)) return attribute_name == "d-is";
  return false;
}

}  // namespace dravo::template_parser
