/*
 * Weighs a tree and its parts in bytes: each record's size, the heap blocks it reaches and the
 * template text its spanning tokens view. Own counts one record without the bodies its nodes nest.
 * weight_of adds the record's size and, through below, the stored weight of any body. The
 * constructor first weighs every template from the root down and keeps each one's weight below its
 * record, sorted by address, then weighs the root. Later calls to of() look bodies up instead of
 * walking them again.
 */
#include "syntax_tree/tree_weights.h"

#include <algorithm>
#include <functional>
#include <variant>

namespace dravo::syntax_tree {
namespace {

// Marks the root level's parent, since no vector index can reach the largest size_t.
constexpr std::size_t kNoParent = static_cast<std::size_t>(-1);

// Null for a node without a body, so bodiless nodes and other records take the same path.
const Template* body_of(const Node& node) {
  const auto* with_body = std::get_if<Node::WithBody>(&node.variant);
  return with_body == nullptr ? nullptr : &with_body->body;
}

// The blocks below a record and the text it spans, leaving out the bodies
// of its nodes (TreeWeights adds them).
struct Own {
  // Blocks.
  static std::size_t heap(const Token& token) { return token.heap_bytes(); }
  static std::size_t heap(const Comment& comment) {
    return heap(comment.token) + heap(comment.value);
  }
  template <class T>
  static std::size_t heap(const List<T>& items) {
    std::size_t bytes = items.block_bytes();
    for (const T& item : items) bytes += heap(item);
    return bytes;
  }
  template <class T>
  static std::size_t heap(const std::optional<T>& item) {
    return item ? heap(*item) : 0;
  }
  template <class T>
  static std::size_t heap(const OptionalBox<T>& item) {
    // A present box adds the record it holds as well as that record's blocks; an empty one adds
    // nothing.
    return item ? sizeof(T) + heap(*item) : 0;
  }
  static std::size_t heap(const UsedVariables& used) {
    std::size_t bytes = used.block_bytes();
    // When refers_to_leaves() holds, only the list's block counts and its tokens add no heap
    // bytes.
    if (!used.refers_to_leaves()) {
      for (const Token& token : used) bytes += heap(token);
    }
    return bytes;
  }
  static std::size_t heap(const Expr& expr) {
    return heap(expr.token) + heap(expr.value) + heap(expr.used_variables) + heap(expr.comments);
  }
  static std::size_t heap(const Text& text) { return heap(text.token); }
  static std::size_t heap(const FillDataField& field) {
    return heap(field.source) + heap(field.target);
  }
  static std::size_t heap(const FillDataPattern& pattern) {
    return heap(pattern.token) + heap(pattern.whole) + heap(pattern.fields) + heap(pattern.rest);
  }
  static std::size_t heap(const HtmlAttr& attr) {
    return heap(attr.token) + heap(attr.key) + heap(attr.value) + heap(attr.inner_value) +
           heap(attr.comments) + heap(attr.used_variables) + heap(attr.fill_data_pattern);
  }
  static std::size_t heap(const HtmlStartTag& tag) {
    return heap(tag.token) + heap(tag.name) + heap(tag.attrs) + heap(tag.comments);
  }
  static std::size_t heap(const HtmlEndTag& tag) {
    return heap(tag.token) + heap(tag.name) + heap(tag.comments);
  }
  static std::size_t heap(const StaticNamedSlot& slot) { return heap(slot.token); }
  static std::size_t heap(const Node& node) {
    return std::visit(
        [](const auto& v) {
          std::size_t bytes = heap(v.start_tag) + heap(v.used_variables) +
                              heap(v.introduced_variables) + heap(v.comments);
          // Only the variant with a body has an end tag; the body itself is added by weight_of,
          // not here.
          if constexpr (requires { v.body; }) bytes += heap(v.end_tag);
          return bytes;
        },
        node.variant);
  }
  static std::size_t heap(const TemplateElement& element) {
    // A node or expression adds its record size on top of its blocks; a text adds only its token's
    // blocks.
    if (const Node* node = element.node()) return sizeof(Node) + heap(*node);
    if (const Expr* expr = element.expr()) return sizeof(Expr) + heap(*expr);
    return heap(*element.text());
  }
  static std::size_t heap(const Template& t) {
    return heap(t.elements) + heap(t.comments) + heap(t.used_variables) + heap(t.slots);
  }

