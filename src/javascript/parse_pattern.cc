/*
 * Parses destructuring patterns straight from tokens, and turns expressions already parsed under
 * the cover grammar into assignment targets or binding patterns. parse_binding_target reads array
 * patterns, object patterns or a single name, and goes through parse_binding_element wherever an
 * element may carry `= default`. Element lists are gathered on scratch_ between list_begin and
 * list_end. to_pattern converts in place by retyping nodes (ObjectExpression to ObjectPattern,
 * SpreadElement to RestElement, AssignmentExpression to AssignmentPattern), with
 * check_simple_target validating targets that are not patterns.
 */
#include "javascript/parser_internal.h"

namespace dravo::javascript::internal {

// ---------------------------------------------------------------------------
// Patterns

Node* Parser::parse_binding_target() {
  DepthGuard guard(*this);
  uint32_t start = tok_.start;
  if (is(TokenType::LBracket)) {
    Node* n = make(NodeType::ArrayPattern, start);
    next();
    size_t base = list_begin();
    while (!eat(TokenType::RBracket)) {
      // An elision leaves a null entry so later elements keep their positions: `[, b]` yields
      // {null, b}, and to_pattern skips these nulls too.
      if (eat(TokenType::Comma)) {
        scratch_.push_back(nullptr);
        continue;
      }
      if (is(TokenType::Ellipsis)) {
        Node* rest = make(NodeType::RestElement, tok_.start);
        next();
        rest->a = parse_binding_target();
        scratch_.push_back(finish(rest));
        // Only `]` may follow a rest element, so `[...a, b]` and `[...a,]` both fail here.
        if (!is(TokenType::RBracket)) fail("Comma is not permitted after the rest element", tok_.start, tok_.end);
        continue;
      }
      scratch_.push_back(parse_binding_element());
      if (!is(TokenType::RBracket)) expect(TokenType::Comma);
    }
    n->list = list_end(base);
    return finish(n);
  }
  if (is(TokenType::LBrace)) {
    Node* n = make(NodeType::ObjectPattern, start);
    next();
    size_t base = list_begin();
    while (!eat(TokenType::RBrace)) {
      if (is(TokenType::Ellipsis)) {
        Node* rest = make(NodeType::RestElement, tok_.start);
        next();
        // Unlike arrays, an object rest takes only a plain name: `{...[a]}` fails here.
        if (!is(TokenType::Name)) unexpected();
        rest->a = parse_identifier_name();
        check_binding_identifier(rest->a);
        scratch_.push_back(finish(rest));
        if (!is(TokenType::RBrace)) fail("Comma is not permitted after the rest element", tok_.start, tok_.end);
        continue;
      }
      Node* p = make(NodeType::Property, tok_.start);
      // The key token is saved before parse_property_name consumes it, so the shorthand branch can
      // tell whether the key was a plain name and check it.
      Token key_token = tok_;
      Node* key = parse_property_name(p, false);
      if (eat(TokenType::Colon)) {
        p->b = parse_binding_element();
      } else {
        // Shorthand `{a}` or `{a = 1}` needs an uncomputed identifier key; `{"a"}` or `{[k]}`
        // without a colon fails.
        if (key_token.type != TokenType::Name || p->computed) unexpected();
        check_reference_identifier(key_token);
        p->shorthand = true;
        // The shorthand value is made from the key with copy_node; with `= expr` it becomes the
        // left side of an AssignmentPattern that starts at the name.
        Node* value = copy_node(key);
        check_binding_identifier(value);
        if (eat(TokenType::Assign)) {
          Node* pattern = make(NodeType::AssignmentPattern, value->start);
          pattern->a = value;
          pattern->b = parse_assign();
          value = finish(pattern);
        }
        p->b = value;
      }
      scratch_.push_back(finish(p));
      if (!is(TokenType::RBrace)) expect(TokenType::Comma);
    }
    n->list = list_end(base);
    return finish(n);
  }
  if (!is(TokenType::Name)) unexpected();
  check_reference_identifier(tok_);
  Node* id = parse_identifier_name();
  check_binding_identifier(id);
  return id;
}

// The AssignmentPattern spans from the target's first token, and its default is a full assignment
// expression from parse_assign.
Node* Parser::parse_binding_element() {
  uint32_t start = tok_.start;
  Node* target = parse_binding_target();
  if (!is(TokenType::Assign)) return target;
  next();
  Node* n = make(NodeType::AssignmentPattern, start);
  n->a = target;
  n->b = parse_assign();
  return finish(n);
}

// Looks through parentheses: member expressions and identifiers other than eval and arguments
// pass, so `(eval) = 1` fails; an optional chain gets its own message, and anything else fails
// with `message` at the outer node.
void Parser::check_simple_target(Node* n, const char* message) {
  const Node* target = skip_parentheses(n);
  if (target->type == NodeType::Identifier) {
    Keyword k = lookup_keyword(target->name());
    if (k == Keyword::Eval || k == Keyword::Arguments) {
      fail_at("Assigning to " + std::string(target->name()) + " in strict mode", target);
    }
    return;
  }
  if (target->type == NodeType::MemberExpression) return;
  if (target->type == NodeType::ChainExpression) fail_at("Optional chaining cannot appear in left-hand side", target);
  fail_at(message, n);
}

// Reinterprets an expression parsed under a cover grammar as an assignment
// target (`binding` false) or a binding pattern of parameters.
Node* Parser::to_pattern(Node* n, bool binding) {
  DepthGuard guard(*this);
  switch (n->type) {
    case NodeType::Identifier:
      if (binding) {
        check_binding_identifier(n);
      } else {
        // For an identifier check_simple_target either returns or reports eval/arguments, so the
        // empty message is never shown.
        check_simple_target(n, "");
      }
      return n;
    case NodeType::MemberExpression:
      if (binding) fail_at("Binding member expression", n);
      if (n->optional) fail_at("Optional chaining cannot appear in left-hand side", n);
      return n;
    case NodeType::ParenthesizedExpression:
      // Parentheses may wrap a simple assignment target, as in `(a) = 1` or `(a.b) = 1`, but never
      // a binding or a pattern, so `({a}) = 1` fails.
      if (binding) fail_at("Invalid destructuring assignment target", n);
      {
        const Node* inner = skip_parentheses(n);
        if (inner->type != NodeType::Identifier && inner->type != NodeType::MemberExpression) {
          fail_at(inner->type == NodeType::ChainExpression ? "Optional chaining cannot appear in left-hand side"
                                                           : "Invalid left-hand side in assignment",
                  n);
        }
        check_simple_target(n, "Invalid left-hand side in assignment");
      }
      return n;
    case NodeType::ObjectExpression:
    case NodeType::ObjectPattern:
      n->type = NodeType::ObjectPattern;
      for (uint32_t i = 0; i < n->list.size(); ++i) {
        Node* prop = n->list.items[i];
        if (prop->type == NodeType::SpreadElement || prop->type == NodeType::RestElement) {
          if (i + 1 != n->list.size() || prop->tail) fail_at("Rest element must be last element", prop);
          prop->type = NodeType::RestElement;
          Node* arg = prop->a;
          // Identifiers are always allowed as a rest argument; member and parenthesized
          // expressions only in assignment. So `({...a.b} = c)` passes while `let {...a.b} = c`
          // fails.
          if (arg->type != NodeType::Identifier && (binding || arg->type != NodeType::MemberExpression)) {
            if (!(arg->type == NodeType::ParenthesizedExpression && !binding)) fail_at("Invalid rest operator's argument", arg);
          }
          prop->a = to_pattern(arg, binding);
          continue;
        }
        // Only plain `key: value` data properties convert; methods and get/set accessors fail,
        // reported at their key.
        if (prop->method || prop->property_kind() != PropertyKind::Init) {
          fail_at("Object pattern can't contain getter or setter", prop->key());
        }
        prop->b = to_pattern(prop->b, binding);
      }
      return n;
    case NodeType::ArrayExpression:
    case NodeType::ArrayPattern:
      n->type = NodeType::ArrayPattern;
      for (uint32_t i = 0; i < n->list.size(); ++i) {
        Node* e = n->list.items[i];
        if (!e) continue;
        if (e->type == NodeType::SpreadElement || e->type == NodeType::RestElement) {
          if (i + 1 != n->list.size() || e->tail) fail_at("Comma is not permitted after the rest element", e);
          e->type = NodeType::RestElement;
          e->a = to_pattern(e->a, binding);
          // This runs after conversion because `[...a = 1]` arrives as a spread of an assignment
          // expression that has only now become an AssignmentPattern.
          if (e->a->type == NodeType::AssignmentPattern) fail_at("Rest elements cannot have a default value", e->a);
          continue;
        }
        n->list.items[i] = to_pattern(e, binding);
      }
      return n;
    case NodeType::AssignmentExpression:
      // `[a += 1] = x` fails. Only the left side is converted; the default value in b stays an
      // expression.
      if (n->op != Operator::Assign) fail_at("Only '=' operator can be used for specifying default value.", n);
      n->type = NodeType::AssignmentPattern;
      n->op = Operator::None;
      n->a = to_pattern(n->a, binding);
      return n;
    case NodeType::AssignmentPattern:
      n->a = to_pattern(n->a, binding);
      return n;
    case NodeType::RestElement:
      n->a = to_pattern(n->a, binding);
      return n;
    case NodeType::ChainExpression:
      fail_at("Optional chaining cannot appear in left-hand side", n);
    default:
      fail_at(binding ? "Invalid destructuring assignment target" : "Invalid left-hand side in assignment", n);
  }
}

}  // namespace dravo::javascript::internal
