/*
 * Lists the records held directly inside one record, each paired with the same record in its copy,
 * for walk_parts to push on its work stack. append_inner_parts turns both parts back into typed
 * records through visit_part and hands them to an overload of Inner::fields for that record type.
 * Each overload calls add on the record's fields. add either appends one pair of parts or, for
 * lists, optionals and boxes, pairs the values they hold. Only one level is listed: deeper parts
 * come when walk_parts calls again with each listed pair.
 */
#include "syntax_tree/tree_parts.h"

#include <variant>

namespace dravo::syntax_tree {
namespace {

// The parts directly inside one record and the same parts of its copy.
class Inner {
 public:
  explicit Inner(std::vector<std::pair<Part, Part>>& out) : out_(out) {}

  template <class R>
  void add(const R& old, const R& fresh) {
    out_.emplace_back(part_of(old), part_of(fresh));
  }
  template <class T>
  void add(const List<T>& old, const List<T>& fresh) {
    // Elements are paired by index up to the shorter list's size.
    for (std::size_t i = 0; i < old.size() && i < fresh.size(); ++i) add(old[i], fresh[i]);
  }
  template <class T>
  void add(const std::optional<T>& old, const std::optional<T>& fresh) {
    // When either side is empty nothing is added; when both hold a value, those values are paired.
    if (old && fresh) add(*old, *fresh);
  }
  template <class T>
  void add(const OptionalBox<T>& old, const OptionalBox<T>& fresh) {
    if (old && fresh) add(*old, *fresh);
  }
  // Tokens the list holds itself; those it refers to sit in their leaves.
  void add(const UsedVariables& old, const UsedVariables& fresh) {
    // Only old's flag is checked. Tokens of a list that refers to leaves are reached through their
    // expression or attribute, so adding them here would visit them twice.
    if (old.refers_to_leaves()) return;
    for (std::size_t i = 0; i < old.size() && i < fresh.size(); ++i) add(old[i], fresh[i]);
  }

  // A token holds no parts.
  void fields(const Token&, const Token&) {}
  void fields(const Comment& old, const Comment& fresh) {
    add(old.token, fresh.token);
    add(old.value, fresh.value);
  }
  void fields(const Expr& old, const Expr& fresh) {
    add(old.token, fresh.token);
    add(old.value, fresh.value);
    add(old.used_variables, fresh.used_variables);
    add(old.comments, fresh.comments);
  }
  void fields(const Text& old, const Text& fresh) { add(old.token, fresh.token); }
  void fields(const FillDataField& old, const FillDataField& fresh) {
    add(old.source, fresh.source);
    add(old.target, fresh.target);
  }
  void fields(const FillDataPattern& old, const FillDataPattern& fresh) {
    add(old.token, fresh.token);
    add(old.whole, fresh.whole);
    add(old.fields, fresh.fields);
    add(old.rest, fresh.rest);
  }
  void fields(const HtmlAttr& old, const HtmlAttr& fresh) {
    add(old.token, fresh.token);
    add(old.key, fresh.key);
    add(old.value, fresh.value);
    add(old.inner_value, fresh.inner_value);
    add(old.comments, fresh.comments);
    add(old.used_variables, fresh.used_variables);
    add(old.fill_data_pattern, fresh.fill_data_pattern);
  }
  void fields(const HtmlStartTag& old, const HtmlStartTag& fresh) {
    add(old.token, fresh.token);
    add(old.name, fresh.name);
    add(old.attrs, fresh.attrs);
    add(old.comments, fresh.comments);
  }
  void fields(const HtmlEndTag& old, const HtmlEndTag& fresh) {
    add(old.token, fresh.token);
    add(old.name, fresh.name);
    add(old.comments, fresh.comments);
  }
  void fields(const StaticNamedSlot& old, const StaticNamedSlot& fresh) {
    add(old.token, fresh.token);
  }
  void fields(const Node& old, const Node& fresh) {
    // Different alternatives hold different fields, so nothing is paired.
    if (old.variant.index() != fresh.variant.index()) return;
    std::visit(
        [&](const auto& o) {
          const auto& f = std::get<std::remove_cvref_t<decltype(o)>>(fresh.variant);
          add(o.start_tag, f.start_tag);
          // Only alternatives with a body have an end tag. The others pair just their start tag,
          // variable lists and comments.
          if constexpr (requires { o.body; }) {
            add(o.end_tag, f.end_tag);
            add(o.body, f.body);
          }
          add(o.used_variables, f.used_variables);
          add(o.introduced_variables, f.introduced_variables);
          add(o.comments, f.comments);
        },
        old.variant);
  }
  void fields(const TemplateElement& old, const TemplateElement& fresh) {
    if (old.variant.index() != fresh.variant.index()) return;
    // The indices match, so fresh holds the same alternative and its accessor's result is
    // dereferenced without a check.
    if (const Node* node = old.node()) return add(*node, *fresh.node());
    if (const Expr* expr = old.expr()) return add(*expr, *fresh.expr());
    // Neither a node nor an expression, so the element holds text.
    add(*old.text(), *fresh.text());
  }
  void fields(const Template& old, const Template& fresh) {
    add(old.elements, fresh.elements);
    add(old.comments, fresh.comments);
    add(old.used_variables, fresh.used_variables);
    add(old.slots, fresh.slots);
  }

 private:
  std::vector<std::pair<Part, Part>>& out_;
};

}  // namespace

void append_inner_parts(Part old, Part fresh, std::vector<std::pair<Part, Part>>& out) {
  // Parts of different kinds cannot be a record and its copy, so nothing inside them is paired.
  if (old.kind != fresh.kind) return;
  Inner inner(out);
  visit_part(old, [&](const auto& record) {
    // fresh has the same kind as old, so it is read as old's record type.
    inner.fields(record, fresh.as<std::remove_cvref_t<decltype(record)>>());
  });
}

}  // namespace dravo::syntax_tree