  // Text, through the token that spans each record.
  static std::size_t text(const Token& token) { return token.content().size(); }
  static std::size_t text(const Comment& comment) { return text(comment.token); }
  // Only the spanning token counts, so the text of the value, variables and comments is not added
  // twice.
  static std::size_t text(const Expr& expr) { return text(expr.token); }
  static std::size_t text(const Text& text_record) { return text(text_record.token); }
  static std::size_t text(const FillDataField& field) {
    return text(field.source) + text(field.target);
  }
  static std::size_t text(const FillDataPattern& pattern) { return text(pattern.token); }
  static std::size_t text(const HtmlAttr& attr) { return text(attr.token); }
  static std::size_t text(const HtmlStartTag& tag) { return text(tag.token); }
  static std::size_t text(const HtmlEndTag& tag) { return text(tag.token); }
  static std::size_t text(const StaticNamedSlot& slot) { return text(slot.token); }
  static std::size_t text(const Node& node) {
    const auto* with_body = std::get_if<Node::WithBody>(&node.variant);
    // Start and end tags only; the body's text arrives through the body's stored weight.
    return text(node.start_tag().token) + (with_body ? text(with_body->end_tag.token) : 0);
  }
  static std::size_t text(const TemplateElement& element) {
    if (const Node* node = element.node()) return text(*node);
    if (const Expr* expr = element.expr()) return text(*expr);
    return text(*element.text());
  }
  static std::size_t text(const Template& t) {
    std::size_t bytes = 0;
    // Comments, slots and used variables add only their blocks, through heap(), and no text.
    for (const TemplateElement& element : t.elements) bytes += text(element);
    return bytes;
  }

  template <class R>
  static std::size_t of(const R& record) {
    return heap(record) + text(record);
  }
};

// The weight of `record`, of kind R, with the bodies it nests.
template <class R>
std::size_t weight_of(const R& record, const TreeWeights& weights) {
  // A template weighs its record plus its stored weight below, which already holds its lists and
  // every nested body; a weight below of 40 gives sizeof(Template) + 40.
  if constexpr (std::is_same_v<R, Template>) return sizeof(Template) + weights.below(record);
  std::size_t bytes = sizeof(R) + Own::of(record);
  if constexpr (std::is_same_v<R, Node>) {
    // Own skips the body, so it is added here from the stored weights.
    if (const Template* body = body_of(record)) bytes += weights.below(*body);
  } else if constexpr (std::is_same_v<R, TemplateElement>) {
    const Node* node = record.node();
    if (const Template* body = node == nullptr ? nullptr : body_of(*node)) {
      bytes += weights.below(*body);
    }
  }
  return bytes;
}

// The template whose nested templates must be weighed before a record of kind R. Other kinds nest
// none, so nothing is stored for them.
template <class R>
const Template* root_template(const R& record) {
  if constexpr (std::is_same_v<R, Template>) {
    return &record;
  } else if constexpr (std::is_same_v<R, Node>) {
    return body_of(record);
  } else if constexpr (std::is_same_v<R, TemplateElement>) {
    return record.node() == nullptr ? nullptr : body_of(*record.node());
  } else {
    return nullptr;
  }
}

}  // namespace

TreeWeights::TreeWeights(Part root) {
  // Templates must be weighed first, because weight_of reads their weights through below().
  visit_part(root, [this](const auto& record) {
    if (const Template* t = root_template(record)) weigh_templates(*t);
    total_ = weight_of(record, *this);
  });
}

void TreeWeights::weigh_templates(const Template& root) {
  // Every template in an order that puts each after the one holding it, so
  // that walking it backwards finishes each body before its holder.
  struct Level {
    const Template* t;
    std::size_t parent;
  };
  std::vector<Level> levels{{&root, kNoParent}};
  for (std::size_t i = 0; i < levels.size(); ++i) {
    for (const TemplateElement& element : levels[i].t->elements) {
      const Node* node = element.node();
      if (const Template* body = node == nullptr ? nullptr : body_of(*node)) {
        levels.push_back({body, i});
      }
    }
  }
  std::vector<std::size_t> weights(levels.size(), 0);
  // Counting i down with i-- > 0 reaches index 0 without unsigned wraparound. For a root holding
  // bodies A and B, with C inside A, the levels are root, A, B, C with parents none, 0, 0, 1;
  // walking back, C joins A, B joins the root, then A, already holding C, joins the root.
  for (std::size_t i = levels.size(); i-- > 0;) {
    weights[i] += Own::of(*levels[i].t);
    if (levels[i].parent != kNoParent) weights[levels[i].parent] += weights[i];
  }
  templates_.reserve(levels.size());
  for (std::size_t i = 0; i < levels.size(); ++i) templates_.emplace_back(levels[i].t, weights[i]);
  // std::less orders any pointers, which lets below() binary search by address.
  std::sort(templates_.begin(), templates_.end(), [](const auto& a, const auto& b) {
    return std::less<const Template*>()(a.first, b.first);
  });
}

std::size_t TreeWeights::below(const Template& body) const {
  auto found = std::lower_bound(templates_.begin(), templates_.end(), &body,
                                [](const auto& entry, const Template* t) {
                                  return std::less<const Template*>()(entry.first, t);
                                });
  // lower_bound may land on a neighbour, so only an exact address match counts.
  if (found != templates_.end() && found->first == &body) return found->second;
  return TreeWeights(body).total() - sizeof(Template);  // Not of this tree: weighed on its own.
}

std::size_t TreeWeights::of(Part part) const {
  // A part reuses the stored body weights, so it costs only its own records.
  return visit_part(part, [this](const auto& record) { return weight_of(record, *this); });
}

}  // namespace dravo::syntax_tree
