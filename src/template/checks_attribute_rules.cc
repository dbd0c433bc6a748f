#include "template/checks_attribute_rules.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "template/checks_text.h"
#include "template/tag_rules_builtin.h"

namespace dravo::template_parser {
namespace {

using syntax_tree::HtmlAttr;
using syntax_tree::HtmlAttrKind;
using syntax_tree::HtmlStartTag;

bool is_html_like(std::string_view tag_name) {
  return !tag_name.starts_with("d-") || is_element_tag(tag_name);
}

[[gnu::always_inline]] inline std::string_view without_prefix(std::string_view key) {
  return key.starts_with("d-") ? key.substr(2) : key;
}

// The control-flow group of a control-flow attribute: 0 for the if group,
// 1 for the for group.
std::size_t group_of(std::string_view key) {
  for (std::string_view name : kIfGroup) {
    if (name == key) return 0;
  }
  return 1;
}

// The control-flow attribute of one group on a tag.
struct ControlFlowRecord {
  const HtmlAttr* attr = nullptr;
  bool leader = false;
};

bool has_blank_value(const HtmlAttr& attr) {
  return !attr.inner_value || is_blank(attr.inner_value->content());
}

std::string names_of_group(std::size_t group) { return join(kControlFlowGroups[group], ", "); }

// Names met on one tag, each with the key that brought it first; names
// compare with A-Z folded when `fold`. A tag has a handful of attributes,
// kept as views and searched in order without allocating; a tag with many
// (hostile input) gets a hash map of folded copies.
class NameTable {
 public:
  NameTable(std::size_t attributes, bool fold) : fold_(fold) {
    if (attributes > kLinear) many_.emplace();
  }

  // The key stored for `name` and whether it was stored just now.
  std::pair<std::string_view, bool> try_emplace(std::string_view name, std::string_view key) {
    if (many_) [[unlikely]] return try_emplace_many(name, key);
    for (std::size_t i = 0; i < count_; ++i) {
      const Entry& entry = few_[i];
      std::string_view seen(entry.name, entry.name_size);
      if (fold_ ? equals_ascii_folded(seen, name) : seen == name) {
        return {std::string_view(entry.key, entry.key_size), false};
      }
    }
    few_[count_++] = Entry{name.data(), name.size(), key.data(), key.size()};
    return {key, true};
  }

 private:
  // Apart, so that the search of a few stays small enough to inline.
  [[gnu::noinline]] std::pair<std::string_view, bool> try_emplace_many(std::string_view name,
                                                                       std::string_view key) {
    auto [it, fresh] = many_->try_emplace(fold_ ? ascii_lowered(name) : std::string(name), key);
    return {it->second, fresh};
  }

