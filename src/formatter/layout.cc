#include "formatter/layout.h"

#include <algorithm>
#include <array>
#include <compare>
#include <cstdint>
#include <iterator>

#include "formatter/layout_cache.h"
#include "formatter/text_util.h"

namespace dravo::formatter {
namespace {

using syntax_tree::Expr;
using syntax_tree::Node;
using syntax_tree::TemplateElement;
using syntax_tree::Text;

// Sorted; compared after ASCII lower-casing.
constexpr std::array<std::string_view, 50> kBlockNames = {
    "address", "article", "aside",  "blockquote", "body",    "caption", "colgroup", "dd",
    "details", "dialog",  "dir",    "div",        "dl",      "dt",      "fieldset", "figcaption",
    "figure",  "footer",  "form",   "h1",         "h2",      "h3",      "h4",       "h5",
    "h6",      "head",    "header", "hgroup",     "hr",      "html",    "li",       "main",
    "menu",    "nav",     "ol",     "p",          "pre",     "script",  "search",   "section",
    "style",   "summary", "table",  "tbody",      "td",      "tfoot",   "th",       "thead",
    "tr",      "ul"};

constexpr size_t kLongestBlockName = 10;
static_assert(std::all_of(kBlockNames.begin(), kBlockNames.end(),
                          [](std::string_view name) { return name.size() <= kLongestBlockName; }));

// A name of at most 15 bytes, ASCII lower-cased and packed with its length
// into two words, so that looking a name up compares integers instead of
// strings.
struct NameKey {
  uint64_t head = 0;  // bytes 0-7
  uint64_t tail = 0;  // bytes 8-14, the length in the top byte
  auto operator<=>(const NameKey&) const = default;
};

constexpr NameKey lower_name_key(std::string_view name) {
  NameKey key;
  for (size_t i = 0; i < name.size(); ++i) {
    const uint64_t byte = static_cast<unsigned char>(ascii_lower_char(name[i]));
    if (i < 8) key.head |= byte << (8 * i);
    else key.tail |= byte << (8 * (i - 8));
  }
  key.tail |= static_cast<uint64_t>(name.size()) << 56;
  return key;
}

constexpr auto kBlockKeys = [] {
  std::array<NameKey, kBlockNames.size()> keys{};
  for (size_t i = 0; i < keys.size(); ++i) keys[i] = lower_name_key(kBlockNames[i]);
  std::sort(keys.begin(), keys.end());
  return keys;
}();

// Whether a name of at most kLongestBlockName bytes is a block name.
bool is_block_key(const NameKey& key) {
  return std::binary_search(kBlockKeys.begin(), kBlockKeys.end(), key);
}

LayoutRecord text_record(std::string_view text, bool has_parent) {
  LayoutRecord record;
  if (all_html_space(text) ||
      (text.size() > 3 && text.starts_with("<!--") && text.ends_with("-->"))) {
    record.lead = EdgeClass::Transparent;
    record.trail = EdgeClass::Block;
  } else if (!has_parent && text.size() > 1 &&
             (text.starts_with("<!") || text.starts_with("<?")) && text.ends_with(">")) {
    record.lead = record.trail = EdgeClass::Block;
  }
  return record;
}

// The kind of the first control attribute: a conditional one first, then a
// loop one.
ControlTagKind attribute_control_kind(const syntax_tree::HtmlStartTag& tag) {
  // Every control attribute name has the "d-" prefix.
  if (std::none_of(tag.attrs.begin(), tag.attrs.end(),
                   [](const auto& attr) { return attr.key.content().starts_with("d-"); })) {
    return ControlTagKind::Other;
  }
  for (auto names : {std::array<std::string_view, 3>{"d-elif", "d-else", "d-if"},
                     std::array<std::string_view, 3>{"d-empty", "d-for", "d-for"}}) {
    for (const auto& attr : tag.attrs) {
      const std::string_view key = attr.key.content();
      if (std::find(names.begin(), names.end(), key) != names.end()) return control_tag_kind(key);
    }
  }
  return ControlTagKind::Other;
}

bool has_loop_attribute(const syntax_tree::HtmlStartTag& tag) {
  return std::any_of(tag.attrs.begin(), tag.attrs.end(), [](const auto& attr) {
    return attr.key.content() == "d-empty" || attr.key.content() == "d-for";
  });
}

bool is_block_child(std::string_view parent, std::string_view name) {
  // Only "optgroup" and "select" have block children of their own.
  if (parent.size() != 8 && parent.size() != 6) return false;
  if (ascii_iequals(parent, "optgroup") && ascii_iequals(name, "option")) return true;
  if (ascii_iequals(parent, "select") &&
      (ascii_iequals(name, "optgroup") || ascii_iequals(name, "option"))) {
    return true;
  }
  return false;
}

LayoutRecord node_record(const Node& node, std::optional<std::string_view> parent,
                         LayoutCache* cache) {
  const syntax_tree::HtmlStartTag& tag = node.start_tag();
  const std::string_view name = tag.name.content();
  LayoutRecord record;
  record.control_kind = control_tag_kind(name);
  record.is_control_tag = record.control_kind != ControlTagKind::Other;
  if (!record.is_control_tag) record.control_kind = attribute_control_kind(tag);

  if (record.is_control_tag) {
    const auto* with_body = std::get_if<Node::WithBody>(&node.variant);
    if (!with_body) {
      record.lead = EdgeClass::Transparent;
      record.trail = EdgeClass::Void;
    } else {
      std::vector<LayoutRecord> own;
      const std::vector<LayoutRecord>& children =
          cache ? cache->records(with_body->body.elements, name)
                : (own = analyze_layout(with_body->body.elements, name));
      auto first = std::find_if(children.begin(), children.end(),
                                [](const auto& c) { return c.lead != EdgeClass::Transparent; });
      auto last = std::find_if(children.rbegin(), children.rend(), [](const auto& c) {
        return c.lead != EdgeClass::Transparent && c.trail != EdgeClass::Transparent;
      });
      record.lead = first == children.end() ? EdgeClass::Transparent : first->lead;
      record.trail = last == children.rend() ? EdgeClass::Block : last->trail;
    }
  } else {
    const bool block = (parent && is_block_child(*parent, name)) || is_block_name(name);
    record.lead = record.trail = block ? EdgeClass::Block : EdgeClass::Inline;
  }
  const ControlTagKind kind = record.control_kind;
  if ((kind == ControlTagKind::If || kind == ControlTagKind::Elif ||
       kind == ControlTagKind::Else) &&
      has_loop_attribute(tag)) {
    record.lead = EdgeClass::Transparent;
  }
  return record;
}

// Whether a record takes part in a control chain: plain elements that are
// transparent do not.
bool in_chains(const LayoutRecord& record) {
  return record.control_kind != ControlTagKind::Other || record.lead != EdgeClass::Transparent;
}

// Gives every member of a chain (the records of [first, last) that take
// part in chains) the chain's edges: block on a side when every member is
// block there and the chain is complete, inline otherwise.
void settle_chain(std::vector<LayoutRecord>& records, size_t first, size_t last, bool complete) {
  bool lead_block = complete;
  bool trail_block = complete;
  for (size_t i = first; i < last; ++i) {
    if (!in_chains(records[i])) continue;
    lead_block = lead_block && records[i].lead == EdgeClass::Block;
    trail_block = trail_block && records[i].lead != EdgeClass::Transparent &&
                  records[i].trail == EdgeClass::Block;
  }
  const EdgeClass lead = lead_block ? EdgeClass::Block : EdgeClass::Inline;
  const EdgeClass trail = trail_block ? EdgeClass::Block : EdgeClass::Inline;
  for (size_t i = first; i < last; ++i) {
    if (!in_chains(records[i])) continue;
    records[i].lead = lead;
    records[i].trail = trail;
  }
}

// A chain is a loop with its empty branch, or a condition with its
// alternatives, among the records that take part in chains. Settling one
// changes only its own members, so the records after it read as before.
void settle_chains(std::vector<LayoutRecord>& records) {
  const size_t n = records.size();
  const auto next_member = [&](size_t i) {
    while (i < n && !in_chains(records[i])) ++i;
    return i;
  };
  size_t j = next_member(0);
  while (j < n) {
    const size_t first = j;
    const ControlTagKind kind = records[j].control_kind;
    j = next_member(j + 1);
    bool complete = false;
    if (kind == ControlTagKind::For) {
      if (j < n && records[j].control_kind == ControlTagKind::Empty) {
        j = next_member(j + 1);
        complete = true;
      }
    } else if (kind == ControlTagKind::If) {
      while (j < n) {
        const ControlTagKind next = records[j].control_kind;
        if (next != ControlTagKind::Elif && next != ControlTagKind::Else) break;
        j = next_member(j + 1);
        if (next == ControlTagKind::Else) {
          complete = true;
          break;
        }
      }
    } else {
      continue;
    }
    settle_chain(records, first, j, complete);
  }
}

}  // namespace

bool is_block_name(std::string_view name) {
  // A name longer than every block name is not one.
  if (name.size() > kLongestBlockName) return false;
  return is_block_key(lower_name_key(name));
}

TagLayoutClass tag_layout_class(std::string_view name) {
  // Names with the "d-" prefix are compared as written; none of the HTML
  // names below has that prefix.
  if (name.starts_with("d-")) {
    if (name == "d-raw") return TagLayoutClass::Verbatim;
    for (std::string_view control : {"d-if", "d-for", "d-fill", "d-elif", "d-else", "d-empty"}) {
      if (name == control) return TagLayoutClass::Block;
    }
    return TagLayoutClass::Inline;
  }
  // The HTML names compare ignoring ASCII case, as packed keys; a name
  // longer than all of them is none of them.
  if (name.size() > kLongestBlockName) return TagLayoutClass::Inline;
  const NameKey key = lower_name_key(name);
  static constexpr NameKey kVerbatim[] = {lower_name_key("pre"), lower_name_key("style"),
                                          lower_name_key("script"), lower_name_key("textarea")};
  static constexpr NameKey kOptGroup = lower_name_key("optgroup");
  static constexpr NameKey kSelect = lower_name_key("select");
  if (std::find(std::begin(kVerbatim), std::end(kVerbatim), key) != std::end(kVerbatim)) {
    return TagLayoutClass::Verbatim;
  }
  if (is_block_key(key) || key == kOptGroup || key == kSelect) return TagLayoutClass::Block;
  return TagLayoutClass::Inline;
}

std::vector<LayoutRecord> analyze_layout(const syntax_tree::List<TemplateElement>& body,
                                         std::optional<std::string_view> parent,
                                         LayoutCache* cache) {
  std::vector<LayoutRecord> records;
  records.reserve(body.size());
  for (const TemplateElement& element : body) {
    if (const auto* node = element.node()) {
      records.push_back(node_record(*node, parent, cache));
    } else if (const auto* text = std::get_if<Text>(&element.variant)) {
      records.push_back(text_record(text->token.content(), parent.has_value()));
    } else {
      records.push_back(LayoutRecord{});  // an expression: inline on both sides
    }
  }
  settle_chains(records);
  return records;
}

}  // namespace dravo::formatter
