// Implementation of `for_each_child`; included by ast.h only.
#ifndef DRAVO_PYTHON_SYNTAX_AST_CHILDREN_H_
#define DRAVO_PYTHON_SYNTAX_AST_CHILDREN_H_

#include <type_traits>

namespace dravo::python_syntax {
namespace internal {

// Null pointers are skipped, so absent parts (a bare `yield`, a missing slice bound, the key of a
// `**mapping` dict item) never reach `f`.
template <typename P, typename F>
void visit_ptr(P& p, F& f) {
  if (p) f(*p);
}

template <typename V, typename F>
void visit_all(V& v, F& f) {
  for (auto& e : v) f(e);
}

// Within each clause the order is target, iterable, then each condition, matching "for target in
// iter if c".
template <typename C, typename F>
void visit_generators(C& generators, F& f) {
  for (auto& g : generators) {
    visit_ptr(g.target, f);
    visit_ptr(g.iter, f);
    visit_all(g.ifs, f);
  }
}

// Literal pieces hold no expression. A field's format spec is walked recursively after the field's
// own expression, so in "{x:{w}}" `x` is visited before `w`.
template <typename El, typename F>
void visit_elements(El& elements, F& f) {
  for (auto& e : elements) {
    if (e.is_literal) continue;
    visit_ptr(e.expression, f);
    visit_elements(e.format_spec, f);
  }
}

// Only default values are expressions here; names are not visited. `vararg` and `kwarg` are never
// walked, since a starred parameter takes no default.
template <typename Pm, typename F>
void visit_defaults(Pm& p, F& f) {
  for (auto& a : p.posonly) visit_ptr(a.default_value, f);
  for (auto& a : p.args) visit_ptr(a.default_value, f);
  for (auto& a : p.kwonly) visit_ptr(a.default_value, f);
}

}  // namespace internal

// `T` drops const so that one branch serves both const and mutable payloads. Kinds with no child
// expressions (the literals, `Name`, `IpyEscapeCommand`) match no branch and call nothing; the
// string parts of a `StringLiteral` or `BytesLiteral` are not walked either.
template <typename N, typename F>
void for_each_node_child(N& n, F&& f) {
  using namespace internal;
  using T = std::remove_const_t<N>;
  if constexpr (std::is_same_v<T, BoolOp>) {
    visit_all(n.values, f);
  } else if constexpr (std::is_same_v<T, NamedExpr>) {
    visit_ptr(n.target, f);
    visit_ptr(n.value, f);
  } else if constexpr (std::is_same_v<T, BinOp>) {
    visit_ptr(n.left, f);
    visit_ptr(n.right, f);
  } else if constexpr (std::is_same_v<T, UnaryOp> || std::is_same_v<T, Await> ||
                       std::is_same_v<T, Yield> || std::is_same_v<T, YieldFrom>) {
    if constexpr (std::is_same_v<T, UnaryOp>) {
      visit_ptr(n.operand, f);
    } else {
      visit_ptr(n.value, f);
    }
  } else if constexpr (std::is_same_v<T, Lambda>) {
    visit_defaults(n.parameters, f);
    visit_ptr(n.body, f);
  } else if constexpr (std::is_same_v<T, IfExp>) {
    // Body comes before test here because the written form is "body if test else orelse".
    visit_ptr(n.body, f);
    visit_ptr(n.test, f);
    visit_ptr(n.orelse, f);
  } else if constexpr (std::is_same_v<T, Dict>) {
    for (auto& item : n.items) {
      visit_ptr(item.key, f);
      visit_ptr(item.value, f);
    }
  } else if constexpr (std::is_same_v<T, Set> || std::is_same_v<T, List> ||
                       std::is_same_v<T, Tuple>) {
    visit_all(n.elements, f);
  } else if constexpr (std::is_same_v<T, ListComp> || std::is_same_v<T, SetComp> ||
                       std::is_same_v<T, GeneratorExp>) {
    visit_ptr(n.element, f);
    visit_generators(n.generators, f);
  } else if constexpr (std::is_same_v<T, DictComp>) {
    visit_ptr(n.key, f);
    visit_ptr(n.value, f);
    visit_generators(n.generators, f);
  } else if constexpr (std::is_same_v<T, Compare>) {
    visit_ptr(n.left, f);
    visit_all(n.comparators, f);
  } else if constexpr (std::is_same_v<T, Call>) {
    visit_ptr(n.func, f);
    visit_all(n.args, f);
    // Keyword names are not expressions, so only their values are visited, and all of them come
    // after every positional argument.
    for (auto& k : n.keywords) visit_ptr(k.value, f);
  } else if constexpr (std::is_same_v<T, FString> || std::is_same_v<T, TString>) {
    for (auto& part : n.parts) visit_elements(part.elements, f);
  } else if constexpr (std::is_same_v<T, Attribute> || std::is_same_v<T, Starred>) {
    visit_ptr(n.value, f);
  } else if constexpr (std::is_same_v<T, Subscript>) {
    visit_ptr(n.value, f);
    visit_ptr(n.slice, f);
  } else if constexpr (std::is_same_v<T, Slice>) {
    visit_ptr(n.lower, f);
    visit_ptr(n.upper, f);
    visit_ptr(n.step, f);
  }
}

template <typename E, typename F>
void for_each_child(E& expr, F&& f) {
  // `f` is handed on as an lvalue, so one callable object, with any state it keeps, sees every
  // child.
  std::visit([&](auto& n) { for_each_node_child(n, f); }, expr.node);
}

template <typename P, typename F>
void for_each_parameter(P& parameters, F&& f) {
  // `vararg` and `kwarg` are reported after the keyword-only parameters, not at the place where
  // they stand in the written signature.
  for (auto& p : parameters.posonly) f(p);
  for (auto& p : parameters.args) f(p);
  for (auto& p : parameters.kwonly) f(p);
  if (parameters.vararg) f(*parameters.vararg);
  if (parameters.kwarg) f(*parameters.kwarg);
}

}  // namespace dravo::python_syntax

#endif  // DRAVO_PYTHON_SYNTAX_AST_CHILDREN_H_
