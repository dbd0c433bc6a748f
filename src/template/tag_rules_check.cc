/*
 * Checks the attributes of one start tag against the rules that govern it. check_tag_rules looks
 * up the rules (built-in first, then the caller's) and returns success when there are none.
 * Otherwise check_rules gathers the counted attribute names, tests them against the allowed groups
 * and then, unless some attribute is "d-bind", against the required groups. Counted names are
 * views of the tag's attribute keys: a fixed array holds them for up to 16 attributes and a vector
 * beyond that, and they live only for one check.
 */
#include "template/tag_rules_check.h"

#include <algorithm>
#include <array>
#include <set>
#include <span>
#include <string>

#include "template/checks_text.h"

namespace dravo::template_parser {
namespace {

using syntax_tree::AliasGroup;
using syntax_tree::HtmlAttr;
using syntax_tree::HtmlAttrKind;
using syntax_tree::HtmlStartTag;
using syntax_tree::TagRules;
using Names = std::span<const std::string_view>;

// Whether the tag is a component, looked up at the first event listener:
// most tags have none.
class ComponentTag {
 public:
  // Holds a view of the name, so the tag's name must outlive this object.
  explicit ComponentTag(std::string_view tag_name) : tag_name_(tag_name) {}
  // The first call computes is_component_tag; later calls return the cached answer.
  bool operator()() {
    if (!looked_up_) {
      component_ = is_component_tag(tag_name_);
      looked_up_ = true;
    }
    return component_;
  }

 private:
  std::string_view tag_name_;
  // Two flags rather than an optional<bool>, which g++ 12 takes for
  // uninitialised once inlined.
  bool looked_up_ = false;
  bool component_ = false;
};

// Meta attributes, "d-bind" and the props directive are never counted. An event listener is left
// out only on a component tag, and the && calls component() only once a listener is met, so most
// tags never classify their name. The key comparisons are exact: "$D-props" is counted.
bool is_counted(const HtmlAttr& attr, ComponentTag& component) {
  std::string_view key = attr.key.content();
  if (attr.kind == HtmlAttrKind::Meta) return false;
  if (key == "d-bind" || key == "$d-props" || key == "d-$d-props") return false;
  return !(is_event_listener_name(key) && component());
}

// The views point into the group's strings and stay valid only while the group lives.
std::vector<std::string_view> views(const AliasGroup& group) {
  return {group.begin(), group.end()};
}

bool contains(const std::vector<std::string_view>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Whether `name` is a member of one of the groups. Rules list a few names,
// searched in order; a long list (caller rules) goes through a set.
class AllowedNames {
 public:
  // Sums the names of all groups; past 32 they also go into a set, so a long caller list is
  // searched in logarithmic time. The groups are held by reference and must outlive this object.
  explicit AllowedNames(const std::vector<AliasGroup>& groups) : groups_(groups) {
    std::size_t count = 0;
    for (const AliasGroup& group : groups) count += group.size();
    if (count > kLinear) {
      for (const AliasGroup& group : groups) set_.insert(group.begin(), group.end());
    }
  }

  bool contains(std::string_view name) const {
    // set_ is non-empty exactly when it was built, since more than 32 names put at least one into
    // it.
    if (!set_.empty()) return set_.contains(name);
    for (const AliasGroup& group : groups_) {
      if (std::find(group.begin(), group.end(), name) != group.end()) return true;
    }
    return false;
  }

 private:
  static constexpr std::size_t kLinear = 32;
  const std::vector<AliasGroup>& groups_;
  std::set<std::string_view> set_;
};

// How many counted names are members of `group`, at most two.
std::size_t members_found(const AliasGroup& group, Names counted) {
  // Stops at the second match, because callers only ask whether a group holds two. Repeats of one
  // name count, so {"cond", "cond"} gives 2.
  std::size_t found = 0;
  for (std::string_view name : counted) {
    if (std::find(group.begin(), group.end(), name) != group.end() && ++found > 1) break;
  }
  return found;
}

CheckResult check_allowed(const HtmlStartTag& tag, const std::vector<AliasGroup>& allowed,
                          Names counted) {
  const AllowedNames allowed_names(allowed);
  // Every counted name must first belong to some group. On failure, the message lists all allowed
  // names flattened in group order and the invalid ones in attribute order, with repeats kept.
  // With no allowed names, the list prints as '' (the "<d-else foo>" case).
  if (!std::all_of(counted.begin(), counted.end(),
                   [&](std::string_view name) { return allowed_names.contains(name); })) {
    std::vector<std::string_view> all_allowed;
    for (const AliasGroup& group : allowed) {
      all_allowed.insert(all_allowed.end(), group.begin(), group.end());
    }
    std::vector<std::string_view> invalid;
    for (std::string_view name : counted) {
      if (!allowed_names.contains(name)) invalid.push_back(name);
    }
    return fail_at(tag.token, "Tag '<" + std::string(tag.name.content()) +
                                  ">' can only have the following attributes: '" +
                                  join(all_allowed, "', '") +
                                  "'. Found invalid attributes: " + join(invalid, ", ") + ".");
  }
  // With no names, no group can hold two.
  if (counted.empty()) return {};
  // The first group in list order that holds two counted names fails. Its message lists the
  // group's members and each counted name found in it, in attribute order.
  for (const AliasGroup& group : allowed) {
    if (members_found(group, counted) < 2) continue;
    std::vector<std::string_view> members = views(group);
    std::vector<std::string_view> found;
    for (std::string_view name : counted) {
      if (contains(members, name)) found.push_back(name);
    }
    return fail_at(tag.token,
                   "Tag '<" + std::string(tag.name.content()) +
                       ">' must have only one of the attributes: " + join(members, ", ") +
                       ", but found multiple: " + join(found, ", ") + ".");
  }
  return {};
}

// A counted name satisfies a required group member when it equals it; on
// "d-element" the members "is" and "d-is" also accept other ASCII cases.
bool satisfies(std::string_view tag_name, std::string_view member, std::string_view name) {
  // On any other tag, including "d-component", members compare exactly.
  if (is_element_tag(tag_name)) {
    if (member == "is") return is_is_attribute(tag_name, name);
    if (member == "d-is") return is_d_is_attribute(tag_name, name);
  }
  return member == name;
}

CheckResult check_required(const HtmlStartTag& tag, const std::vector<AliasGroup>& required,
                           Names counted) {
  std::string_view tag_name = tag.name.content();
  // A group is met when any member matches any counted name. An empty group is never met, and its
  // message reads "one of the following attributes: ''".
  for (const AliasGroup& group : required) {
    bool satisfied = std::any_of(group.begin(), group.end(), [&](const std::string& member) {
      return std::any_of(counted.begin(), counted.end(),
                         [&](std::string_view name) { return satisfies(tag_name, member, name); });
    });
    if (satisfied) continue;
    // A single member gets the "a '...'" wording whatever its first letter ("a 'each'").
    if (group.size() == 1) {
      return fail_at(tag.token, "Tag '<" + std::string(tag.name.content()) + ">' must have a '" +
                                    group[0] + "' attribute.");
    }
    return fail_at(tag.token, "Tag '<" + std::string(tag.name.content()) +
                                  ">' must have one of the following attributes: '" +
                                  join(views(group), "', '") + "'.");
  }
  return {};
}

}  // namespace

namespace {

// The counted names of one tag: in place for the usual few attributes, as
// every tag with rules is checked; a tag with many keeps them on the heap.
class CountedNames {
 public:
  explicit CountedNames(const HtmlStartTag& tag) {
    ComponentTag component(tag.name.content());
    // The inline path needs at most 16 slots, since each counted name comes from a distinct
    // attribute.
    if (tag.attrs.size() > kInline) {
      spilled_ = rule_checked_attribute_names(tag);
      // names_ now refers into spilled_; the deleted copy operations keep a copy from pointing
      // into another object's vector.
      names_ = spilled_;
      return;
    }
    std::size_t size = 0;
    for (const HtmlAttr& attr : tag.attrs) {
      if (is_counted(attr, component)) inline_[size++] = attr.key.content();
    }
    names_ = Names(inline_.data(), size);
  }
  CountedNames(const CountedNames&) = delete;
  CountedNames& operator=(const CountedNames&) = delete;

