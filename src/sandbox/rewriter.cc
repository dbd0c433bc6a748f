#include "sandbox/rewriter.h"

#include <algorithm>
#include <memory>
#include <type_traits>
#include <utility>

#include "sandbox/helper_names.h"
#include "sandbox/interpolation.h"

namespace dravo::sandbox {
namespace {

namespace ps = python_syntax;
using ps::Expr;
using ps::TextRange;

constexpr std::string_view kUnsupportedExpression = "Validation Error: Unsupported expression: ";
constexpr std::string_view kUnsupportedTarget =
    "Validation Error: Unsupported target type in comprehension: ";
constexpr std::string_view kAsyncComprehension =
    "Validation Error: Async comprehensions are not allowed for security reasons";
constexpr std::string_view kNamedExprTarget =
    "Validation Error: Named expression target must be a simple variable name";

template <typename T, typename... Kinds>
constexpr bool is_one_of = (std::is_same_v<T, Kinds> || ...);

std::string reserved_binding_message(std::string_view name) {
  return "Validation Error: Cannot bind the sandbox name '" + std::string(name) + "'";
}

// ---- node builders ---------------------------------------------------------
// Nodes made by the rewriter carry the range of the node they replace.

Expr finished(TextRange range, ps::ExprNode node) {
  Expr e(range, std::move(node));
  uint16_t height = 0;
  ps::for_each_child(e, [&](const Expr& child) { height = std::max(height, child.height); });
  e.height = height == UINT16_MAX ? height : static_cast<uint16_t>(height + 1);
  return e;
}

ps::ExprPtr boxed(Expr e) { return std::make_unique<Expr>(std::move(e)); }

Expr name_node(std::string_view id, TextRange range) {
  return finished(range, ps::Name{std::string(id)});
}

// A plain string literal without prefix; the generator prefers single quotes.
Expr make_string_literal(std::string text, TextRange range) {
  return finished(range, ps::StringLiteral{std::move(text), {}});
}

Expr none_node(TextRange range) { return finished(range, ps::NoneLiteral{}); }

Expr tuple_node(std::vector<Expr> elements, TextRange range) {
  ps::Tuple tuple;
  tuple.elements = std::move(elements);
  tuple.parenthesized = true;
  return finished(range, std::move(tuple));
}

Expr make_call_expr(Expr callee, std::vector<Expr> arguments, std::vector<ps::Keyword> keywords,
                    TextRange range) {
  ps::Call call;
  call.func = boxed(std::move(callee));
  call.args = std::move(arguments);
  call.keywords = std::move(keywords);
  call.arguments_range = range;
  return finished(range, std::move(call));
}

// An empty operand list for `count` operands of a helper call, with room for
// the leading argument that make_sandbox_call puts before them.
std::vector<Expr> with_room(size_t count) {
  std::vector<Expr> operands;
  operands.reserve(count + 1);
  return operands;
}

// The generator writes a call's positional and keyword arguments in the order
// of their start positions. Operands the rewriter made carry the start of the
// whole construct, which can lie before the operand written ahead of them
// ('attr' after the value of `a.attr`); raising such starts to the previous
// argument's keeps every argument where the helper's shape puts it.
void keep_argument_order(std::vector<Expr>& arguments) {
  uint32_t floor = 0;
  for (Expr& argument : arguments) {
    TextRange& outer = argument.outer_range;
    if (outer.start < floor) {
      outer.start = floor;
      outer.end = std::max(outer.end, floor);
    }
    floor = outer.start;
  }
}

// The first parameter named like a sandbox name, if any.
std::optional<std::string> reserved_parameter(const ps::Parameters& parameters) {
  std::optional<std::string> found;
  ps::for_each_parameter(parameters, [&](const ps::Parameter& p) {
    if (!found && is_reserved_name(p.name)) found = p.name;
  });
  return found;
}

NameList parameter_names(const ps::Parameters& parameters) {
  NameList names;
  ps::for_each_parameter(parameters, [&](const ps::Parameter& p) { names.push_back(p.name); });
  return names;
}

}  // namespace

// ---- state -------------------------------------------------------------------

SandboxTransformer::Scope SandboxTransformer::child_scope(const NameList& comprehension_names,
                                                         const NameList& lambda_names) {
  const Scope outer{comprehension_names_.size(), lambda_names_.size()};
  for (std::string_view name : comprehension_names) comprehension_names_.push(name);
  for (std::string_view name : lambda_names) lambda_names_.push(name);
  return outer;
}

bool SandboxTransformer::is_comprehension_variable(std::string_view name) const {
  return comprehension_names_.contains(name);
}

bool SandboxTransformer::is_lambda_parameter(std::string_view name) const {
  return lambda_names_.contains(name);
}

void SandboxTransformer::merge_child(Scope scope) {
  comprehension_names_.pop_to(scope.comprehension_names);
  lambda_names_.pop_to(scope.lambda_names);
}

void SandboxTransformer::set_error(std::string message) { error_ = std::move(message); }

Expr SandboxTransformer::make_sandbox_call(const char* helper, std::vector<Expr> operands,
                                           std::vector<ps::Keyword> keywords,
                                           TextRange range) const {
  auto shifted = [&](uint32_t offset) { return offset > offset_ ? offset - offset_ : 0; };
  // The three leading arguments "context, source, (start, end)" are made as
  // one name node holding their text, which the generator writes as it is:
  // nothing reads them before, and one node costs a fraction of six.
  std::string leading;
  leading.reserve(kContextName.size() + kSourceName.size() + 30);
  leading.append(kContextName).append(", ").append(kSourceName).append(", (");
  leading.append(std::to_string(shifted(range.start))).append(", ");
  leading.append(std::to_string(shifted(range.end))).append(")");
  // Callers leave room for it (see with_room).
  operands.insert(operands.begin(), finished(range, ps::Name{std::move(leading)}));
  keep_argument_order(operands);
  return make_call_expr(name_node(helper, range), std::move(operands), std::move(keywords),
                        range);
}

void SandboxTransformer::replace_with_call(Expr& e, const char* helper,
                                           std::vector<Expr> operands,
                                           std::vector<ps::Keyword> keywords) const {
  if (!rewrite_) return;
  Expr call = make_sandbox_call(helper, std::move(operands), std::move(keywords), e.range);
  call.outer_range = e.outer_range;
  call.paren_count = e.paren_count;
  e = std::move(call);
}

// ---- traversal helpers ---------------------------------------------------------

void SandboxTransformer::visit_all(std::vector<Expr>& exprs) {
  for (Expr& e : exprs) visit_expr(e);
}

void SandboxTransformer::visit_if(ps::ExprPtr& expr) {
  if (expr) visit_expr(*expr);
}

void SandboxTransformer::visit_in_scope(Expr& expr, const NameList& comprehension_names,
                                        const NameList& lambda_names) {
  const Scope scope = child_scope(comprehension_names, lambda_names);
  visit_expr(expr);
  merge_child(scope);
}

// ---- one rewrite per node kind -----------------------------------------------------

// The kinds without a rewrite of their own: displays visit their elements,
// the refused kinds leave a message, the literals have nothing to visit.
template <typename Node>
void SandboxTransformer::rewrite(Expr& e, Node& n) {
  if constexpr (is_one_of<Node, ps::Set, ps::List, ps::Tuple>) {
    visit_all(n.elements);
  } else if constexpr (is_one_of<Node, ps::Await, ps::Yield, ps::YieldFrom,
                                 ps::IpyEscapeCommand>) {
    set_error(std::string(kUnsupportedExpression) + ps::debug_string(e));
  }
}

template <>
void SandboxTransformer::rewrite(Expr& e, ps::Name& n) {
  if (is_comprehension_variable(n.id) || is_lambda_parameter(n.id)) return;
  variable_references_.push_back({n.id, e.range.start, e.range.end});
  if (!rewrite_) return;
  std::vector<Expr> operands = with_room(1);
  operands.push_back(make_string_literal(std::move(n.id), e.range));
  replace_with_call(e, "variable", std::move(operands), {});
}

template <>
void SandboxTransformer::rewrite(Expr& e, ps::Attribute& n) {
  visit_expr(*n.value);
  if (!rewrite_) return;
  std::vector<Expr> operands = with_room(2);
  operands.push_back(std::move(*n.value));
  operands.push_back(make_string_literal(std::move(n.attr), e.range));
  replace_with_call(e, "attribute", std::move(operands), {});
}

template <>
void SandboxTransformer::rewrite(Expr& e, ps::Subscript& n) {
  visit_expr(*n.value);
  visit_expr(*n.slice);
  if (!rewrite_) return;
  std::vector<Expr> operands = with_room(2);
  operands.push_back(std::move(*n.value));
  operands.push_back(std::move(*n.slice));
  replace_with_call(e, "subscript", std::move(operands), {});
}

template <>
void SandboxTransformer::rewrite(Expr& e, ps::Slice& n) {
  std::vector<Expr> operands = with_room(3);
  for (ps::ExprPtr* part : {&n.lower, &n.upper, &n.step}) {
    visit_if(*part);
  }
  if (!rewrite_) return;
  for (ps::ExprPtr* part : {&n.lower, &n.upper, &n.step}) {
    operands.push_back(*part ? std::move(**part) : none_node(e.range));
  }
  replace_with_call(e, "slice", std::move(operands), {});
}

template <>
void SandboxTransformer::rewrite(Expr& e, ps::Call& n) {
  visit_expr(*n.func);
  visit_all(n.args);
  for (ps::Keyword& keyword : n.keywords) visit_expr(*keyword.value);
  if (!rewrite_) return;
  std::vector<Expr> operands = with_room(n.args.size() + 1);
  operands.push_back(std::move(*n.func));
  for (Expr& argument : n.args) operands.push_back(std::move(argument));
  replace_with_call(e, "call", std::move(operands), std::move(n.keywords));
}

template <>
void SandboxTransformer::rewrite(Expr& e, ps::NamedExpr& n) {
  visit_expr(*n.value);
  const ps::Name* target = n.target->as<ps::Name>();
  if (!target) return set_error(std::string(kNamedExprTarget));
  if (is_comprehension_variable(target->id)) {
    return set_error(
        "SyntaxError: assignment expression cannot rebind comprehension iteration variable '" +
        target->id + "'");
  }
  if (is_lambda_parameter(target->id)) {
    return set_error("SyntaxError: assignment expression cannot rebind lambda parameter '" +
                     target->id + "'");
  }
  assigned_names_.push_back({target->id, n.target->range.start, n.target->range.end});
  if (!rewrite_) return;
  std::vector<Expr> operands = with_room(2);
  operands.push_back(make_string_literal(target->id, e.range));
  operands.push_back(std::move(*n.value));
  replace_with_call(e, "assign", std::move(operands), {});
}

template <>
void SandboxTransformer::rewrite(Expr&, ps::Lambda& n) {
  ps::Parameters& parameters = n.parameters;
  for (auto* list : {&parameters.posonly, &parameters.args, &parameters.kwonly}) {
    for (ps::Parameter& p : *list) visit_if(p.default_value);
  }
  // A parameter named like a helper would hand the body's helper calls a
  // value of the caller's choosing.
  if (auto name = reserved_parameter(parameters)) {
    return set_error(reserved_binding_message(*name));
  }
  const NameList names = parameter_names(parameters);
  visit_in_scope(*n.body, {}, names);
}

bool SandboxTransformer::collect_comprehension_targets(const Expr& target, NameList& names) {
  if (const auto* name = target.as<ps::Name>()) {
    // A target named like a helper would rebind it for the element and
    // conditions.
    if (is_reserved_name(name->id)) {
      set_error(reserved_binding_message(name->id));
      return false;
    }
    names.push_back(name->id);
    return true;
  }
  if (const auto* tuple = target.as<ps::Tuple>()) {
    for (const Expr& element : tuple->elements) {
      if (!collect_comprehension_targets(element, names)) return false;
    }
    return true;
  }
  set_error(std::string(kUnsupportedTarget) + ps::debug_string(target));
  return false;
}

// The first clause's iterable is evaluated in the enclosing scope, where the
// comprehension's own names are not bound yet: "[x for x in x]" reads the
// outer x. Leaving it unrewritten there would let any free name (a builtin,
// a global of the evaluator) be read past the variable helper. Every other
// part is visited in the comprehension's scope, which is entered here.
void SandboxTransformer::visit_comprehension_generator(ps::Comprehension& clause, bool first) {
  if (!first) visit_expr(*clause.iter);
  visit_all(clause.ifs);
}

// Checks the for clauses, then visits them with their names bound (once for
// all clauses, so a long chain of clauses stays linear); the caller visits
// the element and leaves the scope. On failure the whole comprehension stays
// unvisited and no scope is entered.
std::optional<SandboxTransformer::Scope> SandboxTransformer::enter_comprehension(
    std::vector<ps::Comprehension>& generators) {
  if (std::any_of(generators.begin(), generators.end(),
                  [](const ps::Comprehension& c) { return c.is_async; })) {
    set_error(std::string(kAsyncComprehension));
    return std::nullopt;
  }
  NameList names;
  for (const ps::Comprehension& clause : generators) {
    if (!collect_comprehension_targets(*clause.target, names)) return std::nullopt;
  }
  visit_expr(*generators.front().iter);
  const Scope scope = child_scope(names, {});
  for (ps::Comprehension& clause : generators) {
    visit_comprehension_generator(clause, &clause == &generators.front());
  }
  return scope;
}

#define DRAVO_SANDBOX_ELEMENT_COMPREHENSION(Kind)                      \
  template <>                                                          \
  void SandboxTransformer::rewrite(Expr&, ps::Kind& n) {               \
    const std::optional<Scope> scope = enter_comprehension(n.generators); \
    if (!scope) return;                                                \
    visit_expr(*n.element);                                            \
    merge_child(*scope);                                               \
  }
DRAVO_SANDBOX_ELEMENT_COMPREHENSION(ListComp)
DRAVO_SANDBOX_ELEMENT_COMPREHENSION(SetComp)
DRAVO_SANDBOX_ELEMENT_COMPREHENSION(GeneratorExp)
#undef DRAVO_SANDBOX_ELEMENT_COMPREHENSION

template <>
void SandboxTransformer::rewrite(Expr&, ps::DictComp& n) {
  const std::optional<Scope> scope = enter_comprehension(n.generators);
  if (!scope) return;
  if (n.key) visit_expr(*n.key);
  visit_expr(*n.value);
  merge_child(*scope);
}

template <>
void SandboxTransformer::rewrite(Expr&, ps::BoolOp& n) {
  visit_all(n.values);
}
template <>
void SandboxTransformer::rewrite(Expr&, ps::BinOp& n) {
  visit_expr(*n.left);
  visit_expr(*n.right);
}
template <>
void SandboxTransformer::rewrite(Expr&, ps::UnaryOp& n) {
  visit_expr(*n.operand);
}
template <>
void SandboxTransformer::rewrite(Expr&, ps::IfExp& n) {
  visit_expr(*n.test);
  visit_expr(*n.body);
  visit_expr(*n.orelse);
}
template <>
void SandboxTransformer::rewrite(Expr&, ps::Compare& n) {
  visit_expr(*n.left);
  visit_all(n.comparators);
}
template <>
void SandboxTransformer::rewrite(Expr&, ps::Dict& n) {
  for (ps::DictItem& item : n.items) {
    visit_if(item.key);
    visit_expr(*item.value);
  }
}
template <>
void SandboxTransformer::rewrite(Expr&, ps::Starred& n) {
  visit_expr(*n.value);
}

// ---- f-strings and t-strings -----------------------------------------------------

Expr SandboxTransformer::conversion_literal(const ps::InterpolatedElement& field) {
  const char conversion = field_conversion(field);
  if (!conversion) return none_node(field.range);
  return make_string_literal(std::string(1, conversion), field.range);
}

// The format part of a replacement field (after ':'): '' without one, its
// text without nested fields, else that text together with the nested
// expressions, as a tuple ('text', a, ...) or, `as_call`, as
// 'text'.format(a, ...) (see format_spec_text).
Expr SandboxTransformer::format_spec(ps::InterpolatedElement& field, bool as_call) {
  if (!field.has_format_spec) return make_string_literal("", field.range);
  std::vector<Expr> nested;
  for (ps::InterpolatedElement& part : field.format_spec) {
    if (part.is_literal) continue;
    visit_expr(*part.expression);
    nested.push_back(std::move(*part.expression));
  }
  Expr literal = make_string_literal(format_spec_text(field), field.range);
  if (nested.empty()) return literal;
  if (as_call) {
    Expr method = finished(field.range, ps::Attribute{boxed(std::move(literal)), "format", {}});
    return make_call_expr(std::move(method), std::move(nested), {}, field.range);
  }
  nested.insert(nested.begin(), std::move(literal));
  return tuple_node(std::move(nested), field.range);
}

Expr SandboxTransformer::interpolation_tuple(ps::InterpolatedElement& field) {
  visit_expr(*field.expression);
  std::vector<Expr> parts;
  parts.push_back(std::move(*field.expression));
  parts.push_back(conversion_literal(field));
  parts.push_back(format_spec(field, /*as_call=*/false));
  return tuple_node(std::move(parts), field.range);
}

Expr SandboxTransformer::interpolation_call(ps::InterpolatedElement& field) {
  visit_expr(*field.expression);
  const TextRange range = field.range;
  std::vector<Expr> operands;
  operands.push_back(std::move(*field.expression));
  operands.push_back(make_string_literal("", range));
  operands.push_back(conversion_literal(field));
  operands.push_back(format_spec(field, /*as_call=*/true));
  return make_sandbox_call("interpolation", std::move(operands), {}, range);
}

// Without a rewrite only the visits matter, in the rewrite's order: each
// replacement field's expression, then the fields nested in its format spec.
void SandboxTransformer::visit_fields(std::vector<ps::StringPart>& parts) {
  for (ps::StringPart& part : parts) {
    for (ps::InterpolatedElement& element : part.elements) {
      if (element.is_literal) continue;
      visit_expr(*element.expression);
      for (ps::InterpolatedElement& nested : element.format_spec) {
        if (!nested.is_literal) visit_expr(*nested.expression);
      }
    }
  }
}

template <>
void SandboxTransformer::rewrite(Expr& e, ps::FString& n) {
  if (!rewrite_) return visit_fields(n.parts);
  std::vector<Expr> operands;
  operands.push_back(make_string_literal(format_template_text(n), e.range));
  for (ps::StringPart& part : n.parts) {
    if (!part.flags.fstring) continue;
    for (ps::InterpolatedElement& element : part.elements) {
      if (!element.is_literal) operands.push_back(interpolation_tuple(element));
    }
  }
  replace_with_call(e, "format", std::move(operands), {});
}

template <>
void SandboxTransformer::rewrite(Expr& e, ps::TString& n) {
  if (!rewrite_) return visit_fields(n.parts);
  std::vector<Expr> operands;
  for (ps::StringPart& part : n.parts) {
    if (!part.flags.tstring) {
      operands.push_back(make_string_literal(part.value, part.range));
      continue;
    }
    for (ps::InterpolatedElement& element : part.elements) {
      if (element.is_literal) {
        operands.push_back(make_string_literal(element.value, element.range));
        continue;
      }
      if (element.debug_text) {
        operands.push_back(make_string_literal(*element.debug_text, element.range));
      }
      operands.push_back(interpolation_call(element));
    }
  }
  replace_with_call(e, "template", std::move(operands), {});
}

// ---- entry -------------------------------------------------------------------

void SandboxTransformer::visit_expr(Expr& expr) {
  std::visit([&](auto& node) { rewrite(expr, node); }, expr.node);
}

}  // namespace dravo::sandbox
