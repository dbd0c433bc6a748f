#ifndef DRAVO_SYNTAX_TREE_TREE_PARTS_H_
#define DRAVO_SYNTAX_TREE_TREE_PARTS_H_

// A part of a tree: one record, of any kind, named by its kind and address;
// and a walk over every part that a record holds, at any depth.
//
// Two parts of one tree may share an address (a Text element, its Text and
// the Text's token all start at the same byte), never a kind and an address.
//
// The walk pairs each part of a record with the same part of a copy of the
// record, so that what points into the record can be pointed into the copy:
//
//   walk_parts(part_of(node), part_of(copy), [&](Part old, Part fresh, auto above) {
//     ... `fresh` is where `old` sits in the copy ...
//     return above;  // handed to the parts inside `old`
//   });
//
// Walking a record against itself visits every part once. The lists of
// variables that refer to the leaves of their tree (UsedVariables) are not
// walked: their tokens are visited where they sit, in their expression or
// attribute. The walk is iterative: a record may nest as deep as its input.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "syntax_tree/template.h"

namespace dravo::syntax_tree {

enum class PartKind : std::uint8_t {
  kToken,
  kComment,
  kExpr,
  kText,
  kFillDataField,
  kFillDataPattern,
  kHtmlAttr,
  kHtmlStartTag,
  kHtmlEndTag,
  kStaticNamedSlot,
  kNode,
  kTemplateElement,
  kTemplate,
};

template <class R>
constexpr PartKind kPartKind = [] {
  if constexpr (std::is_same_v<R, Token>) return PartKind::kToken;
  else if constexpr (std::is_same_v<R, Comment>) return PartKind::kComment;
  else if constexpr (std::is_same_v<R, Expr>) return PartKind::kExpr;
  else if constexpr (std::is_same_v<R, Text>) return PartKind::kText;
  else if constexpr (std::is_same_v<R, FillDataField>) return PartKind::kFillDataField;
  else if constexpr (std::is_same_v<R, FillDataPattern>) return PartKind::kFillDataPattern;
  else if constexpr (std::is_same_v<R, HtmlAttr>) return PartKind::kHtmlAttr;
  else if constexpr (std::is_same_v<R, HtmlStartTag>) return PartKind::kHtmlStartTag;
  else if constexpr (std::is_same_v<R, HtmlEndTag>) return PartKind::kHtmlEndTag;
  else if constexpr (std::is_same_v<R, StaticNamedSlot>) return PartKind::kStaticNamedSlot;
  else if constexpr (std::is_same_v<R, Node>) return PartKind::kNode;
  else if constexpr (std::is_same_v<R, TemplateElement>) return PartKind::kTemplateElement;
  else {
    static_assert(std::is_same_v<R, Template>, "not a record of the tree");
    return PartKind::kTemplate;
  }
}();

struct Part {
  const void* record = nullptr;
  PartKind kind = PartKind::kToken;

  // The record, which must be of kind kPartKind<R>.
  template <class R>
  const R& as() const {
    return *static_cast<const R*>(record);
  }

  bool operator==(const Part&) const = default;
};

template <class R>
Part part_of(const R& record) {
  return {&record, kPartKind<R>};
}

// Calls `f(record)` with the record of `part`, as its own type.
template <class F>
decltype(auto) visit_part(Part part, F&& f) {
  switch (part.kind) {
    case PartKind::kToken: return f(part.as<Token>());
    case PartKind::kComment: return f(part.as<Comment>());
    case PartKind::kExpr: return f(part.as<Expr>());
    case PartKind::kText: return f(part.as<Text>());
    case PartKind::kFillDataField: return f(part.as<FillDataField>());
    case PartKind::kFillDataPattern: return f(part.as<FillDataPattern>());
    case PartKind::kHtmlAttr: return f(part.as<HtmlAttr>());
    case PartKind::kHtmlStartTag: return f(part.as<HtmlStartTag>());
    case PartKind::kHtmlEndTag: return f(part.as<HtmlEndTag>());
    case PartKind::kStaticNamedSlot: return f(part.as<StaticNamedSlot>());
    case PartKind::kNode: return f(part.as<Node>());
    case PartKind::kTemplateElement: return f(part.as<TemplateElement>());
    case PartKind::kTemplate: break;
  }
  return f(part.as<Template>());
}

struct PartHash {
  std::size_t operator()(const Part& part) const {
    return std::hash<const void*>()(part.record) * 16 + static_cast<std::size_t>(part.kind);
  }
};

// Appends the parts directly inside `old`, each paired with the same part
// of `fresh`, a copy of `old` (or `old` itself).
void append_inner_parts(Part old, Part fresh, std::vector<std::pair<Part, Part>>& inner);

// Calls `visit(old, fresh, above)` on every part of `old` (itself included),
// outer parts before the parts they hold; `above` is what `visit` returned
// for the part that holds it (`top` for `old` itself).
template <class Context, class Visit>
void walk_parts(Part old, Part fresh, Context top, Visit visit) {
  struct Item {
    Part old;
    Part fresh;
    Context above;
  };
  std::vector<Item> work{{old, fresh, top}};
  std::vector<std::pair<Part, Part>> inner;
  while (!work.empty()) {
    const Item item = work.back();
    work.pop_back();
    const Context here = visit(item.old, item.fresh, item.above);
    inner.clear();
    append_inner_parts(item.old, item.fresh, inner);
    for (const auto& [inner_old, inner_fresh] : inner) work.push_back({inner_old, inner_fresh, here});
  }
}

}  // namespace dravo::syntax_tree

#endif  // DRAVO_SYNTAX_TREE_TREE_PARTS_H_