  Names names() const { return names_; }

 private:
  static constexpr std::size_t kInline = 16;
  std::array<std::string_view, kInline> inline_;
  std::vector<std::string_view> spilled_;
  Names names_;
};

}  // namespace

// Applies the same filter as CountedNames, keeping attribute order and repeats.
std::vector<std::string_view> rule_checked_attribute_names(const HtmlStartTag& tag) {
  ComponentTag component(tag.name.content());
  std::vector<std::string_view> names;
  for (const HtmlAttr& attr : tag.attrs) {
    if (is_counted(attr, component)) names.push_back(attr.key.content());
  }
  return names;
}

namespace {

// Apart from the lookup, which is all that most tags (with no rules) need.
[[gnu::noinline]] CheckResult check_rules(const HtmlStartTag& tag, const TagRules* rules) {
  const CountedNames counted_names(tag);
  const Names counted = counted_names.names();
  // Unset allowed groups let any attributes pass this step.
  if (rules->allowed_attrs) {
    if (auto ok = check_allowed(tag, *rules->allowed_attrs, counted); !ok) return ok;
  }
  // Searches all attributes, since "d-bind" is dropped from the counted names. The allowed step
  // has already run, so "d-bind" spares a tag only its required groups.
  bool has_bind = std::any_of(tag.attrs.begin(), tag.attrs.end(), [](const HtmlAttr& attr) {
    return std::string_view(attr.key.content()) == "d-bind";
  });
  if (has_bind) return {};
  return check_required(tag, rules->required_attrs, counted);
}

}  // namespace

CheckResult check_tag_rules(const syntax_tree::Node& node, const TagRulesMap& caller_rules) {
  const HtmlStartTag& tag = node.start_tag();
  // Built-in rules are found first, so a caller entry under a built-in name is never used.
  const TagRules* rules = find_tag_rules(tag.name.content(), caller_rules);
  // Most tags have no rules and return here, before the out-of-line check_rules.
  if (rules == nullptr) return {};
  return check_rules(tag, rules);
}

}  // namespace dravo::template_parser
