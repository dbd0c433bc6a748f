#ifndef DRAVO_SYNTAX_TREE_HTML_TAG_H_
#define DRAVO_SYNTAX_TREE_HTML_TAG_H_

// Start tags, end tags and their attributes, including the parsed binding of
// a `<d-fill data="...">` attribute.

#include <cstdint>
#include <optional>

#include "syntax_tree/optional_box.h"
#include "syntax_tree/list.h"
#include "syntax_tree/token.h"

namespace dravo::syntax_tree {

// How an attribute is processed. The values are part of the Python interface
// (`int(HtmlAttrKind.Meta)` is 3).
enum class HtmlAttrKind : std::uint8_t {
  Static = 0,      // Plain HTML attribute; the value is not analysed.
  Expression = 1,  // A `d-` attribute whose value is one expression (or bare).
  Template = 2,    // A `d-` attribute whose value is template markup.
  Meta = 3,        // `#d-key` or `#d-ignore`.
};

// The bare member name: "Static", "Expression", "Template" or "Meta".
const char* html_attr_kind_name(HtmlAttrKind kind);

// One field of a destructuring binding: `source` or `source as target`.
struct FillDataField {
  Token source;  // The slot-data key read.
  Token target;  // The template variable that receives it.

  bool operator==(const FillDataField&) const = default;
};

// The binding of a `d-fill` `data` attribute: either a whole-record binding
// (`whole` present) or a destructuring (`fields`, optionally `rest`).
struct FillDataPattern {
  Token token;  // The complete binding text.
  std::optional<Token> whole;
  List<FillDataField> fields;
  std::optional<Token> rest;  // The name after `**`, without the asterisks.

  bool operator==(const FillDataPattern&) const = default;
};

struct HtmlAttr {
  Token token;                        // Name and value as written.
  Token key;                          // The name, case kept.
  std::optional<Token> value;         // With quotes; absent for a bare attribute.
  std::optional<Token> inner_value;   // Without quotes.
  std::optional<char32_t> quote_char; // Absent for unquoted and bare values.
  HtmlAttrKind kind = HtmlAttrKind::Static;
  List<Comment> comments;
  List<Token> used_variables;
  // Only on `d-fill` `data`; boxed, as nearly every attribute has none.
  OptionalBox<FillDataPattern> fill_data_pattern;

  bool operator==(const HtmlAttr&) const = default;
};

// An opening tag or a self-closing tag.
struct HtmlStartTag {
  Token token;  // From "<" to ">", the "/" of a self-closing tag included.
  Token name;
  List<HtmlAttr> attrs;
  bool is_self_closing = false;   // Written with "/>".
  List<Comment> comments;  // Comments inside the tag itself.

  bool operator==(const HtmlStartTag&) const = default;
};

struct HtmlEndTag {
  Token token;  // From "</" to ">".
  Token name;
  List<Comment> comments;

  bool operator==(const HtmlEndTag&) const = default;
};

}  // namespace dravo::syntax_tree

#endif  // DRAVO_SYNTAX_TREE_HTML_TAG_H_
