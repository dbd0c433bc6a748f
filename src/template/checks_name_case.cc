/*
 * Three checks over a parsed node or tag name, each returning success or the first failure placed
 * on an attribute's or a name's token span. check_directive_case walks the start tag's attributes
 * and skips keys that cannot fold to a props directive. It then refuses a miscased spelling, a
 * blank short-form value, and placement off component tags. check_meta_attributes keeps "#d-key"
 * and "#d-ignore" off reserved tags and looks the tag name up at most once. check_tag_case refuses
 * a capital "D-" prefix and reserved names in other case, and each message names the lowercase
 * form to write.
 */
#include "template/checks_name_case.h"

#include <optional>
#include <string>

#include "template/checks_text.h"
#include "template/tag_rules_builtin.h"

namespace dravo::template_parser {
namespace {

using syntax_tree::HtmlAttr;
using syntax_tree::HtmlAttrKind;
using syntax_tree::Token;

constexpr std::string_view kProps = "$d-props";
constexpr std::string_view kLongProps = "d-$d-props";

std::string position_of(const HtmlAttr& attr) {
  return "(line " + std::to_string(attr.token.line_col().first) + ", column " +
         std::to_string(attr.token.line_col().second) + ")";
}

// Whichever spelling was miscased, the message offers both lowercase forms and quotes the key as
// written.
std::unexpected<CheckFailure> lowercase_failure(const HtmlAttr& attr) {
  return fail_at(attr.token, "Dravo client directive names are lowercase. Write '" +
                                 std::string(kProps) + "' or '" + std::string(kLongProps) +
                                 "' instead of '" + std::string(attr.key.content()) + "'.");
}

std::unexpected<CheckFailure> placement_failure(const HtmlAttr& attr, std::string_view tag_name) {
  return fail_at(attr.token, "'" + std::string(attr.key.content()) + "' is not supported on '<" +
                                 std::string(tag_name) + ">' " + position_of(attr) +
                                 ". It is a client props directive and belongs on a Dravo "
                                 "component tag, including '<d-component>'.");
}

// A bare attribute with no value counts as blank, as does any value is_blank accepts, such as ''
// or '  '.
bool has_blank_value(const HtmlAttr& attr) {
  return !attr.inner_value || is_blank(attr.inner_value->content());
}

}  // namespace

// Both spellings must pass the size prefilter, or check_directive_case would pass over every props
// directive unseen.
static_assert(may_be_props_directive(kProps) && may_be_props_directive(kLongProps));

CheckResult check_directive_case(const syntax_tree::Node& node) {
  const syntax_tree::HtmlStartTag& tag = node.start_tag();
  for (const HtmlAttr& attr : tag.attrs) {
    std::string_view key = attr.key.content();
    // Cheap prefilter: e.g. "title" has size 5 and is skipped without any case folding.
    if (!may_be_props_directive(key)) continue;
    // The folded comparison comes first so that "$D-Props" is reported as miscased rather than
    // ignored; only an exact spelling goes on.
    if (equals_ascii_folded(key, kProps)) {
      if (key != kProps) return lowercase_failure(attr);
      // Value is checked before placement, so "<div $d-props=''>" reports the empty value, not the
      // tag.
      if (has_blank_value(attr)) {
        return fail_at(attr.token,
                       "'$d-props' must have a non-empty client expression value, e.g. "
                       "$d-props=\"{ theme: currentTheme }\".");
      }
      if (!is_component_tag(tag.name.content())) return placement_failure(attr, tag.name.content());
    } else if (equals_ascii_folded(key, kLongProps)) {
      // The long form has no value demand: only its case and its placement are checked.
      if (key != kLongProps) return lowercase_failure(attr);
      if (!is_component_tag(tag.name.content())) return placement_failure(attr, tag.name.content());
    }
  }
  return {};
}

CheckResult check_meta_attributes(const syntax_tree::Node& node) {
  const syntax_tree::HtmlStartTag& tag = node.start_tag();
  // Caches the reserved lookup: tags without meta attributes never look up, tags with several look
  // up once.
  std::optional<bool> reserved;  // looked up at the first meta attribute
  for (const HtmlAttr& attr : tag.attrs) {
    if (attr.kind != HtmlAttrKind::Meta) continue;
    std::string_view key = attr.key.content();
    std::string_view belongs;
    if (key == "#d-ignore") {
      belongs = "the ignored subtree) or on a component tag (the ignored component range";
    } else if (key == "#d-key") {
      belongs = "the morph pairing key) or on a component tag (the key of the child instance";
    } else {
      // Only "#d-ignore" and "#d-key" have placement text; any other meta key fails with a message
      // worded as an internal error.
      return fail_at(attr.token, "Internal error: unexpected '#d-*' attribute '" +
                                     std::string(attr.key.content()) +
                                     "' reached placement validation.");
    }
    if (!reserved) reserved = is_reserved_tag_name(tag.name.content());
    // On a tag that is not reserved, such as a plain element, "<d-element>" or a component, every
    // meta attribute passes.
    if (*reserved) {
      return fail_at(attr.token,
                     "'" + std::string(attr.key.content()) + "' is not supported on '<" +
                         std::string(tag.name.content()) + ">' " + position_of(attr) +
                         ". It belongs on a plain HTML element (" + std::string(belongs) + ").");
    }
  }
  return {};
}

CheckResult check_tag_case(const Token& name, bool is_end_tag) {
  std::string_view text = name.content();
  const std::string_view slash = is_end_tag ? "/" : "";
  // Only the prefix is lowered and the rest kept as written, e.g. "<D-Card>" becomes "<d-Card>";
  // this rule wins over the reserved-name rule.
  if (text.size() >= 2 && text[0] == 'D' && text[1] == '-') {
    return fail_at(name, "Dravo component tag prefixes are lowercase. Write '<" +
                             std::string(slash) + "d-" + std::string(text.substr(2)) +
                             ">' instead of '<" + std::string(slash) + std::string(text) + ">'.");
  }
  // Reserved names are lower case and distinct, so at most one folds to
  // the name.
  std::string_view reserved = reserved_tag_name_folded(text);
  // Empty means no reserved name folds to the text; equal means it is already lowercase. E.g.
  // "d-if" passes, while "d-If" folds to "d-if" and fails.
  if (reserved.empty() || reserved == text) return {};
  return fail_at(name, "Reserved Dravo structural tags are lowercase. Write '<" +
                           std::string(slash) + std::string(reserved) + ">' instead of '<" +
                           std::string(slash) + std::string(text) + ">'.");
}

}  // namespace dravo::template_parser