  static constexpr std::size_t kLinear = 16;
  // A name and its key as pointer and size: a trivial record, so that the
  // table's unused slots are left unwritten.
  struct Entry {
    const char* name;
    std::size_t name_size;
    const char* key;
    std::size_t key_size;
  };
  bool fold_;
  std::size_t count_ = 0;
  std::array<Entry, kLinear> few_;
  std::optional<std::unordered_map<std::string, std::string_view>> many_;  // only for many
};

// Whether a non-control-flow attribute counts under its logical name
// (`logical`, its key without the "d-" prefix): meta attributes do not, nor
// do "class" and "style" on html-like tags, which merge their spellings.
[[gnu::always_inline]] inline bool has_logical_name(const HtmlAttr& attr,
                                                     std::string_view logical, bool html_like) {
  if (attr.kind == HtmlAttrKind::Meta) return false;
  return !(html_like &&
           (equals_ascii_folded(logical, "class") || equals_ascii_folded(logical, "style")));
}

// One bit of 64 for a name: names equal with A-Z folded (as a letter's
// five low bits do not change) have the same bit.
[[gnu::always_inline]] inline std::uint64_t name_bit(std::string_view name) {
  if (name.empty()) return 1;
  const std::size_t mix = name.size() * 7 + (static_cast<unsigned char>(name.front()) & 31) * 3 +
                          (static_cast<unsigned char>(name.back()) & 31);
  return std::uint64_t{1} << (mix & 63);
}

// True when the combination rules cannot fail: no two keys and no two
// logical names share a bit, and at most one attribute is a control-flow
// attribute. Most tags are passed so, without comparing names.
bool passes_at_a_glance(const HtmlStartTag& tag, bool html_like) {
  std::uint64_t keys = 0;
  std::uint64_t logical_names = 0;
  bool control_flow = false;
  for (const HtmlAttr& attr : tag.attrs) {
    const std::string_view key = attr.key.content();
    if (key == "d-bind") continue;
    const std::uint64_t key_bit = name_bit(key);
    if ((keys & key_bit) != 0) return false;
    keys |= key_bit;
    if (is_control_flow_attribute(key)) {
      if (control_flow) return false;
      control_flow = true;
      continue;
    }
    const std::string_view logical = without_prefix(key);
    if (!has_logical_name(attr, logical, html_like)) continue;
    const std::uint64_t logical_bit = name_bit(logical);
    if ((logical_names & logical_bit) != 0) return false;
    logical_names |= logical_bit;
  }
  return true;
}

}  // namespace

bool is_control_flow_attribute(std::string_view key) { return is_control_flow_tag(key); }

CheckResult check_attribute_combinations(const HtmlStartTag& tag) {
  // A single attribute has nothing to be combined with.
  if (tag.attrs.size() <= 1) return {};
  std::string_view tag_name = tag.name.content();
  bool html_like = is_html_like(tag_name);
  if (passes_at_a_glance(tag, html_like)) return {};
  std::optional<bool> component;  // looked up at the first repeated logical name
  NameTable seen(tag.attrs.size(), html_like);
  NameTable logical_names(tag.attrs.size(), html_like);  // logical name -> key
  std::array<ControlFlowRecord, 2> groups;
  for (const HtmlAttr& attr : tag.attrs) {
    std::string_view key = attr.key.content();
    if (key == "d-bind") continue;
    if (!seen.try_emplace(key, key).second) {
      return fail_at(attr.token, "Duplicate attribute '" + std::string(attr.key.content()) +
                                     "' found. Each attribute name can only appear once (except "
                                     "'d-bind').");
    }
    bool control_flow = is_control_flow_attribute(key);
    if (!control_flow) {
      std::string_view logical = without_prefix(key);
      if (has_logical_name(attr, logical, html_like)) {
        auto [first, fresh] = logical_names.try_emplace(logical, key);
        if (!fresh && !component) component = is_component_tag(tag_name);
        bool same = first == key || (!fresh && *component && is_client_attribute_name(first) &&
                                     is_client_attribute_name(key));
        if (!fresh && !same) {
          return fail_at(attr.token,
                         "Attributes '" + std::string(first) + "' and '" +
                             std::string(attr.key.content()) +
                             "' provide the same logical attribute '" +
                             (html_like ? ascii_lowered(logical) : std::string(logical)) +
                             "'. Choose one explicit spelling; use 'd-bind' for "
                             "values supplied dynamically.");
        }
      }
    }
    if (control_flow) {
      std::size_t group = group_of(key);
      if (groups[group].attr != nullptr) {
        return fail_at(attr.token, "Cannot have both '" +
                                       std::string(groups[group].attr->key.content()) + "' and '" +
                                       std::string(attr.key.content()) +
                                       "' attributes on the same tag. Only one control flow "
                                       "attribute from the group [" +
                                       names_of_group(group) + "] is allowed.");
      }
      groups[group] = {&attr, key == kControlFlowGroups[group][0]};
    }
  }
  const auto& [if_record, for_record] = groups;
  if (if_record.attr != nullptr && for_record.attr != nullptr && !for_record.leader) {
    std::string_view if_key = if_record.attr->key.content();
    std::string_view for_key = for_record.attr->key.content();
    return fail_at(for_record.attr->token, "Cannot have '" + std::string(if_key) +
                                               "' together with '" + std::string(for_key) + "'. '" +
                                               std::string(if_key) +
                                               "' has higher priority and will wrap the content "
                                               "before '" +
                                               std::string(for_key) + "'.");
  }
  return {};
}

CheckResult check_attribute_values(const HtmlStartTag& tag) {
  // Views, so that each comparison with a name starts with the sizes.
  const std::string_view tag_name = tag.name.content();
  // What the tag is, found once: only these tags have attributes of their own.
  const bool is_tag = tag_name.starts_with("d-") &&
                      (is_element_tag(tag_name) || is_component_keyword_tag(tag_name));
  const bool slot = tag_name == "d-slot";
  const bool fill = tag_name == "d-fill";
  for (const HtmlAttr& attr : tag.attrs) {
    const std::string_view key = attr.key.content();
    if (is_tag && is_is_attribute(tag_name, key) && has_blank_value(attr)) {
      return fail_at(attr.token, "Tag '<" + std::string(tag.name.content()) +
                                     ">' static 'is' must have a non-empty value.");
    }
    if ((slot || fill) && key == "name" && has_blank_value(attr)) {
      return fail_at(attr.token, "Tag '<" + std::string(tag.name.content()) +
                                     ">' static 'name' must have a non-empty value.");
    }
    if (attr.kind == HtmlAttrKind::Static || attr.kind == HtmlAttrKind::Meta) continue;
    if (attr.kind == HtmlAttrKind::Template) {
      if (key == "d-bind") {
        return fail_at(attr.token,
                       "'d-bind' must be an expression that resolves to a mapping; template "
                       "values are not allowed.");
      }
      bool expression_only = (is_tag && is_d_is_attribute(tag_name, key)) ||
                             (slot && (key == "d-name" || key == "d-required")) ||
                             (fill && key == "d-name");
      if (expression_only) {
        return fail_at(attr.token, "'" + std::string(attr.key.content()) + "' on '<" +
                                       std::string(tag.name.content()) +
                                       ">' must be an expression; template values are not "
                                       "allowed.");
      }
    }
    if (key == "d-else" || key == "d-empty" || !has_blank_value(attr)) continue;
    if (key == "d-bind" || key == "d-if" || key == "d-elif" || key == "d-for") {
      return fail_at(attr.token, "'" + std::string(attr.key.content()) +
                                     "' attribute must have a non-empty value.");
    }
    std::string bare(without_prefix(key));
    return fail_at(attr.token, "Dynamic attribute '" + std::string(attr.key.content()) +
                                   "' must have a non-empty value. Write '" + bare +
                                   "' for a static boolean attribute, or give it an "
                                   "expression: " +
                                   std::string(attr.key.content()) + "=\"...\".");
  }
  return {};
}

}  // namespace dravo::template_parser
