/*
 * Decides whether a pattern's nesting stays within limits by walking it recursively and tracking
 * depth. Each placeable is checked by placeable_fits at the depth where it starts, and its
 * contents, including a select's selector and variant patterns, are one level deeper. A call is
 * checked by call_fits at its own depth, and its arguments sit one level deeper. The walk returns
 * false at the first check that fails. For example, in "{ { $x } }" the outer placeable is at 0,
 * the inner at 1 and the variable at 2.
 */
#include "fluent/nesting.h"

#include <variant>

namespace dravo::fluent {
namespace {

bool pattern_fits(const Pattern& pattern, int depth);
bool inline_fits(const InlineExpression& expression, int depth);

// Positional and named arguments are checked alike, one level below the call.
bool arguments_fit(const CallArguments& arguments, int depth) {
  if (!call_fits(depth)) return false;
  for (const InlineExpression& positional : arguments.positional) {
    if (!inline_fits(positional, depth + 1)) return false;
  }
  for (const NamedArgument& named : arguments.named) {
    if (!inline_fits(named.value, depth + 1)) return false;
  }
  return true;
}

// A placeable that begins at `depth`: its expression (and a select's
// variants) stand one level deeper.
bool placeable_at_fits(const Placeable& placeable, int depth) {
  if (!placeable_fits(depth)) return false;
  const Expression& expression = *placeable.expression;
  if (const auto* inline_expression = std::get_if<InlineExpression>(&expression.value)) {
    return inline_fits(*inline_expression, depth + 1);
  }
  const auto& select = std::get<SelectExpression>(expression.value);
  if (!inline_fits(select.selector, depth + 1)) return false;
  for (const Variant& variant : select.variants) {
    if (!pattern_fits(variant.value, depth + 1)) return false;
  }
  return true;
}

// Literals, variables and message references hold nothing nested, so they always fit, as does a
// term reference without arguments.
bool inline_fits(const InlineExpression& expression, int depth) {
  if (const auto* call = std::get_if<FunctionReference>(&expression.value)) {
    return arguments_fit(call->arguments, depth);
  }
  if (const auto* term = std::get_if<TermReference>(&expression.value)) {
    return !term->arguments || arguments_fit(*term->arguments, depth);
  }
  if (const auto* placeable = std::get_if<Placeable>(&expression.value)) {
    return placeable_at_fits(*placeable, depth);
  }
  return true;
}

bool pattern_fits(const Pattern& pattern, int depth) {
  for (const PatternElement& element : pattern.elements) {
    const auto* placeable = std::get_if<Placeable>(&element);
    if (placeable && !placeable_at_fits(*placeable, depth)) return false;
  }
  return true;
}

}  // namespace

// The top-level pattern starts at depth 0.
bool nesting_fits(const Pattern& pattern) { return pattern_fits(pattern, 0); }

}  // namespace dravo::fluent
