/*
 * Renders an expression tree as a one-line debug string: the node's kind name and byte range, a
 * few scalar fields for the kinds that have them, then each direct child rendered the same way
 * inside "operands: [...]". Text values are quoted with the source generator's `quote_string`, so
 * strings and bytes read as Python literals. The recursion follows `for_each_child`, so its depth
 * is bounded by the tree's height.
 */
#include <string>
#include <type_traits>

#include "python_syntax/ast.h"
#include "python_syntax/generator.h"

namespace dravo::python_syntax {
namespace {

void render(const Expr& e, std::string& out);

void field(std::string& out, const char* name, const std::string& value) {
  out += ", ";
  out += name;
  out += ": ";
  out += value;
}

// Comprehension kinds report only the clause count and whether any clause is async; the clauses'
// targets, iterables and conditions still show up among the operands.
template <typename T>
void leaf_fields(const T& n, std::string& out) {
  if constexpr (std::is_same_v<T, Name>) {
    field(out, "id", quote_string(n.id, '"', false));
  } else if constexpr (std::is_same_v<T, Attribute>) {
    field(out, "attr", quote_string(n.attr, '"', false));
  } else if constexpr (std::is_same_v<T, NumberLiteral>) {
    field(out, "value", n.text);
  } else if constexpr (std::is_same_v<T, StringLiteral>) {
    field(out, "value", quote_string(n.value, '"', false));
  } else if constexpr (std::is_same_v<T, BytesLiteral>) {
    field(out, "value", quote_string(n.value, '"', true));
  } else if constexpr (std::is_same_v<T, BooleanLiteral>) {
    field(out, "value", n.value ? "true" : "false");
  } else if constexpr (std::is_same_v<T, ListComp> || std::is_same_v<T, SetComp> ||
                       std::is_same_v<T, DictComp> || std::is_same_v<T, GeneratorExp>) {
    bool any_async = false;
    for (const Comprehension& c : n.generators) any_async |= c.is_async;
    field(out, "generators", std::to_string(n.generators.size()));
    if (any_async) field(out, "is_async", "true");
  } else if constexpr (std::is_same_v<T, IpyEscapeCommand>) {
    field(out, "value", quote_string(n.value, '"', false));
  }
}

void render(const Expr& e, std::string& out) {
  out += expr_kind_name(e.kind());
  out += " { range: " + std::to_string(e.range.start) + ".." + std::to_string(e.range.end);
  std::visit([&](const auto& n) { leaf_fields(n, out); }, e.node);
  // `first` stays true until a child appears, so a childless node gets neither the "operands"
  // label nor a closing bracket, e.g. `Name { range: 0..1, id: "a" }`.
  bool first = true;
  for_each_child(e, [&](const Expr& child) {
    out += first ? ", operands: [" : ", ";
    first = false;
    render(child, out);
  });
  if (!first) out += ']';
  out += " }";
}

}  // namespace

std::string debug_string(const Expr& expr) {
  std::string out;
  render(expr, out);
  return out;
}

}  // namespace dravo::python_syntax
