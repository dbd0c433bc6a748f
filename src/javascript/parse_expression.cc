/*
 * Recursive-descent parsing of JavaScript expressions, one method per precedence level:
 * parse_expression calls parse_assign, which calls parse_conditional, then parse_binary_chain,
 * parse_unary, parse_subscript_chain and finally parse_atom, while binary operators are folded by
 * precedence climbing in parse_binary. Object literals, array literals, parenthesised lists and
 * async calls are first parsed as expressions and turned into patterns only when "=" or "=>"
 * follows; their errors are held meanwhile in a CoverErrors as position + 1, where zero means
 * none, and judged by check_cover once the text is known to be an expression. yield_position_ and
 * await_position_ are saved and cleared around a parenthesised list so that await or yield inside
 * it can be reported if it becomes arrow parameters. Lists are gathered on scratch_ between
 * list_begin and list_end, and every error goes through fail, which does not return.
 */
#include "javascript/parser_internal.h"

namespace dravo::javascript::internal {

// ---------------------------------------------------------------------------
// Expressions

// An arrow function is a whole assignment expression; it cannot be the
// operand of an operator or the callee of `new` without parentheses.
Node* Parser::operand(Node* n) {
  // Returning n lets callers wrap a sub-parse directly, as in operand(parse_unary(...)); this is
  // what rejects "a + () => b" and "new x => y".
  if (n->type == NodeType::ArrowFunctionExpression) fail_at("Arrow function must be parenthesised here", n);
  return n;
}

// Positions are stored + 1, so a stored value of 11 reports the range 10 to 11, the '=' or key
// byte at 10. The shorthand error is reported before the __proto__ one.
void Parser::check_cover(const CoverErrors& cover) {
  if (cover.shorthand_assign) {
    fail("Shorthand property assignments are valid only in destructuring patterns", cover.shorthand_assign - 1,
         cover.shorthand_assign);
  }
  if (cover.double_proto) fail("Redefinition of __proto__ property", cover.double_proto - 1, cover.double_proto);
}

// The same cover goes to every element, so pending errors from all of "a, {b = 1}" build up in it.
// The sequence node starts where the first element starts.
Node* Parser::parse_expression(bool no_in, CoverErrors* cover) {
  uint32_t start = tok_.start;
  Node* first = parse_assign(no_in, cover);
  if (!is(TokenType::Comma)) return first;
  Node* n = make(NodeType::SequenceExpression, start);
  size_t base = list_begin();
  scratch_.push_back(first);
  while (eat(TokenType::Comma)) scratch_.push_back(parse_assign(no_in, cover));
  n->list = list_end(base);
  return finish(n);
}

namespace {

// This relies on the assignment tokens forming one unbroken run in TokenType from Assign to
// NullishAssign.
bool is_assign_operator(TokenType t) { return t >= TokenType::Assign && t <= TokenType::NullishAssign; }

// The mapping is by offset: the token k places after TokenType::Assign becomes the operator k
// places after Operator::Assign, as the static_assert below checks.
Operator assign_operator(TokenType t) {
  return static_cast<Operator>(static_cast<int>(Operator::Assign) + (static_cast<int>(t) - static_cast<int>(TokenType::Assign)));
}

}  // namespace

// Assignment is right-associative: the right side recurses into parse_assign, so "a = b = c"
// becomes a = (b = c).
Node* Parser::parse_assign(bool no_in, CoverErrors* cover) {
  DepthGuard guard(*this);
  // Outside a generator, yield is not handled here and is parsed further down like any name.
  if (is_keyword(Keyword::Yield) && fn().is_generator) return parse_yield(no_in);
  // The pending errors of this operand's own literals, apart from those of
  // its siblings in an enclosing literal: an operator inside this operand
  // judges only these, "=" after it turns them into valid patterns, and
  // otherwise they go on pending with the enclosing literal's, to be judged
  // when that turns out to be an expression rather than a pattern.
  CoverErrors own;
  uint32_t start = tok_.start;
  // Only this operand's errors go into own, so the decision made below affects just the literals
  // of this operand.
  Node* left = parse_conditional(no_in, &own);
  // After "=" the left side is converted by to_pattern and own is dropped, because "{a = 1}" and a
  // repeated __proto__ are valid in a pattern. A compound operator such as "+=" needs a simple
  // target, so the pending errors become final there.
  if (is_assign_operator(tok_.type)) {
    TokenType op = tok_.type;
    if (op == TokenType::Assign) {
      left = to_pattern(left, false);
    } else {
      check_cover(own);
      check_simple_target(left, "Invalid left-hand side in assignment");
    }
    Node* n = make(NodeType::AssignmentExpression, start);
    n->op = assign_operator(op);
    next();
    n->a = left;
    // No cover is passed, so the right side's literals are judged inside that recursive call at
    // the check_cover below.
    n->b = parse_assign(no_in);
    return finish(n);
  }
  // With no assignment the left side is an expression unless an enclosing literal may still become
  // a pattern; in that case its errors are handed up, and otherwise they are judged now.
  if (cover) {
    cover->add(own);
  } else {
    check_cover(own);
  }
  return left;
}

Node* Parser::parse_conditional(bool no_in, CoverErrors* cover) {
  uint32_t start = tok_.start;
  Node* test = parse_binary_chain(no_in, cover);
  if (!is(TokenType::Question)) return test;
  // Every call here comes from parse_assign with &own, so cover is never null at this point.
  operand(test);  // "() => {} ? a : b" is no conditional: an arrow function is no test
  check_cover(*cover);
  Node* n = make(NodeType::ConditionalExpression, start);
  next();
  n->b = test;
  // The consequent is always parsed with no_in false, so "in" is allowed between "?" and ":" even
  // in a for head. The alternate inherits no_in.
  n->c = parse_assign(false);
  expect(TokenType::Colon);
  n->d = parse_assign(no_in);
  return finish(n);
}

namespace {

int binary_precedence(TokenType t, bool no_in, Keyword k) {
  switch (t) {
    case TokenType::Nullish: case TokenType::Or: return 1;
    case TokenType::And: return 2;
    case TokenType::BitOr: return 3;
    case TokenType::BitXor: return 4;
    case TokenType::BitAnd: return 5;
    case TokenType::Eq: case TokenType::Ne: case TokenType::StrictEq: case TokenType::StrictNe: return 6;
    case TokenType::Lt: case TokenType::Gt: case TokenType::Le: case TokenType::Ge: return 7;
    case TokenType::Shl: case TokenType::Shr: case TokenType::Ushr: return 8;
    case TokenType::Add: case TokenType::Sub: return 9;
    case TokenType::Mul: case TokenType::Div: case TokenType::Mod: return 10;
    case TokenType::Exp: return 11;
    case TokenType::Name:
      if (k == Keyword::Instanceof) return 7;
      if (k == Keyword::In && !no_in) return 7;
      return -1;
    default:
      return -1;
  }
}

// Operators from Or to Exp come in the same order in both enumerations.
static_assert(static_cast<int>(Operator::Exp) - static_cast<int>(Operator::Or) ==
              static_cast<int>(TokenType::Exp) - static_cast<int>(TokenType::Or));
// The assignment operators must line up the same way, because assign_operator maps them by offset.
static_assert(static_cast<int>(Operator::NullishAssign) - static_cast<int>(Operator::Assign) ==
              static_cast<int>(TokenType::NullishAssign) - static_cast<int>(TokenType::Assign));

// Callers reach this only once binary_precedence is non-negative, so a Name token here is `in` or
// `instanceof`, and every other token maps by its offset from Or.
Operator binary_operator(const Token& t) {
  if (t.type == TokenType::Name) return t.keyword == Keyword::In ? Operator::In : Operator::Instanceof;
  return static_cast<Operator>(static_cast<int>(Operator::Or) + (static_cast<int>(t.type) - static_cast<int>(TokenType::Or)));
}

bool is_logical(Operator op) { return op == Operator::Or || op == Operator::And || op == Operator::Nullish; }

bool is_unparenthesised_logical(const Node* n, bool nullish) {
  if (n->type != NodeType::LogicalExpression) return false;
  return nullish ? n->op == Operator::Nullish : n->op != Operator::Nullish;
}

}  // namespace

// saw_unary records whether the first operand was a unary expression, for the `**` rule in
// parse_binary.
Node* Parser::parse_binary_chain(bool no_in, CoverErrors* cover) {
  uint32_t start = tok_.start;
  bool saw_unary = false;
  Node* left = parse_unary(cover, saw_unary, no_in);
  // An arrow function's body has already taken everything it can, so no operator is applied to it
  // here.
  if (left->type == NodeType::ArrowFunctionExpression) return left;
  if (binary_precedence(tok_.type, no_in, tok_.escaped ? Keyword::None : tok_.keyword) < 0) {
    // A lone private name is valid only as the left operand of `in`, so with no operator after it
    // this is an error.
    if (left->type == NodeType::PrivateIdentifier) fail_at("Unexpected private name", left);
    return left;
  }
  // An operator follows, so the first operand is an expression and its pending cover errors are
  // final.
  check_cover(*cover);
  Node* result = parse_binary(left, start, saw_unary, -1, no_in);
  if (result->type == NodeType::PrivateIdentifier) fail_at("Unexpected private name", result);
  return result;
}

// Precedence climbing. The right operand takes in every following operator that binds tighter than
// op. For "a + b * c", the `*` (10) beats the `+` (9) and joins b. For "a + b + c", the second `+`
// (9) does not, so the loop builds (a + b) + c. For `**` the bound is lowered by one, so "a ** b
// ** c" becomes a ** (b ** c).
Node* Parser::parse_binary(Node* left, uint32_t left_start, bool left_unary, int min_precedence, bool no_in) {
  // A chain of operators of one level ("a + b + c") is built by this loop
  // and is no nesting; only the operands of tighter operators recurse.
  for (;;) {
    int precedence = binary_precedence(tok_.type, no_in, tok_.escaped ? Keyword::None : tok_.keyword);
    if (precedence <= min_precedence) return left;
    Operator op = binary_operator(tok_);
    // This rejects "-a ** b". left_unary is cleared after the first operator, because the left
    // side is then a binary node.
    if (op == Operator::Exp && left_unary) {
      fail("Unary operator used immediately before exponentiation expression. Parenthesis must be used to disambiguate operator precedence",
           left_start, left->end);
    }
    // Only "#x in obj" may have a private name as the left operand.
    if (left->type == NodeType::PrivateIdentifier && op != Operator::In) fail_at("Unexpected private name", left);
    next();
    DepthGuard guard(*this);
    uint32_t right_start = tok_.start;
    bool right_unary = false;
    // The right operand is parsed with no cover, so "a + {b = 1}" fails at once inside
    // parse_object_member.
    Node* right = operand(parse_unary(nullptr, right_unary, no_in));
    right = parse_binary(right, right_start, right_unary, op == Operator::Exp ? precedence - 1 : precedence, no_in);
    if (right->type == NodeType::PrivateIdentifier) fail_at("Unexpected private name", right);
    if ((op == Operator::Nullish && (is_unparenthesised_logical(left, false) || is_unparenthesised_logical(right, false))) ||
        (is_logical(op) && op != Operator::Nullish &&
         (is_unparenthesised_logical(left, true) || is_unparenthesised_logical(right, true)))) {
      fail("Logical expressions and coalesce expressions cannot be mixed. Wrap either by parentheses", left_start, right->end);
    }
    // The node starts at the leftmost operand, so in "a + b + c" the outer node spans the whole
    // chain.
    Node* n = make(is_logical(op) ? NodeType::LogicalExpression : NodeType::BinaryExpression, left_start);
    n->op = op;
    n->a = left;
    n->b = right;
    left = finish(n);
    left_unary = false;
  }
}

// saw_unary is set for typeof, void, delete, !, ~, unary + and -, and await, but not for prefix ++
// or --. An update expression may be the base of `**`, so "++a ** b" is accepted while "-a ** b"
// is not.
Node* Parser::parse_unary(CoverErrors* cover, bool& saw_unary, bool no_in) {
  DepthGuard guard(*this);
  uint32_t start = tok_.start;
  Operator op = Operator::None;
  switch (tok_.type) {
    case TokenType::Not: op = Operator::Not; break;
    case TokenType::BitNot: op = Operator::BitNot; break;
    case TokenType::Add: op = Operator::Add; break;
    case TokenType::Sub: op = Operator::Sub; break;
    case TokenType::Inc: op = Operator::Inc; break;
    case TokenType::Dec: op = Operator::Dec; break;
    case TokenType::Name:
      if (!tok_.escaped) {
        if (tok_.keyword == Keyword::Typeof) op = Operator::Typeof;
        if (tok_.keyword == Keyword::Void) op = Operator::Void;
        if (tok_.keyword == Keyword::Delete) op = Operator::Delete;
        // Outside an async function, await falls through and is parsed as a name.
        if (tok_.keyword == Keyword::Await && fn().is_async) {
          saw_unary = true;
          return parse_await();
        }
      }
      break;
    default:
      break;
  }
  if (op != Operator::None) {
    bool update = op == Operator::Inc || op == Operator::Dec;
    Node* n = make(update ? NodeType::UpdateExpression : NodeType::UnaryExpression, start);
    n->op = op;
    n->prefix = true;
    next();
    bool inner_unary = false;
    n->a = operand(parse_unary(nullptr, inner_unary));
    if (update) {
      check_simple_target(n->a, "Invalid left-hand side in prefix operation");
    } else {
      saw_unary = true;
    }
    // Module code is strict, so "delete x" and "delete (x)" both fail. An optional chain is
    // unwrapped first, so "delete a?.#x" is caught as well.
    if (op == Operator::Delete) {
      const Node* target = skip_parentheses(n->a);
      if (target->type == NodeType::Identifier) fail_at("Deleting local variable in strict mode", n->a);
      if (target->type == NodeType::ChainExpression) target = target->expression();
      if (target->type == NodeType::MemberExpression && target->property()->type == NodeType::PrivateIdentifier) {
        fail_at("Private fields can not be deleted", n->a);
      }
    }
    return finish(n);
  }
  Node* expr = parse_subscript_chain(cover, no_in);
  // A postfix ++ or -- must be on the same line, so "a\n++b" leaves a here and ++ begins the next
  // operand. The node starts at the operand.
  while ((is(TokenType::Inc) || is(TokenType::Dec)) && !tok_.newline_before) {
    check_simple_target(expr, "Invalid left-hand side in postfix operation");
    Node* n = make(NodeType::UpdateExpression, start);
    n->op = is(TokenType::Inc) ? Operator::Inc : Operator::Dec;
    n->a = expr;
    next();
    expr = finish(n);
  }
  return expr;
}

// await_position_ keeps the first await seen (position + 1), so a parenthesised list that turns
// into arrow parameters can report it in convert_arrow_parameters.
Node* Parser::parse_await() {
  Node* n = make(NodeType::AwaitExpression, tok_.start);
  if (fn().in_parameters) fail("Await expression cannot be a default value", tok_.start, tok_.end);
  if (!await_position_) await_position_ = tok_.start + 1;
  next();
  bool unary = false;
  // The operand is a unary expression, so "await a + b" is (await a) + b.
  n->a = operand(parse_unary(nullptr, unary));
  return finish(n);
}

Node* Parser::parse_yield(bool no_in) {
  Node* n = make(NodeType::YieldExpression, tok_.start);
  if (fn().in_parameters) fail("Yield expression cannot be a default value", tok_.start, tok_.end);
  if (!yield_position_) yield_position_ = tok_.start + 1;
  next();
  // ends is worked out after yield is consumed: if the next token cannot start an expression,
  // yield has no argument. '/' and '/=' may start a regular expression, '+' and '-' may be unary,
  // and '*' is handled below, so those are left out.
  bool ends = can_insert_semicolon() || is(TokenType::Semicolon) || is(TokenType::RParen) ||
              is(TokenType::RBracket) || is(TokenType::Comma) || is(TokenType::Colon) ||
              is(TokenType::Question) || is_keyword(Keyword::In) || is_keyword(Keyword::Of) ||
              is(TokenType::Arrow) || (is_assign_operator(tok_.type) && !is(TokenType::DivAssign)) ||
              (binary_precedence(tok_.type, false, Keyword::None) > 0 && !is(TokenType::Div) &&
               !is(TokenType::Add) && !is(TokenType::Sub) && !is(TokenType::Mul)) ;
  // "yield*" delegates only when the '*' is on the same line as yield.
  if (is(TokenType::Mul) && !tok_.newline_before) {
    n->delegate = true;
    next();
    n->a = parse_assign(no_in);
  } else if (!ends) {
    n->a = parse_assign(no_in);
  }
  return finish(n);
}

// Once any subscript follows the atom, the atom is an operand, as in "{a = 1}.x", so its pending
// cover errors are judged.
Node* Parser::parse_subscript_chain(CoverErrors* cover, bool no_in) {
  uint32_t start = tok_.start;
  Node* base = parse_atom(cover, no_in);
  if (base->type == NodeType::ArrowFunctionExpression) return base;
  Node* result = parse_subscripts(base, start, false);
  if (result != base && cover) check_cover(*cover);
  return result;
}

// With no_call set, used for a `new` callee, a '(' ends the loop so that the arguments belong to
// `new`. Once any "?." has been seen, the whole chain is wrapped in one ChainExpression: "a?.b.c"
// becomes Chain(Member(Member(a, b, optional), c)).
Node* Parser::parse_subscripts(Node* base, uint32_t start, bool no_call) {
  bool chained = false;
  for (;;) {
    bool optional = false;
    if (is(TokenType::QuestionDot)) {
      if (no_call) fail("Optional chaining cannot appear in the callee of new expressions", tok_.start, tok_.end);
      optional = true;
      chained = true;
      next();
    }
    // After "?.", a '(', '[' or name follows directly, so "a?.(x)", "a?.[x]" and "a?.b" all go
    // through the same branches as their plain forms.
    if (is(TokenType::LParen) && !no_call) {
      Node* n = make(NodeType::CallExpression, start);
      n->a = base;
      n->optional = optional;
      n->list = parse_arguments(nullptr);
      base = finish(n);
    } else if (is(TokenType::LBracket)) {
      Node* n = make(NodeType::MemberExpression, start);
      next();
      n->a = base;
      n->computed = true;
      n->optional = optional;
      n->b = parse_expression();
      expect(TokenType::RBracket);
      base = finish(n);
    } else if (optional || is(TokenType::Dot)) {
      if (!optional) next();
      if (is(TokenType::Template)) fail("Optional chaining cannot appear in the tag of tagged template expressions", tok_.start, tok_.end);
      Node* n = make(NodeType::MemberExpression, start);
      n->a = base;
      n->optional = optional;
      // "super.#x" is rejected. The new PrivateIdentifier node is passed to use_private.
      if (is(TokenType::PrivateName)) {
        if (base->type == NodeType::Super) fail("Unexpected private field", tok_.start, tok_.end);
        n->b = make(NodeType::PrivateIdentifier, tok_.start);
        n->b->text = tok_.value;
        next();
        finish(n->b);
        use_private(n->b);
      } else if (is(TokenType::Name)) {
        n->b = parse_identifier_name();
      } else {
        unexpected();
      }
      base = finish(n);
    } else if (is(TokenType::Template)) {
      // This rejects "a?.b`c`" and any tag that follows an earlier "?." in the same chain.
      if (chained) fail("Optional chaining cannot appear in the tag of tagged template expressions", tok_.start, tok_.end);
      Node* n = make(NodeType::TaggedTemplateExpression, start);
      n->a = base;
      n->b = parse_template(true);
      base = finish(n);
    } else {
      break;
    }
  }
  if (chained) {
    Node* chain = make(NodeType::ChainExpression, start);
    chain->a = base;
    return finish(chain);
  }
  return base;
}

// A cover is passed only when the list may still turn into async arrow parameters. A trailing
// comma, as in "f(a,)", is accepted because the comma is consumed and then the ')' ends the loop.
NodeList Parser::parse_arguments(CoverErrors* cover) {
  expect(TokenType::LParen);
  size_t base = list_begin();
  while (!eat(TokenType::RParen)) {
    if (is(TokenType::Ellipsis)) {
      Node* spread = make(NodeType::SpreadElement, tok_.start);
      next();
      spread->a = parse_assign(false, cover);
      finish(spread);
      // Valid in a call, but not as the rest parameter that "async (...a,)
      // => {}" would make of it.
      spread->tail = is(TokenType::Comma);
      scratch_.push_back(spread);
    } else {
      scratch_.push_back(parse_assign(false, cover));
    }
    // Each argument must be followed by ')' or ','.
    if (!is(TokenType::RParen)) expect(TokenType::Comma);
  }
  return list_end(base);
}

// Any Name token is accepted, reserved words included, as in "a.class". References go through
// parse_identifier_reference, which checks them first.
Node* Parser::parse_identifier_name() {
  if (!is(TokenType::Name)) unexpected();
  Node* id = make(NodeType::Identifier, tok_.start);
  id->text = tok_.value;
  next();
  return finish(id);
}

Node* Parser::parse_identifier_reference() {
  check_reference_identifier(tok_);
  return parse_identifier_name();
}

// The raw source text goes into text2 after finish, because the end offset is known only then. A
// literal written 1_000 keeps that spelling there. For a regular expression, text2 holds the
// token's extra text instead. Booleans store 1 or 0 in number.
Node* Parser::parse_literal(LiteralKind kind) {
  Node* n = make(NodeType::Literal, tok_.start);
  n->subkind = static_cast<uint8_t>(kind);
  n->text = tok_.value;
  n->number = tok_.number;
  if (kind == LiteralKind::RegExp) n->text2 = tok_.extra;
  if (kind == LiteralKind::Boolean) n->number = tok_.keyword == Keyword::True ? 1 : 0;
  next();
  finish(n);
  if (kind != LiteralKind::RegExp) n->text2 = src_.substr(n->start, n->end - n->start);
  return n;
}

Node* Parser::parse_atom(CoverErrors* cover, bool no_in) {
  uint32_t start = tok_.start;
  switch (tok_.type) {
    case TokenType::Number:
      return parse_literal(LiteralKind::Number);
    case TokenType::String:
      return parse_literal(LiteralKind::String);
    case TokenType::BigInt:
      return parse_literal(LiteralKind::BigInt);
    case TokenType::Div:
    case TokenType::DivAssign:
      // The lexer always scans '/' as an operator first. In operand position it is rescanned here
      // as a regular expression.
      tok_ = lexer_.rescan_regexp(tok_);
      return parse_literal(LiteralKind::RegExp);
    case TokenType::LParen:
      return parse_parenthesised(no_in);
    case TokenType::LBracket:
      return parse_array(cover);
    case TokenType::LBrace:
      return parse_object(cover);
    case TokenType::Template:
      return parse_template(false);
    case TokenType::PrivateName: {
      Node* id = make(NodeType::PrivateIdentifier, start);
      id->text = tok_.value;
      next();
      finish(id);
      // A private name is valid as an atom only in "#x in obj".
      if (!is_keyword(Keyword::In)) fail_at("Unexpected private name", id);
      use_private(id);
      return id;
    }
    case TokenType::Name:
      break;
    default:
      unexpected();
  }
  // An escaped keyword never acts as a keyword; it goes on to parse_identifier_reference below.
  if (!tok_.escaped) {
    switch (tok_.keyword) {
      case Keyword::This: {
        Node* n = make(NodeType::ThisExpression, start);
        next();
        return finish(n);
      }
      case Keyword::Null:
        return parse_literal(LiteralKind::Null);
      case Keyword::True:
      case Keyword::False:
        return parse_literal(LiteralKind::Boolean);
      case Keyword::Function:
        next();
        return parse_function(start, false, false, true);
      case Keyword::Class:
        return parse_class(start, false, true);
      case Keyword::New:
        return parse_new();
      case Keyword::Super:
        return parse_super();
      case Keyword::Import:
        return parse_import_expression();
      case Keyword::Async:
        return parse_async_atom(no_in);
      default:
        break;
    }
  }
  Node* id = parse_identifier_reference();
  // A name followed by "=>" on the same line is a one-parameter arrow function. The parameter is
  // copied into an arena array of length one.
  if (is(TokenType::Arrow) && !tok_.newline_before) {
    Node* param = id;
    check_binding_identifier(param);
    Node** items = arena_.copy_array(&param, 1);
    return parse_arrow(start, NodeList{items, 1}, false, no_in);
  }
  return id;
}

// This handles five forms: "async x => ...", "async function", "async => ..." (a parameter named
// async), "async (a) => ..." and a plain call or identifier. A line break after async makes it a
// plain identifier, so "async\n(x)" is a call built later by parse_subscripts.
Node* Parser::parse_async_atom(bool no_in) {
  uint32_t start = tok_.start;
  Token after = peek();
  if (after.type == TokenType::Name && !after.newline_before &&
      ((!is_reserved_word(after.keyword) && peek(2).type == TokenType::Arrow) ||
       (after.keyword == Keyword::Function && !after.escaped))) {
    if (after.keyword == Keyword::Function) {
      next();
      next();
      return parse_function(start, false, true, true);
    }
    // async x => ...
    next();
    Node* param = parse_identifier_reference();
    // peek(2) checked only the arrow's type, so this catches "async x\n=> y".
    if (!is(TokenType::Arrow) || tok_.newline_before) unexpected();
    check_binding_identifier(param);
    Node** items = arena_.copy_array(&param, 1);
    return parse_arrow(start, NodeList{items, 1}, true, no_in);
  }
  Node* id = parse_identifier_name();
  if (!is(TokenType::LParen) || tok_.newline_before) {
    if (is(TokenType::Arrow) && !tok_.newline_before) {
      Node** items = arena_.copy_array(&id, 1);
      return parse_arrow(start, NodeList{items, 1}, false, no_in);
    }
    return id;
  }
  // async(...): a call, or the parameters of an async arrow function.
  Positions saved = begin_cover_parameters();
  CoverErrors args_cover;
  NodeList args = parse_arguments(&args_cover);
  if (is(TokenType::Arrow) && !tok_.newline_before) {
    convert_arrow_parameters(args, saved);
    return parse_arrow(start, args, true, no_in);
  }
  check_cover(args_cover);
  end_cover_expression(saved);
  Node* call = make(NodeType::CallExpression, start);
  call->a = id;
  call->list = args;
  return finish(call);
}

Parser::Positions Parser::begin_cover_parameters() {
  Positions saved{yield_position_, await_position_};
  yield_position_ = await_position_ = 0;
  return saved;
}

void Parser::end_cover_expression(Positions saved) {
  if (saved.yield) yield_position_ = saved.yield;
  if (saved.await) await_position_ = saved.await;
}

void Parser::convert_arrow_parameters(NodeList params, Positions saved) {
  // An await or yield found inside the list is an error once the list becomes parameters.
  if (await_position_) fail("Await expression cannot be a default value", await_position_ - 1, await_position_);
  if (yield_position_) fail("Yield expression cannot be a default value", yield_position_ - 1, yield_position_);
  for (uint32_t i = 0; i < params.size(); ++i) {
    Node* p = params.items[i];
    if (p->type == NodeType::SpreadElement || p->type == NodeType::RestElement) {
      // A spread becomes a rest element only as the last item with no comma after it, so "(...a,)
      // =>" fails.
      if (i + 1 != params.size() || p->tail) fail_at("Comma is not permitted after the rest element", p);
      p->type = NodeType::RestElement;
      p->a = to_pattern(p->a, true);
      if (p->a->type == NodeType::AssignmentPattern) fail_at("Rest elements cannot have a default value", p->a);
    } else {
      params.items[i] = to_pattern(p, true);
    }
  }
  // Any inner position has already failed above, so restoring here just brings back the outer
  // ones.
  yield_position_ = saved.yield;
  await_position_ = saved.await;
}

// One pass covers both "(a, b)" and "(a, b) => ...". The forms valid only as arrow parameters are
// recorded, not rejected at once: "()", "(a,)" and "(...a)". They fail below unless "=>" follows.
Node* Parser::parse_parenthesised(bool no_in) {
  uint32_t start = tok_.start;
  next();
  Positions saved = begin_cover_parameters();
  CoverErrors inner;
  size_t base = list_begin();
  uint32_t trailing_comma = 0;
  Node* rest = nullptr;
  bool first = true;
  uint32_t inner_start = tok_.start;
  while (!is(TokenType::RParen)) {
    if (!first) {
      expect(TokenType::Comma);
      if (is(TokenType::RParen)) {
        // prev_end_ is the end of the comma just consumed, so the value is never zero and the
        // error below points at that comma.
        trailing_comma = prev_end_;
        break;
      }
    }
    first = false;
    if (is(TokenType::Ellipsis)) {
      rest = make(NodeType::RestElement, tok_.start);
      next();
      // A rest element can only ever be a parameter, so it is parsed straight as a binding target.
      rest->a = parse_binding_target();
      if (is(TokenType::Assign)) fail("Rest elements cannot have a default value", tok_.start, tok_.end);
      scratch_.push_back(finish(rest));
      if (!is(TokenType::RParen)) fail("Comma is not permitted after the rest element", tok_.start, tok_.end);
      break;
    }
    scratch_.push_back(parse_assign(false, &inner));
  }
  uint32_t inner_end = prev_end_;
  expect(TokenType::RParen);
  NodeList items = list_end(base);
  if (is(TokenType::Arrow) && !tok_.newline_before) {
    convert_arrow_parameters(items, saved);
    return parse_arrow(start, items, false, no_in);
  }
  // After expect(RParen), prev_end_ is the end of the ')', so "()" that is not an arrow is
  // reported at the ')'.
  if (items.empty()) fail("Unexpected token", prev_end_ - 1, prev_end_);
  if (rest) fail_at("Unexpected token", rest);
  if (trailing_comma) fail("Unexpected token", trailing_comma - 1, trailing_comma);
  check_cover(inner);
  end_cover_expression(saved);
  Node* expr = items[0];
  if (items.size() > 1) {
    // The sequence spans from the first item to the end of the last, without the parentheses.
    expr = make(NodeType::SequenceExpression, inner_start);
    expr->list = items;
    finish_at(expr, inner_end);
  }
  Node* paren = make(NodeType::ParenthesizedExpression, start);
  paren->a = expr;
  return finish(paren);
}

// A hole is stored as nullptr: "[a,,b]" gives a, null, b, and "[,]" gives a single hole. A
// trailing comma after an element, as in "[a,]", adds nothing.
Node* Parser::parse_array(CoverErrors* cover) {
  Node* n = make(NodeType::ArrayExpression, tok_.start);
  next();
  size_t base = list_begin();
  while (!eat(TokenType::RBracket)) {
    if (is(TokenType::Comma)) {
      next();
      scratch_.push_back(nullptr);
      continue;
    }
    Node* element;
    if (is(TokenType::Ellipsis)) {
      element = make(NodeType::SpreadElement, tok_.start);
      next();
      element->a = parse_assign(false, cover);
      finish(element);
      element->tail = is(TokenType::Comma);  // a comma follows: not valid as a rest element
    } else {
      element = parse_assign(false, cover);
    }
    scratch_.push_back(element);
    if (!is(TokenType::RBracket)) expect(TokenType::Comma);
  }
  n->list = list_end(base);
  return finish(n);
}

Node* Parser::parse_object(CoverErrors* cover) {
  DepthGuard guard(*this);
  Node* n = make(NodeType::ObjectExpression, tok_.start);
  next();
  size_t base = list_begin();
  // seen_proto is shared by every member of one literal, so a second "__proto__: v" key is
  // detected.
  bool seen_proto = false;
  while (!eat(TokenType::RBrace)) {
    scratch_.push_back(parse_object_member(cover, seen_proto));
    if (!is(TokenType::RBrace)) expect(TokenType::Comma);
  }
  n->list = list_end(base);
  return finish(n);
}

Node* Parser::parse_object_member(CoverErrors* cover, bool& seen_proto) {
  uint32_t start = tok_.start;
  if (is(TokenType::Ellipsis)) {
    Node* spread = make(NodeType::SpreadElement, start);
    next();
    spread->a = parse_assign(false, cover);
    finish(spread);
    spread->tail = is(TokenType::Comma);
    return spread;
  }
  Node* p = make(NodeType::Property, start);
  bool is_async = false, is_generator = false;
  int accessor = 0;
  // async is a modifier only when a property name or '*' follows on the same line and that name is
  // not private. Otherwise async is itself the key, as in "{async: 1}" or "{async() {}}".
  if (is_keyword(Keyword::Async)) {
    Token after = peek();
    if ((starts_property_name(after) || after.type == TokenType::Mul) && after.type != TokenType::PrivateName &&
        !after.newline_before) {
      next();
      is_async = true;
    }
  }
  if (eat(TokenType::Mul)) is_generator = true;
  // get and set work the same way, but a line break after them is allowed. accessor is 1 for get
  // and 2 for set.
  if (!is_async && !is_generator && (is_keyword(Keyword::Get) || is_keyword(Keyword::Set))) {
    Token after = peek();
    if (starts_property_name(after) && after.type != TokenType::PrivateName) {
      accessor = is_keyword(Keyword::Get) ? 1 : 2;
      next();
    }
  }
  Token key_token = tok_;
  Node* key = parse_property_name(p, false);
  // Any modifier or a '(' makes a method. method stays false for a getter or setter.
  if (is(TokenType::LParen) || is_async || is_generator || accessor) {
    p->method = accessor == 0;
    p->subkind = static_cast<uint8_t>(accessor == 1 ? PropertyKind::Get : accessor == 2 ? PropertyKind::Set : PropertyKind::Init);
    p->b = parse_method(is_async, is_generator, false, accessor);
    return finish(p);
  }
  if (eat(TokenType::Colon)) {
    if (key_is(p, "__proto__")) {
      // In a cover context a repeated __proto__ is only recorded, because "({__proto__: a,
      // __proto__: b} = o)" is a valid pattern.
      if (seen_proto) {
        if (cover) {
          if (!cover->double_proto) cover->double_proto = key->start + 1;
        } else {
          fail_at("Redefinition of __proto__ property", key);
        }
      }
      seen_proto = true;
    }
    p->b = parse_assign(false, cover);
    return finish(p);
  }
  // Shorthand: "{ a }" or, in a pattern, "{ a = 1 }".
  if (key_token.type != TokenType::Name || p->computed) unexpected();
  check_reference_identifier(key_token);
  p->shorthand = true;
  // The value is a separate copy of the key node, so key and value are distinct nodes.
  Node* value = copy_node(key);
  if (is(TokenType::Assign)) {
    // "{a = 1}" is valid only as a pattern, so it is recorded in the cover or rejected at once
    // when there is none.
    if (cover) {
      if (!cover->shorthand_assign) cover->shorthand_assign = tok_.start + 1;
    } else {
      fail("Shorthand property assignments are valid only in destructuring patterns", tok_.start, tok_.end);
    }
    next();
    Node* pattern = make(NodeType::AssignmentPattern, value->start);
    pattern->a = value;
    pattern->b = parse_assign();
    value = finish(pattern);
  }
  p->b = value;
  return finish(p);
}

// Each Template token is one part, with its delimiters. The quasis collect on scratch_, and the
// expressions go in a separate vector because parse_expression may push its own lists on scratch_.
Node* Parser::parse_template(bool tagged) {
  Node* n = make(NodeType::TemplateLiteral, tok_.start);
  size_t quasis = list_begin();
  std::vector<Node*> expressions;
  for (;;) {
    if (!is(TokenType::Template)) unexpected();
    // An invalid escape is tolerated only in a tagged template, where the part then has no cooked
    // value.
    if (!tok_.cooked_valid && !tagged) {
      fail("Bad escape sequence in untagged template literal", tok_.invalid_escape, tok_.invalid_escape + 1);
    }
    Node* element = make(NodeType::TemplateElement, tok_.start + 1);
    element->text = tok_.value;
    element->text2 = tok_.extra;
    element->has_cooked = tok_.cooked_valid;
    element->tail = tok_.template_tail;
    // The element excludes the delimiters. The token "`a${", from s to s + 4, gives an element
    // from s + 1 to s + 2, which is "a". A tail part loses only its closing '`'.
    finish_at(element, tok_.end - (tok_.template_tail ? 1 : 2));
    scratch_.push_back(element);
    bool tail = tok_.template_tail;
    next();
    if (tail) break;
    expressions.push_back(parse_expression());
    if (!is(TokenType::RBrace)) unexpected();
    // After each expression the current token must be a '}', which is rescanned as the rest of the
    // template.
    tok_ = lexer_.rescan_template(tok_);
  }
  n->list = list_end(quasis);
  n->list2.count = static_cast<uint32_t>(expressions.size());
  n->list2.items = arena_.copy_array(expressions.data(), expressions.size());
  return finish(n);
}

// At `new` or `import`: reads "new.target" or "import.meta" when a dot
// follows, else consumes the keyword and returns null.
Node* Parser::parse_meta_property(Keyword property) {
  // parse_identifier_name consumes `new` or `import` itself. After the dot, only the expected
  // property name is accepted.
  uint32_t start = tok_.start;
  Node* meta = parse_identifier_name();
  if (!eat(TokenType::Dot)) return nullptr;
  Node* n = make(NodeType::MetaProperty, start);
  n->a = meta;
  if (!is_keyword(property)) unexpected();
  n->b = parse_identifier_name();
  return finish(n);
}

Node* Parser::parse_new() {
  uint32_t start = tok_.start;
  if (Node* meta = parse_meta_property(Keyword::Target)) {
    if (!fn().allow_new_target) fail_at("'new.target' can only be used in functions and class static block", meta);
    return meta;
  }
  Node* n = make(NodeType::NewExpression, start);
  DepthGuard guard(*this);
  uint32_t callee_start = tok_.start;
  // "new import.meta" constructs whatever import.meta holds; only the
  // import() call has no constructor.
  if (is_keyword(Keyword::Import) && peek().type != TokenType::Dot) {
    fail("Cannot use new with import()", tok_.start, tok_.end);
  }
  // The callee is parsed through parse_atom, so a nested "new" recurses. parse_subscripts with
  // no_call makes "new a.b(c)" construct a.b with the arguments c.
  Node* callee = operand(parse_atom(nullptr));
  // "new super()" would construct with a super call, which is no member
  // expression: only "new super.x" and "new super[x]" are.
  if (callee->type == NodeType::Super && is(TokenType::LParen)) unexpected();
  n->a = parse_subscripts(callee, callee_start, true);
  // Parentheses are optional: "new X" has an empty list, and a later "()" in "new a()()" is
  // applied as a call by the enclosing parse_subscripts.
  if (is(TokenType::LParen)) n->list = parse_arguments(nullptr);
  return finish(n);
}

Node* Parser::parse_super() {
  Node* n = make(NodeType::Super, tok_.start);
  next();
  finish(n);
  // A bare super must be followed by '(', '.' or '['. Each form is allowed only where the function
  // context permits it.
  if (is(TokenType::LParen)) {
    if (!fn().allow_super_call) fail_at("super() call outside constructor of a subclass", n);
  } else if (is(TokenType::Dot) || is(TokenType::LBracket)) {
    if (!fn().allow_super_property) fail_at("'super' keyword outside a method", n);
  } else {
    unexpected();
  }
  return n;
}

Node* Parser::parse_import_expression() {
  uint32_t start = tok_.start;
  if (Node* meta = parse_meta_property(Keyword::Meta)) return meta;
  if (!is(TokenType::LParen)) unexpected();
  next();
  Node* n = make(NodeType::ImportExpression, start);
  // The specifier goes in b and an optional second argument in c. A trailing comma is accepted
  // after either, so both "import(a,)" and "import(a, b,)" parse.
  n->b = parse_assign();
  if (eat(TokenType::Comma) && !is(TokenType::RParen)) {
    n->c = parse_assign();
    eat(TokenType::Comma);
  }
  expect(TokenType::RParen);
  return finish(n);
}

}  // namespace dravo::javascript::internal
