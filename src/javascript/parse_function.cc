/*
 * Parses function declarations and expressions, arrow functions, class bodies and their members
 * into nodes. Each function-like body pushes a FunctionState onto functions_ and a Function
 * declaration scope, parses and checks its parameters, parses the body, then pops both and
 * restores the saved yield/await positions. Classes push a ClassState onto classes_ that gathers
 * the private names declared and used in the body. When the class closes, uses it did not declare
 * are handed to the enclosing class, or fail at the outermost class.
 */
#include "javascript/parser_internal.h"

namespace dravo::javascript::internal {

// ---------------------------------------------------------------------------
// Functions

bool Parser::has_simple_parameters(const Node* fn_node) {
  // Any parameter that is not a bare identifier makes the list non-simple; an empty list counts as
  // simple.
  for (const Node* p : fn_node->params()) {
    if (p->type != NodeType::Identifier) return false;
  }
  return true;
}

void Parser::check_parameters(const Node* fn_node) {
  if (fn_node->params().empty()) return;
  // One plain name, as most arrow functions take, clashes with nothing.
  if (fn_node->params().size() == 1 && fn_node->params()[0]->type == NodeType::Identifier) {
    const Node* id = fn_node->params()[0];
    check_binding_identifier(id);
    declare(id, Binding::Var);
    return;
  }
  // Destructured and rest parameters can bind several names, so every bound name is collected and
  // checked for clashes, e.g. `(a, [a])` yields a, a and the second `a` fails.
  ArenaVector<const Node*> names(&arena_);
  names.reserve(fn_node->params().size());
  for (const Node* p : fn_node->params()) collect_bound_names(p, names);
  NameTable<bool> seen(&arena_);
  for (const Node* id : names) {
    check_binding_identifier(id);
    if (seen.contains(id->name())) fail_at("Argument name clash", id);
    seen.insert(id->name(), true);
    declare(id, Binding::Var);
  }
}

NodeList Parser::parse_formal_parameters() {
  expect(TokenType::LParen);
  // Parameters are pushed onto scratch_ after `base`, and list_end(base) turns that span into the
  // returned list.
  size_t base = list_begin();
  while (!eat(TokenType::RParen)) {
    // A rest element must be the last parameter: after it the next token must be `)`, so `(...a,
    // b)` fails.
    if (is(TokenType::Ellipsis)) {
      Node* rest = make(NodeType::RestElement, tok_.start);
      next();
      rest->a = parse_binding_target();
      if (is(TokenType::Assign)) fail("Rest elements cannot have a default value", tok_.start, tok_.end);
      scratch_.push_back(finish(rest));
      if (!is(TokenType::RParen)) fail("Comma is not permitted after the rest element", tok_.start, tok_.end);
      continue;
    }
    scratch_.push_back(parse_binding_element());
    // A comma is required only between parameters, so a trailing comma such as `(a,)` is accepted:
    // the next iteration eats the `)`.
    if (!is(TokenType::RParen)) expect(TokenType::Comma);
  }
  return list_end(base);
}

// `accessor`: 0 none, 1 getter, 2 setter.
void Parser::parse_function_params_and_body(Node* fn_node, bool is_method, bool allow_super_call, int accessor) {
  // The getter/setter rule for `accessor` (0 none, 1 getter, 2 setter) is checked once the
  // parameter list is parsed.
  FunctionState state;
  state.is_async = fn_node->is_async;
  state.is_generator = fn_node->is_generator;
  state.allow_return = true;
  state.allow_new_target = true;
  state.allow_super_property = is_method;
  state.allow_super_call = allow_super_call;
  // in_parameters stays set only while the parameter list is parsed, and is cleared before the
  // body.
  state.in_parameters = true;
  functions_.push_back(std::move(state));
  // Yield/await positions are saved here and restored at the end, so positions recorded inside
  // this function do not reach the enclosing code.
  Positions saved_positions{yield_position_, await_position_};
  push_scope(DeclScope::Function);
  uint32_t params_start = tok_.start;
  fn_node->list = parse_formal_parameters();
  if (accessor == 1 && !fn_node->params().empty()) fail("Getter must not have any formal parameters", params_start, prev_end_);
  // A setter needs exactly one parameter that is not a rest element, so `set x(...v)` fails as
  // well as `set x()`.
  if (accessor == 2 && (fn_node->params().size() != 1 || fn_node->params()[0]->type == NodeType::RestElement)) {
    fail("Setter must have exactly one formal parameter", params_start, prev_end_);
  }
  check_parameters(fn_node);
  fn().in_parameters = false;
  Node* body = make(NodeType::BlockStatement, tok_.start);
  expect(TokenType::LBrace);
  // Whether the parameter list is simple is passed on to the directive and body parser.
  parse_directives_and_body(body, has_simple_parameters(fn_node), StatementContext::Body);
  expect(TokenType::RBrace);
  fn_node->d = finish(body);
  // Unwinds in the reverse order of setup: scope, function state, then positions.
  pop_scope();
  functions_.pop_back();
  yield_position_ = saved_positions.yield;
  await_position_ = saved_positions.await;
}

Node* Parser::parse_function(uint32_t start, bool is_statement, bool is_async, bool name_optional) {
  DepthGuard guard(*this);
  Node* n = make(is_statement ? NodeType::FunctionDeclaration : NodeType::FunctionExpression, start);
  n->is_async = is_async;
  // A `*` right after `function` marks a generator and must come before the name.
  n->is_generator = eat(TokenType::Mul);
  if (is(TokenType::Name)) {
    n->a = parse_identifier_name();
    if (is_reserved_word(lookup_keyword(n->a->name()))) {
      fail_at("Unexpected reserved word '" + std::string(n->a->name()) + "'", n->a);
    }
    check_binding_identifier(n->a);
    // Only declarations bind their name. This happens before parse_function_params_and_body pushes
    // the function scope, so the name lands in the enclosing scope.
    if (is_statement) declare(n->a, Binding::Function);
  } else if (is_statement && !name_optional) {
    unexpected();
  }
  parse_function_params_and_body(n, false, false, 0);
  return finish(n);
}

Node* Parser::parse_arrow(uint32_t start, NodeList params, bool is_async, bool no_in) {
  DepthGuard guard(*this);
  Node* n = make(NodeType::ArrowFunctionExpression, start);
  n->is_async = is_async;
  n->list = params;
  FunctionState state;
  // `outer` is read before functions_ grows. The arrow inherits new.target, super and `arguments`
  // permissions from the enclosing function and never becomes a generator.
  const FunctionState& outer = fn();
  state.is_async = is_async;
  state.is_arrow = true;
  state.allow_return = true;
  state.allow_new_target = outer.allow_new_target;
  state.allow_super_property = outer.allow_super_property;
  state.allow_super_call = outer.allow_super_call;
  state.allow_arguments = outer.allow_arguments;
  functions_.push_back(std::move(state));
  Positions saved_positions{yield_position_, await_position_};
  push_scope(DeclScope::Function);
  // The caller has already parsed the parameters. They are checked after the arrow's own scope is
  // pushed, so their names are declared in it.
  check_parameters(n);
  // The current token is the `=>` between the parameters and the body.
  next();  // '=>'
  if (is(TokenType::LBrace)) {
    Node* body = make(NodeType::BlockStatement, tok_.start);
    next();
    parse_directives_and_body(body, has_simple_parameters(n), StatementContext::Body);
    expect(TokenType::RBrace);
    n->d = finish(body);
  } else {
    // A concise body is a single assignment expression, and no_in is forwarded to it.
    n->is_expression = true;
    n->d = parse_assign(no_in);
  }
  pop_scope();
  functions_.pop_back();
  yield_position_ = saved_positions.yield;
  await_position_ = saved_positions.await;
  return finish(n);
}

// ---------------------------------------------------------------------------
// Classes

void Parser::declare_private(const Node* key, int kind) {
  // The low three bits of kind are 1 for a plain method or field, 2 for a getter and 4 for a
  // setter; bit 8 marks static.
  auto& declared = classes_.back().declared;
  std::string_view name = key->name();
  if (name == "constructor") fail_at("Classes can't have an element named '#constructor'", key);
  auto it = declared.find(name);
  if (it == declared.end()) {
    declared.emplace(name, kind);
    return;
  }
  int old = it->second;
  // Only a getter and setter of the same staticness may share a name, and they merge: `get #x` (2)
  // then `set #x` (4) stores 6. `static get #x` (10) with `set #x` (4) fails, and so does a second
  // `get #x`.
  bool accessor_pair = ((old & 7) == 2 && (kind & 7) == 4) || ((old & 7) == 4 && (kind & 7) == 2);
  if (accessor_pair && (old & 8) == (kind & 8)) {
    it->second = old | kind;
    return;
  }
  fail_at("Identifier '#" + std::string(name) + "' has already been declared", key);
}

void Parser::use_private(const Node* id) {
  // Outside any class a private name fails at once. Otherwise it is only recorded, because its
  // declaration may come later in the body.
  if (classes_.empty()) fail_at("Private field '#" + std::string(id->name()) + "' must be declared in an enclosing class", id);
  classes_.back().used.push_back(id);
}

Node* Parser::parse_class(uint32_t start, bool is_statement, bool name_optional) {
  DepthGuard guard(*this);
  Node* n = make(is_statement ? NodeType::ClassDeclaration : NodeType::ClassExpression, start);
  next();  // 'class'
  // In `class extends B`, the `extends` keyword is not taken as the class name.
  if (is(TokenType::Name) && !is_keyword(Keyword::Extends)) {
    n->a = parse_identifier_name();
    check_binding_identifier(n->a);
    if (is_statement) declare(n->a, Binding::Lexical);
  } else if (is_statement && !name_optional) {
    unexpected();
  }
  if (eat_keyword(Keyword::Extends)) {
    uint32_t super_start = tok_.start;
    // The heritage is an atom plus its subscripts. It is parsed before the new ClassState exists,
    // so its private names belong to the enclosing class.
    n->b = parse_subscripts(operand(parse_atom(nullptr)), super_start, false);
  }
  classes_.push_back(ClassState{});
  Node* body = make(NodeType::ClassBody, tok_.start);
  expect(TokenType::LBrace);
  size_t base = list_begin();
  bool seen_constructor = false;
  while (!eat(TokenType::RBrace)) {
    if (eat(TokenType::Semicolon)) continue;
    if (is(TokenType::Eof)) unexpected();
    // seen_constructor is shared across all members so a second constructor is caught. A super()
    // call is allowed only when there is a heritage.
    scratch_.push_back(parse_class_member(n->b != nullptr, seen_constructor));
  }
  body->list = list_end(base);
  n->d = finish(body);
  // The state is moved out before popping so its declared and used lists survive resolution.
  ClassState done = std::move(classes_.back());
  classes_.pop_back();
  // A use that this class did not declare is passed to the next enclosing class, which resolves it
  // when it closes.
  for (const Node* used : done.used) {
    if (done.declared.count(used->name())) continue;
    if (classes_.empty()) {
      fail_at("Private field '#" + std::string(used->name()) + "' must be declared in an enclosing class", used);
    }
    classes_.back().used.push_back(used);
  }
  return finish(n);
}

// Reads a property or class element name into `owner->a`; returns the key.
Node* Parser::parse_property_name(Node* owner, bool allow_private) {
  if (is(TokenType::LBracket)) {
    // A computed key `[expr]` sets computed and returns the expression itself as the key.
    owner->computed = true;
    next();
    owner->a = parse_assign();
    expect(TokenType::RBracket);
    return owner->a;
  }
  switch (tok_.type) {
    case TokenType::String:
      owner->a = parse_literal(LiteralKind::String);
      break;
    case TokenType::Number:
      owner->a = parse_literal(LiteralKind::Number);
      break;
    case TokenType::BigInt:
      owner->a = parse_literal(LiteralKind::BigInt);
      break;
    case TokenType::Name:
      owner->a = parse_identifier_name();
      break;
    case TokenType::PrivateName:
      // Private names are accepted only where the caller allows them.
      if (!allow_private) unexpected();
      owner->a = make(NodeType::PrivateIdentifier, tok_.start);
      owner->a->text = tok_.value;
      next();
      finish(owner->a);
      break;
    default:
      unexpected();
  }
  return owner->a;
}

Node* Parser::parse_method(bool is_async, bool is_generator, bool allow_super_call, int accessor) {
  Node* f = make(NodeType::FunctionExpression, tok_.start);
  f->is_async = is_async;
  f->is_generator = is_generator;
  // is_method is true, so methods may use super properties.
  parse_function_params_and_body(f, true, allow_super_call, accessor);
  return finish(f);
}

// Field initialisers and static blocks: super properties and new.target are
// allowed, `arguments`, await and return are not.
FunctionState Parser::class_initializer_state() {
  // Fields left unset keep FunctionState's defaults.
  FunctionState state;
  state.allow_super_property = true;
  state.allow_new_target = true;
  state.allow_arguments = false;
  return state;
}

Node* Parser::parse_class_member(bool has_super_class, bool& seen_constructor) {
  uint32_t start = tok_.start;
  Node* m = make(NodeType::MethodDefinition, start);
  bool is_async = false, is_generator = false;
  int accessor = 0;
  // `static` is a modifier only before `{` (a static block), a property name or `*`. Otherwise it
  // is the key itself, as in `static() {}`.
  if (is_keyword(Keyword::Static)) {
    Token after = peek();
    if (after.type == TokenType::LBrace) {
      next();
      next();
      m->type = NodeType::StaticBlock;
      // The static block body runs under the initializer state in its own function scope.
      functions_.push_back(class_initializer_state());
      push_scope(DeclScope::Function);
      size_t base = list_begin();
      while (!eat(TokenType::RBrace)) {
        if (is(TokenType::Eof)) unexpected();
        scratch_.push_back(parse_statement(StatementContext::Body));
      }
      m->list = list_end(base);
      pop_scope();
      functions_.pop_back();
      return finish(m);
    }
    if (starts_property_name(after) || after.type == TokenType::Mul) {
      next();
      m->is_static = true;
    }
  }
  if (is_keyword(Keyword::Async)) {
    Token after = peek();
    // `async` followed by a line break is not a modifier, so it is read as the key.
    if ((starts_property_name(after) || after.type == TokenType::Mul) && !after.newline_before) {
      next();
      is_async = true;
    }
  }
  if (eat(TokenType::Mul)) is_generator = true;
  // `get`/`set` are accessor modifiers only before another property name, so `get() {}` is a
  // method named get.
  if (!is_async && !is_generator && (is_keyword(Keyword::Get) || is_keyword(Keyword::Set))) {
    Token after = peek();
    if (starts_property_name(after)) {
      accessor = is_keyword(Keyword::Get) ? 1 : 2;
      next();
    }
  }
  Node* key = parse_property_name(m, true);
  // A `(` or any modifier makes a method; anything else becomes a field below.
  if (is(TokenType::LParen) || is_async || is_generator || accessor) {
    // Only a non-static member named `constructor` is the class constructor.
    bool is_constructor = !m->is_static && key_is(m, "constructor");
    if (is_constructor) {
      if (accessor) fail_at("Constructor can't have get/set modifier", key);
      if (is_generator) fail_at("Constructor can't be a generator", key);
      if (is_async) fail_at("Constructor can't be an async method", key);
      if (seen_constructor) fail_at("Duplicate constructor in the same class", key);
      seen_constructor = true;
    }
    if (m->is_static && key_is(m, "prototype")) fail_at("Classes may not have a static property named prototype", key);
    m->subkind = static_cast<uint8_t>(is_constructor ? MethodKind::Constructor
                                      : accessor == 1 ? MethodKind::Get
                                      : accessor == 2 ? MethodKind::Set
                                                      : MethodKind::Method);
    if (key->type == NodeType::PrivateIdentifier) {
      // Encodes the kind as declare_private expects, e.g. `static set #x` gives 4 | 8 = 12.
      declare_private(key, (accessor == 1 ? 2 : accessor == 2 ? 4 : 1) | (m->is_static ? 8 : 0));
    }
    // super() is allowed only in the constructor of a class that has a heritage.
    m->b = parse_method(is_async, is_generator, is_constructor && has_super_class, accessor);
    return finish(m);
  }
  m->type = NodeType::PropertyDefinition;
  if (key_is(m, "constructor")) fail_at("Classes can't have a field named 'constructor'", key);
  if (m->is_static && key_is(m, "prototype")) fail_at("Classes may not have a static property named prototype", key);
  if (key->type == NodeType::PrivateIdentifier) declare_private(key, 1 | (m->is_static ? 8 : 0));
  // An initializer is parsed in its own function state and scope, with yield/await positions saved
  // and restored as for functions.
  if (eat(TokenType::Assign)) {
    functions_.push_back(class_initializer_state());
    Positions saved_positions{yield_position_, await_position_};
    push_scope(DeclScope::Function);
    m->b = parse_assign();
    pop_scope();
    functions_.pop_back();
    yield_position_ = saved_positions.yield;
    await_position_ = saved_positions.await;
  }
  semicolon();
  return finish(m);
}

}  // namespace dravo::javascript::internal
