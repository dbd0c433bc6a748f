#include "javascript/parser.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "javascript/lexer.h"
#include "javascript/unicode.h"

namespace dravo::javascript {
namespace {

// Errors that an expression may carry while it could still turn out to be a
// pattern (the cover grammars): "{a = 1}" is only valid as a pattern, a
// second "__proto__: x" only in a pattern. Each field holds a position + 1,
// or 0. (A comma after a spread element, which only an expression allows,
// is marked on the SpreadElement itself.)
struct CoverErrors {
  uint32_t shorthand_assign = 0;
  uint32_t double_proto = 0;
};

// Per-function state of the parse (the module body counts as one).
struct FunctionState {
  bool is_async = false;
  bool is_generator = false;
  bool is_arrow = false;
  bool allow_return = false;
  bool allow_super_property = false;
  bool allow_super_call = false;
  bool allow_new_target = false;
  bool allow_arguments = true;
  bool in_parameters = false;
  int loop_depth = 0;
  int breakable_depth = 0;
  struct Label {
    std::string_view name;
    bool is_loop;
    uint32_t statement_start;
  };
  std::vector<Label> labels;
};

// The names a scope declares, for redeclaration checks.
//
// A var declaration conflicts with lexical declarations of every scope from
// its own up to its function. Rather than noting the var in each of those
// scopes, the function scope remembers when each name was last declared by
// var, and a scope checks its lexical names against that when it closes: a
// var declared since the scope opened lies inside it. This keeps the checks
// linear however deep the blocks nest.
struct DeclScope {
  enum Kind : uint8_t { Module, Function, Block, Catch };
  Kind kind;
  bool simple_catch = false;
  std::string_view catch_name;
  uint32_t opened_at = 0;       // the declaration counter when it opened
  size_t function_index = 0;    // the scope that var declarations go to
  std::unordered_set<std::string_view> vars;  // var scopes only
  std::unordered_map<std::string_view, std::pair<uint32_t, const Node*>> last_var;  // var scopes only
  std::unordered_map<std::string_view, const Node*> lexicals;
  std::unordered_set<std::string_view> functions;
};

// Private names of one class body.
struct ClassState {
  // Kind bits: 1 field or method, 2 getter, 4 setter; 8 static.
  std::unordered_map<std::string_view, int> declared;
  std::vector<const Node*> used;
};

enum class StatementContext { TopLevel, Body, Nested };

class Parser {
 public:
  Parser(std::string_view source, Arena& arena, const ParseOptions& options)
      : src_(source), arena_(arena), lexer_(source, arena), max_depth_(options.max_depth) {}

  Node* parse_program();

 private:
  // ---- Tokens -------------------------------------------------------------
  void next() {
    prev_end_ = tok_.end;
    tok_ = lexer_.next();
  }
  Token peek(int ahead = 1) {
    uint32_t saved = lexer_.position();
    Token t = lexer_.next();
    if (ahead == 2) t = lexer_.next();
    lexer_.reset(saved);
    return t;
  }
  bool is(TokenType type) const { return tok_.type == type; }
  bool is_keyword(Keyword k) const {
    return tok_.type == TokenType::Name && tok_.keyword == k && !tok_.escaped;
  }
  bool eat(TokenType type) {
    if (!is(type)) return false;
    next();
    return true;
  }
  bool eat_keyword(Keyword k) {
    if (!is_keyword(k)) return false;
    next();
    return true;
  }
  void expect(TokenType type) {
    if (!eat(type)) unexpected();
  }
  void expect_keyword(Keyword k) {
    if (!eat_keyword(k)) unexpected();
  }
  bool can_insert_semicolon() const {
    return is(TokenType::Eof) || is(TokenType::RBrace) || tok_.newline_before;
  }
  void semicolon() {
    if (!eat(TokenType::Semicolon) && !can_insert_semicolon()) unexpected();
  }
  [[noreturn]] void fail(std::string message, uint32_t start, uint32_t end) {
    raise_syntax_error(std::move(message), start, end);
  }
  // Nodes still being built have no end yet; they end at the last token.
  [[noreturn]] void fail_at(std::string message, const Node* n) {
    fail(std::move(message), n->start, n->end >= n->start ? n->end : std::max(prev_end_, n->start));
  }
  [[noreturn]] void unexpected() {
    if (is(TokenType::Eof)) fail("Unexpected end of input", tok_.start, tok_.end);
    fail("Unexpected token", tok_.start, tok_.end);
  }

  // ---- Nodes --------------------------------------------------------------
  Node* make(NodeType type, uint32_t start) {
    Node* n = arena_.make<Node>();
    n->type = type;
    n->start = start;
    return n;
  }
  Node* finish(Node* n) {
    n->end = prev_end_;
    return n;
  }
  Node* finish_at(Node* n, uint32_t end) {
    n->end = end;
    return n;
  }
  Node* copy_node(const Node* n) {
    Node* out = arena_.make<Node>();
    *out = *n;
    return out;
  }
  // Lists are collected on one shared stack and copied out when complete;
  // an inner list is always complete before its outer list grows again.
  size_t list_begin() const { return scratch_.size(); }
  NodeList list_end(size_t base) {
    NodeList list;
    list.count = static_cast<uint32_t>(scratch_.size() - base);
    list.items = arena_.copy_array(scratch_.data() + base, list.count);
    scratch_.resize(base);
    return list;
  }

  // Left-deep chains (a.b.c, a + b + c) are built in loops, but every link
  // deepens the tree that consumers walk recursively, so links count as
  // nesting too.
  void deepen_chain(int& links) {
    ++links;
    if (++depth_ > max_depth_) fail("Nesting is too deep", tok_.start, tok_.end);
  }

  struct DepthGuard {
    Parser& p;
    explicit DepthGuard(Parser& parser) : p(parser) {
      if (++p.depth_ > p.max_depth_) {
        p.fail("Nesting is too deep", p.tok_.start, p.tok_.end);
      }
    }
    ~DepthGuard() { --p.depth_; }
  };

  FunctionState& fn() { return functions_.back(); }

  // ---- Scopes and declarations ---------------------------------------------
  void push_scope(DeclScope::Kind kind) {
    size_t parent_function = scopes_.empty() ? 0 : scopes_.back().function_index;
    scopes_.emplace_back();
    DeclScope& s = scopes_.back();
    s.kind = kind;
    s.opened_at = declarations_;
    bool var_scope = kind == DeclScope::Module || kind == DeclScope::Function;
    s.function_index = var_scope ? scopes_.size() - 1 : parent_function;
  }
  void pop_scope();
  static bool functions_are_vars(const DeclScope& s) { return s.kind == DeclScope::Function; }
  enum class Binding { Var, Lexical, Function, SimpleCatch };
  void declare(const Node* id, Binding kind);
  void declare_pattern(const Node* pattern, Binding kind);
  void collect_bound_names(const Node* pattern, std::vector<const Node*>& out);
  void check_binding_identifier(const Node* id);
  void check_reference_identifier(const Token& t);

  // ---- Statements -----------------------------------------------------------
  Node* parse_statement(StatementContext context);
  void parse_directives_and_body(Node* container, bool simple_parameters, StatementContext context);
  Node* parse_block(bool new_scope = true);
  Node* parse_variable_statement(VariableKind kind, uint32_t start);
  Node* parse_variable_declaration(VariableKind kind, uint32_t start, bool in_for);
  Node* parse_if();
  Node* parse_for();
  Node* parse_for_in_of(Node* node, Node* left);
  Node* parse_while();
  Node* parse_do_while();
  Node* parse_loop_body();
  Node* parse_return();
  Node* parse_break_continue(bool is_break);
  Node* parse_throw();
  Node* parse_try();
  Node* parse_switch();
  Node* parse_labeled(Node* label);
  Node* parse_expression_statement();
  Node* parse_import_declaration();
  Node* parse_export_declaration();
  Node* parse_module_export_name();
  void parse_import_attributes(Node* node);
  Node* parse_module_source();
  void add_export(std::string_view name, const Node* at);
  void add_export_bindings(const Node* declaration);

  // ---- Functions and classes -----------------------------------------------
  Node* parse_function(uint32_t start, bool is_statement, bool is_async, bool name_optional);
  void parse_function_params_and_body(Node* fn_node, bool is_method, bool allow_super_call, int accessor);
  NodeList parse_formal_parameters();
  void check_parameters(const Node* fn_node, bool allow_duplicates);
  bool has_simple_parameters(const Node* fn_node);
  Node* parse_arrow(uint32_t start, NodeList params, bool is_async, bool no_in);
  Node* parse_class(uint32_t start, bool is_statement, bool name_optional);
  Node* parse_class_member(bool has_super_class, bool& seen_constructor);
  Node* parse_property_name(Node* owner, bool allow_private);
  Node* parse_method(bool is_async, bool is_generator, bool allow_super_call, int accessor);
  void declare_private(const Node* key, int kind);
  void use_private(const Node* id);

  // ---- Expressions ----------------------------------------------------------
  Node* parse_expression(bool no_in = false, CoverErrors* cover = nullptr);
  Node* parse_assign(bool no_in = false, CoverErrors* cover = nullptr);
  Node* parse_conditional(bool no_in, CoverErrors* cover);
  Node* parse_binary_chain(bool no_in, CoverErrors* cover);
  Node* parse_binary(Node* left, uint32_t left_start, bool left_unary, int min_precedence, bool no_in);
  Node* parse_unary(CoverErrors* cover, bool& saw_unary, bool no_in = false);
  Node* parse_subscript_chain(CoverErrors* cover, bool no_in);
  Node* parse_subscripts(Node* base, uint32_t start, bool no_call);
  Node* parse_atom(CoverErrors* cover, bool no_in = false);
  Node* parse_identifier_reference();
  Node* parse_identifier_name();
  Node* parse_literal(LiteralKind kind);
  Node* parse_parenthesised(CoverErrors* cover, bool no_in);
  struct Positions {
    uint32_t yield;
    uint32_t await;
  };
  Positions begin_cover_parameters();
  void end_cover_expression(Positions saved);
  void convert_arrow_parameters(NodeList params, Positions saved);
  Node* parse_async_atom(CoverErrors* cover, bool no_in);
  Node* parse_array(CoverErrors* cover);
  Node* parse_object(CoverErrors* cover);
  Node* parse_object_member(CoverErrors* cover, bool& seen_proto);
  Node* parse_template(bool tagged);
  Node* parse_meta_property(Keyword property);
  Node* parse_new();
  Node* parse_super();
  Node* parse_import_expression();
  Node* parse_yield(bool no_in);
  Node* parse_await();
  NodeList parse_arguments(CoverErrors* cover);
  void check_cover(const CoverErrors& cover);

  // ---- Patterns -------------------------------------------------------------
  Node* parse_binding_target();
  Node* parse_binding_element();
  Node* to_pattern(Node* n, bool binding);
  void check_simple_target(Node* n, const char* message);

  std::string_view src_;
  Arena& arena_;
  Lexer lexer_;
  Token tok_;
  uint32_t prev_end_ = 0;
  int depth_ = 0;
  int max_depth_;
  std::vector<Node*> scratch_;
  std::vector<FunctionState> functions_;
  std::vector<DeclScope> scopes_;
  uint32_t declarations_ = 0;
  std::vector<ClassState> classes_;
  // Positions + 1 of the first yield and await expressions of the current
  // cover list, for the rule that arrow parameters contain neither.
  uint32_t yield_position_ = 0;
  uint32_t await_position_ = 0;
  std::unordered_set<std::string> exported_;
  std::vector<const Node*> local_exports_;
};

// ---------------------------------------------------------------------------
// Scopes and declarations

void Parser::check_binding_identifier(const Node* id) {
  Keyword k = lookup_keyword(id->name());
  if (is_reserved_word(k)) fail_at("Unexpected reserved word '" + std::string(id->name()) + "'", id);
  if (k == Keyword::Eval || k == Keyword::Arguments) {
    fail_at("Binding " + std::string(id->name()) + " in strict mode", id);
  }
}

void Parser::check_reference_identifier(const Token& t) {
  if (is_reserved_word(t.keyword)) {
    if (t.keyword == Keyword::Await) fail("Cannot use keyword 'await' outside an async function", t.start, t.end);
    fail(t.escaped ? "Escape sequence in keyword " + std::string(t.value)
                   : "Unexpected reserved word '" + std::string(t.value) + "'",
         t.start, t.end);
  }
  if (t.keyword == Keyword::Arguments && !fn().allow_arguments) {
    fail("'arguments' is not allowed in class field initializer or static initialization block", t.start, t.end);
  }
}

void Parser::declare(const Node* id, Binding kind) {
  std::string_view name = id->name();
  bool clash = false;
  DeclScope& scope = scopes_.back();
  ++declarations_;
  switch (kind) {
    case Binding::Lexical:
      clash = scope.lexicals.count(name) || scope.functions.count(name) || scope.vars.count(name);
      scope.lexicals.emplace(name, id);
      break;
    case Binding::SimpleCatch:
      scope.lexicals.emplace(name, id);
      scope.simple_catch = true;
      scope.catch_name = name;
      break;
    case Binding::Function:
      if (functions_are_vars(scope)) {
        clash = scope.lexicals.count(name) > 0;
        scope.vars.insert(name);
      } else {
        clash = scope.lexicals.count(name) || scope.functions.count(name) || scope.vars.count(name);
        scope.functions.insert(name);
      }
      break;
    case Binding::Var: {
      DeclScope& target = scopes_[scope.function_index];
      clash = target.lexicals.count(name) || (!functions_are_vars(target) && target.functions.count(name));
      target.vars.insert(name);
      target.last_var[name] = {declarations_, id};
      break;
    }
  }
  if (clash) fail_at("Identifier '" + std::string(name) + "' has already been declared", id);
}

void Parser::pop_scope() {
  DeclScope& scope = scopes_.back();
  const DeclScope& target = scopes_[scope.function_index];
  auto check = [&](std::string_view name) {
    if (scope.simple_catch && name == scope.catch_name) return;
    auto it = target.last_var.find(name);
    if (it != target.last_var.end() && it->second.first > scope.opened_at) {
      fail_at("Identifier '" + std::string(name) + "' has already been declared", it->second.second);
    }
  };
  if (!target.last_var.empty()) {
    for (const auto& [name, node] : scope.lexicals) check(name);
    if (!functions_are_vars(scope)) {
      for (std::string_view name : scope.functions) check(name);
    }
  }
  scopes_.pop_back();
}

void Parser::collect_bound_names(const Node* p, std::vector<const Node*>& out) {
  if (!p) return;
  switch (p->type) {
    case NodeType::Identifier:
      out.push_back(p);
      break;
    case NodeType::ObjectPattern:
      for (const Node* prop : p->properties()) {
        collect_bound_names(prop->type == NodeType::Property ? prop->value() : prop, out);
      }
      break;
    case NodeType::ArrayPattern:
      for (const Node* e : p->elements()) collect_bound_names(e, out);
      break;
    case NodeType::RestElement:
      collect_bound_names(p->argument(), out);
      break;
    case NodeType::AssignmentPattern:
      collect_bound_names(p->left(), out);
      break;
    default:
      break;
  }
}

void Parser::declare_pattern(const Node* pattern, Binding kind) {
  std::vector<const Node*> names;
  collect_bound_names(pattern, names);
  for (const Node* id : names) declare(id, kind);
}

// ---------------------------------------------------------------------------
// Program and statements

Node* Parser::parse_program() {
  FunctionState top;
  top.is_async = true;  // top-level await
  functions_.push_back(top);
  push_scope(DeclScope::Module);
  tok_ = lexer_.next();
  Node* program = make(NodeType::Program, 0);
  parse_directives_and_body(program, true, StatementContext::TopLevel);
  if (!is(TokenType::Eof)) unexpected();
  for (const Node* local : local_exports_) {
    const DeclScope& s = scopes_.front();
    std::string_view name = local->name();
    if (!s.vars.count(name) && !s.lexicals.count(name) && !s.functions.count(name)) {
      fail_at("Export '" + std::string(name) + "' is not defined", local);
    }
  }
  program->end = static_cast<uint32_t>(src_.size());
  return program;
}

void Parser::parse_directives_and_body(Node* container, bool simple_parameters, StatementContext context) {
  size_t base = list_begin();
  bool in_prologue = true;
  TokenType end = context == StatementContext::TopLevel ? TokenType::Eof : TokenType::RBrace;
  while (!is(end)) {
    bool string_start = is(TokenType::String);
    Token first = tok_;
    Node* stmt = parse_statement(context);
    if (in_prologue) {
      if (string_start && stmt->type == NodeType::ExpressionStatement &&
          stmt->expression()->type == NodeType::Literal && stmt->expression()->start == first.start &&
          stmt->expression()->end == first.end) {
        stmt->is_directive = true;
        std::string_view raw = src_.substr(first.start + 1, first.end - first.start - 2);
        if (raw == "use strict" && !simple_parameters) {
          fail_at("Illegal 'use strict' directive in function with non-simple parameter list", stmt);
        }
      } else {
        in_prologue = false;
      }
    }
    scratch_.push_back(stmt);
  }
  container->list = list_end(base);
}

Node* Parser::parse_statement(StatementContext context) {
  DepthGuard guard(*this);
  uint32_t start = tok_.start;
  bool nested = context == StatementContext::Nested;
  switch (tok_.type) {
    case TokenType::LBrace:
      return parse_block();
    case TokenType::Semicolon: {
      Node* n = make(NodeType::EmptyStatement, start);
      next();
      return finish(n);
    }
    case TokenType::Name:
      break;
    default:
      return parse_expression_statement();
  }
  if (!is_reserved_word(tok_.keyword) && peek().type == TokenType::Colon) {
    Node* label = parse_identifier_name();
    next();  // ':'
    return parse_labeled(label);
  }
  if (tok_.escaped) {
    if (is_reserved_word(tok_.keyword)) check_reference_identifier(tok_);
    return parse_expression_statement();
  }
  switch (tok_.keyword) {
    case Keyword::Var:
      next();
      return parse_variable_statement(VariableKind::Var, start);
    case Keyword::Let:
    case Keyword::Const:
      if (nested) fail("Lexical declaration cannot appear in a single-statement context", tok_.start, tok_.end);
      {
        VariableKind kind = tok_.keyword == Keyword::Let ? VariableKind::Let : VariableKind::Const;
        next();
        return parse_variable_statement(kind, start);
      }
    case Keyword::Function:
      if (nested) fail("Function declarations are not allowed in this position", tok_.start, tok_.end);
      next();
      return parse_function(start, true, false, false);
    case Keyword::Class:
      if (nested) fail("Class declarations are not allowed in this position", tok_.start, tok_.end);
      return parse_class(start, true, false);
    case Keyword::Async: {
      Token after = peek();
      if (after.type == TokenType::Name && after.keyword == Keyword::Function && !after.escaped &&
          !after.newline_before) {
        if (nested) fail("Function declarations are not allowed in this position", tok_.start, tok_.end);
        next();
        next();
        return parse_function(start, true, true, false);
      }
      break;
    }
    case Keyword::If:
      return parse_if();
    case Keyword::For:
      return parse_for();
    case Keyword::While:
      return parse_while();
    case Keyword::Do:
      return parse_do_while();
    case Keyword::Return:
      return parse_return();
    case Keyword::Break:
      return parse_break_continue(true);
    case Keyword::Continue:
      return parse_break_continue(false);
    case Keyword::Throw:
      return parse_throw();
    case Keyword::Try:
      return parse_try();
    case Keyword::Switch:
      return parse_switch();
    case Keyword::Debugger: {
      Node* n = make(NodeType::DebuggerStatement, start);
      next();
      semicolon();
      return finish(n);
    }
    case Keyword::With:
      fail("'with' in strict mode", tok_.start, tok_.end);
    case Keyword::Import: {
      Token after = peek();
      if (after.type == TokenType::LParen || after.type == TokenType::Dot) break;
      if (context != StatementContext::TopLevel) {
        fail("'import' and 'export' may only appear at the top level", tok_.start, tok_.end);
      }
      return parse_import_declaration();
    }
    case Keyword::Export:
      if (context != StatementContext::TopLevel) {
        fail("'import' and 'export' may only appear at the top level", tok_.start, tok_.end);
      }
      return parse_export_declaration();
    default:
      break;
  }
  return parse_expression_statement();
}

Node* Parser::parse_expression_statement() {
  Node* n = make(NodeType::ExpressionStatement, tok_.start);
  n->a = parse_expression();
  semicolon();
  return finish(n);
}

Node* Parser::parse_labeled(Node* label) {
  Node* n = make(NodeType::LabeledStatement, label->start);
  n->a = label;
  for (const auto& l : fn().labels) {
    if (l.name == label->name()) fail_at("Label '" + std::string(label->name()) + "' is already declared", label);
  }
  bool is_loop = is_keyword(Keyword::For) || is_keyword(Keyword::While) || is_keyword(Keyword::Do);
  // Labels that label this labelled statement now label its body too.
  for (auto it = fn().labels.rbegin(); it != fn().labels.rend() && it->statement_start == label->start; ++it) {
    it->statement_start = tok_.start;
    it->is_loop = is_loop;
  }
  fn().labels.push_back({label->name(), is_loop, tok_.start});
  if (is_keyword(Keyword::Function)) fail("Function declarations are not allowed in this position", tok_.start, tok_.end);
  n->d = parse_statement(StatementContext::Nested);
  fn().labels.pop_back();
  return finish(n);
}

Node* Parser::parse_block(bool new_scope) {
  Node* n = make(NodeType::BlockStatement, tok_.start);
  expect(TokenType::LBrace);
  if (new_scope) push_scope(DeclScope::Block);
  size_t base = list_begin();
  while (!eat(TokenType::RBrace)) {
    if (is(TokenType::Eof)) unexpected();
    scratch_.push_back(parse_statement(StatementContext::Body));
  }
  n->list = list_end(base);
  if (new_scope) pop_scope();
  return finish(n);
}

Node* Parser::parse_variable_statement(VariableKind kind, uint32_t start) {
  Node* n = parse_variable_declaration(kind, start, false);
  semicolon();
  return finish(n);
}

Node* Parser::parse_variable_declaration(VariableKind kind, uint32_t start, bool in_for) {
  Node* n = make(NodeType::VariableDeclaration, start);
  n->subkind = static_cast<uint8_t>(kind);
  size_t base = list_begin();
  do {
    Node* d = make(NodeType::VariableDeclarator, tok_.start);
    d->a = parse_binding_target();
    if (eat(TokenType::Assign)) {
      d->c = parse_assign(in_for);
    } else if (!(in_for && (is_keyword(Keyword::In) || is_keyword(Keyword::Of)))) {
      if (kind == VariableKind::Const) fail("Missing initializer in const declaration", d->a->start, d->a->end);
      if (d->a->type != NodeType::Identifier) fail("Missing initializer in destructuring declaration", d->a->start, d->a->end);
    }
    declare_pattern(d->a, kind == VariableKind::Var ? Binding::Var : Binding::Lexical);
    scratch_.push_back(finish(d));
  } while (eat(TokenType::Comma));
  n->list = list_end(base);
  return finish(n);
}

Node* Parser::parse_if() {
  Node* n = make(NodeType::IfStatement, tok_.start);
  next();
  expect(TokenType::LParen);
  n->b = parse_expression();
  expect(TokenType::RParen);
  n->c = parse_statement(StatementContext::Nested);
  if (eat_keyword(Keyword::Else)) n->d = parse_statement(StatementContext::Nested);
  return finish(n);
}

Node* Parser::parse_loop_body() {
  ++fn().loop_depth;
  ++fn().breakable_depth;
  Node* body = parse_statement(StatementContext::Nested);
  --fn().loop_depth;
  --fn().breakable_depth;
  return body;
}

Node* Parser::parse_while() {
  Node* n = make(NodeType::WhileStatement, tok_.start);
  next();
  expect(TokenType::LParen);
  n->b = parse_expression();
  expect(TokenType::RParen);
  n->d = parse_loop_body();
  return finish(n);
}

Node* Parser::parse_do_while() {
  Node* n = make(NodeType::DoWhileStatement, tok_.start);
  next();
  n->d = parse_loop_body();
  expect_keyword(Keyword::While);
  expect(TokenType::LParen);
  n->b = parse_expression();
  expect(TokenType::RParen);
  eat(TokenType::Semicolon);
  return finish(n);
}

Node* Parser::parse_for() {
  uint32_t start = tok_.start;
  next();
  bool is_await = false;
  if (is_keyword(Keyword::Await)) {
    if (!fn().is_async || fn().in_parameters) fail("Cannot use 'for await' outside an async function", tok_.start, tok_.end);
    is_await = true;
    next();
  }
  expect(TokenType::LParen);
  push_scope(DeclScope::Block);
  Node* n = make(NodeType::ForStatement, start);
  n->is_await = is_await;
  Node* result = nullptr;
  if (is(TokenType::Semicolon)) {
    if (is_await) unexpected();
  } else if (is_keyword(Keyword::Var) || is_keyword(Keyword::Let) || is_keyword(Keyword::Const)) {
    VariableKind kind = is_keyword(Keyword::Var) ? VariableKind::Var
                        : is_keyword(Keyword::Let) ? VariableKind::Let
                                                   : VariableKind::Const;
    uint32_t decl_start = tok_.start;
    next();
    Node* decl = parse_variable_declaration(kind, decl_start, true);
    if (is_keyword(Keyword::Of) || is_keyword(Keyword::In)) {
      if (decl->declarations().size() != 1) {
        fail("Only one variable may be declared in a for-in or for-of loop", decl->start, decl->end);
      }
      if (decl->declarations()[0]->init()) {
        fail("for-in or for-of loop variable declaration may not have an initializer", decl->start, decl->end);
      }
      result = parse_for_in_of(n, decl);
    } else {
      if (is_await) unexpected();
      n->c = decl;
    }
  } else {
    bool starts_with_async = is_keyword(Keyword::Async);
    CoverErrors cover;
    uint32_t init_start = tok_.start;
    Node* init = parse_expression(true, &cover);
    if (is_keyword(Keyword::Of) || is_keyword(Keyword::In)) {
      if (is_keyword(Keyword::Of) && starts_with_async && !is_await && init->type == NodeType::Identifier &&
          init->start == init_start) {
        fail("The left-hand side of a for-of loop may not be 'async'", init->start, init->end);
      }
      init = to_pattern(init, false);
      result = parse_for_in_of(n, init);
    } else {
      check_cover(cover);
      if (is_await) unexpected();
      n->c = init;
    }
  }
  if (!result) {
    expect(TokenType::Semicolon);
    if (!is(TokenType::Semicolon)) n->b = parse_expression();
    expect(TokenType::Semicolon);
    if (!is(TokenType::RParen)) n->a = parse_expression();
    expect(TokenType::RParen);
    n->d = parse_loop_body();
    result = finish(n);
  }
  pop_scope();
  return result;
}

Node* Parser::parse_for_in_of(Node* n, Node* left) {
  bool is_of = is_keyword(Keyword::Of);
  if (n->is_await && !is_of) unexpected();
  n->type = is_of ? NodeType::ForOfStatement : NodeType::ForInStatement;
  next();
  n->a = left;
  n->b = is_of ? parse_assign() : parse_expression();
  expect(TokenType::RParen);
  n->d = parse_loop_body();
  return finish(n);
}

Node* Parser::parse_return() {
  Node* n = make(NodeType::ReturnStatement, tok_.start);
  if (!fn().allow_return) fail("'return' outside of function", tok_.start, tok_.end);
  next();
  if (!eat(TokenType::Semicolon) && !can_insert_semicolon()) {
    n->a = parse_expression();
    semicolon();
  }
  return finish(n);
}

Node* Parser::parse_break_continue(bool is_break) {
  Node* n = make(is_break ? NodeType::BreakStatement : NodeType::ContinueStatement, tok_.start);
  Token keyword = tok_;
  next();
  if (is(TokenType::Name) && !tok_.newline_before) {
    n->a = parse_identifier_name();
    const FunctionState::Label* found = nullptr;
    for (const auto& l : fn().labels) {
      if (l.name == n->a->name()) found = &l;
    }
    if (!found) fail_at("Undefined label '" + std::string(n->a->name()) + "'", n->a);
    if (!is_break && !found->is_loop) fail_at("Unsyntactic continue", n);
  } else if (is_break ? fn().breakable_depth == 0 : fn().loop_depth == 0) {
    fail(is_break ? "Unsyntactic break" : "Unsyntactic continue", keyword.start, keyword.end);
  }
  semicolon();
  return finish(n);
}

Node* Parser::parse_throw() {
  Node* n = make(NodeType::ThrowStatement, tok_.start);
  next();
  if (tok_.newline_before) fail("Illegal newline after throw", prev_end_, tok_.start);
  n->a = parse_expression();
  semicolon();
  return finish(n);
}

Node* Parser::parse_try() {
  Node* n = make(NodeType::TryStatement, tok_.start);
  next();
  n->a = parse_block();
  if (is_keyword(Keyword::Catch)) {
    Node* clause = make(NodeType::CatchClause, tok_.start);
    next();
    push_scope(DeclScope::Catch);
    if (eat(TokenType::LParen)) {
      clause->a = parse_binding_target();
      if (clause->a->type == NodeType::Identifier) {
        declare(clause->a, Binding::SimpleCatch);
      } else {
        declare_pattern(clause->a, Binding::Lexical);
      }
      expect(TokenType::RParen);
    }
    clause->d = parse_block(false);
    pop_scope();
    n->b = finish(clause);
  }
  if (eat_keyword(Keyword::Finally)) n->c = parse_block();
  if (!n->b && !n->c) fail("Missing catch or finally clause", n->start, prev_end_);
  return finish(n);
}

Node* Parser::parse_switch() {
  Node* n = make(NodeType::SwitchStatement, tok_.start);
  next();
  expect(TokenType::LParen);
  n->a = parse_expression();
  expect(TokenType::RParen);
  expect(TokenType::LBrace);
  push_scope(DeclScope::Block);
  ++fn().breakable_depth;
  size_t base = list_begin();
  bool seen_default = false;
  while (!eat(TokenType::RBrace)) {
    Node* c = make(NodeType::SwitchCase, tok_.start);
    if (eat_keyword(Keyword::Case)) {
      c->b = parse_expression();
    } else if (is_keyword(Keyword::Default)) {
      if (seen_default) fail("Multiple default clauses", tok_.start, tok_.end);
      seen_default = true;
      next();
    } else {
      unexpected();
    }
    expect(TokenType::Colon);
    size_t body = list_begin();
    while (!is(TokenType::RBrace) && !is_keyword(Keyword::Case) && !is_keyword(Keyword::Default)) {
      if (is(TokenType::Eof)) unexpected();
      scratch_.push_back(parse_statement(StatementContext::Body));
    }
    c->list = list_end(body);
    scratch_.push_back(finish(c));
  }
  n->list = list_end(base);
  --fn().breakable_depth;
  pop_scope();
  return finish(n);
}

// ---------------------------------------------------------------------------
// Modules

Node* Parser::parse_module_source() {
  if (!is(TokenType::String)) unexpected();
  return parse_literal(LiteralKind::String);
}

Node* Parser::parse_module_export_name() {
  if (is(TokenType::String)) {
    if (!is_well_formed_utf8(tok_.value)) fail("An export name cannot include a lone surrogate", tok_.start, tok_.end);
    return parse_literal(LiteralKind::String);
  }
  return parse_identifier_name();
}

void Parser::parse_import_attributes(Node* node) {
  if (!is_keyword(Keyword::With)) return;
  next();
  expect(TokenType::LBrace);
  size_t base = list_begin();
  std::unordered_set<std::string_view> keys;
  while (!eat(TokenType::RBrace)) {
    Node* attr = make(NodeType::ImportAttribute, tok_.start);
    attr->a = is(TokenType::String) ? parse_literal(LiteralKind::String) : parse_identifier_name();
    if (!keys.insert(attr->a->text).second) fail_at("Duplicate attribute key '" + std::string(attr->a->text) + "'", attr->a);
    expect(TokenType::Colon);
    if (!is(TokenType::String)) unexpected();
    attr->b = parse_literal(LiteralKind::String);
    scratch_.push_back(finish(attr));
    if (!is(TokenType::RBrace)) expect(TokenType::Comma);
  }
  node->list2 = list_end(base);
}

Node* Parser::parse_import_declaration() {
  Node* n = make(NodeType::ImportDeclaration, tok_.start);
  next();
  size_t base = list_begin();
  auto binding = [&](Node* spec) {
    Node* local = parse_identifier_name();
    check_binding_identifier(local);
    declare(local, Binding::Lexical);
    spec->a = local;
  };
  if (!is(TokenType::String)) {
    bool need_comma = false;
    if (is(TokenType::Name)) {
      Node* spec = make(NodeType::ImportDefaultSpecifier, tok_.start);
      binding(spec);
      scratch_.push_back(finish(spec));
      need_comma = true;
    }
    if (!need_comma || eat(TokenType::Comma)) {
      if (is(TokenType::Mul)) {
        Node* spec = make(NodeType::ImportNamespaceSpecifier, tok_.start);
        next();
        expect_keyword(Keyword::As);
        binding(spec);
        scratch_.push_back(finish(spec));
      } else if (eat(TokenType::LBrace)) {
        while (!eat(TokenType::RBrace)) {
          Node* spec = make(NodeType::ImportSpecifier, tok_.start);
          bool is_string = is(TokenType::String);
          Token name_token = tok_;
          spec->b = parse_module_export_name();
          if (eat_keyword(Keyword::As)) {
            binding(spec);
          } else {
            if (is_string) unexpected();
            check_reference_identifier(name_token);
            spec->a = copy_node(spec->b);
            check_binding_identifier(spec->a);
            declare(spec->a, Binding::Lexical);
          }
          scratch_.push_back(finish(spec));
          if (!is(TokenType::RBrace)) expect(TokenType::Comma);
        }
      } else {
        unexpected();
      }
    }
    expect_keyword(Keyword::From);
  }
  n->list = list_end(base);
  n->b = parse_module_source();
  parse_import_attributes(n);
  semicolon();
  return finish(n);
}

void Parser::add_export(std::string_view name, const Node* at) {
  if (!exported_.insert(std::string(name)).second) fail_at("Duplicate export '" + std::string(name) + "'", at);
}

void Parser::add_export_bindings(const Node* declaration) {
  if (declaration->type == NodeType::VariableDeclaration) {
    std::vector<const Node*> names;
    for (const Node* d : declaration->declarations()) collect_bound_names(d->id(), names);
    for (const Node* id : names) add_export(id->name(), id);
  } else if (declaration->id()) {
    add_export(declaration->id()->name(), declaration->id());
  }
}

Node* Parser::parse_export_declaration() {
  uint32_t start = tok_.start;
  next();
  if (is(TokenType::Mul)) {
    Node* n = make(NodeType::ExportAllDeclaration, start);
    next();
    if (eat_keyword(Keyword::As)) {
      n->c = parse_module_export_name();
      add_export(n->c->text, n->c);
    }
    expect_keyword(Keyword::From);
    n->b = parse_module_source();
    parse_import_attributes(n);
    semicolon();
    return finish(n);
  }
  if (is_keyword(Keyword::Default)) {
    Node* n = make(NodeType::ExportDefaultDeclaration, start);
    add_export("default", n);
    next();
    uint32_t decl_start = tok_.start;
    if (is_keyword(Keyword::Function)) {
      next();
      n->a = parse_function(decl_start, true, false, true);
    } else if (is_keyword(Keyword::Class)) {
      n->a = parse_class(decl_start, true, true);
    } else if (is_keyword(Keyword::Async) && [&] {
                 Token after = peek();
                 return after.type == TokenType::Name && after.keyword == Keyword::Function && !after.escaped &&
                        !after.newline_before;
               }()) {
      next();
      next();
      n->a = parse_function(decl_start, true, true, true);
    } else {
      n->a = parse_assign();
      semicolon();
    }
    return finish(n);
  }
  Node* n = make(NodeType::ExportNamedDeclaration, start);
  if (is(TokenType::LBrace)) {
    next();
    size_t base = list_begin();
    std::vector<std::pair<Token, Node*>> locals;
    while (!eat(TokenType::RBrace)) {
      Node* spec = make(NodeType::ExportSpecifier, tok_.start);
      Token local_token = tok_;
      spec->a = parse_module_export_name();
      spec->c = eat_keyword(Keyword::As) ? parse_module_export_name() : copy_node(spec->a);
      add_export(spec->c->text, spec->c);
      locals.push_back({local_token, spec->a});
      scratch_.push_back(finish(spec));
      if (!is(TokenType::RBrace)) expect(TokenType::Comma);
    }
    n->list = list_end(base);
    if (eat_keyword(Keyword::From)) {
      n->b = parse_module_source();
      parse_import_attributes(n);
    } else {
      for (const auto& [token, local] : locals) {
        if (token.type == TokenType::String) fail_at("A string literal cannot be used as an exported binding without `from`", local);
        check_reference_identifier(token);
        local_exports_.push_back(local);
      }
    }
    semicolon();
    return finish(n);
  }
  uint32_t decl_start = tok_.start;
  if (is_keyword(Keyword::Var) || is_keyword(Keyword::Let) || is_keyword(Keyword::Const)) {
    VariableKind kind = is_keyword(Keyword::Var) ? VariableKind::Var
                        : is_keyword(Keyword::Let) ? VariableKind::Let
                                                   : VariableKind::Const;
    next();
    n->a = parse_variable_statement(kind, decl_start);
  } else if (is_keyword(Keyword::Function)) {
    next();
    n->a = parse_function(decl_start, true, false, false);
  } else if (is_keyword(Keyword::Class)) {
    n->a = parse_class(decl_start, true, false);
  } else if (is_keyword(Keyword::Async)) {
    next();
    if (!is_keyword(Keyword::Function) || tok_.newline_before) unexpected();
    next();
    n->a = parse_function(decl_start, true, true, false);
  } else {
    unexpected();
  }
  add_export_bindings(n->a);
  return finish(n);
}

// ---------------------------------------------------------------------------
// Functions

bool Parser::has_simple_parameters(const Node* fn_node) {
  for (const Node* p : fn_node->params()) {
    if (p->type != NodeType::Identifier) return false;
  }
  return true;
}

void Parser::check_parameters(const Node* fn_node, bool) {
  std::vector<const Node*> names;
  for (const Node* p : fn_node->params()) collect_bound_names(p, names);
  std::unordered_set<std::string_view> seen;
  for (const Node* id : names) {
    check_binding_identifier(id);
    if (!seen.insert(id->name()).second) fail_at("Argument name clash", id);
    declare(id, Binding::Var);
  }
}

NodeList Parser::parse_formal_parameters() {
  expect(TokenType::LParen);
  size_t base = list_begin();
  while (!eat(TokenType::RParen)) {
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
    if (!is(TokenType::RParen)) expect(TokenType::Comma);
  }
  return list_end(base);
}

// `accessor`: 0 none, 1 getter, 2 setter.
void Parser::parse_function_params_and_body(Node* fn_node, bool is_method, bool allow_super_call, int accessor) {
  FunctionState state;
  state.is_async = fn_node->is_async;
  state.is_generator = fn_node->is_generator;
  state.allow_return = true;
  state.allow_new_target = true;
  state.allow_super_property = is_method;
  state.allow_super_call = allow_super_call;
  state.in_parameters = true;
  functions_.push_back(std::move(state));
  Positions saved_positions{yield_position_, await_position_};
  push_scope(DeclScope::Function);
  uint32_t params_start = tok_.start;
  fn_node->list = parse_formal_parameters();
  if (accessor == 1 && !fn_node->params().empty()) fail("Getter must not have any formal parameters", params_start, prev_end_);
  if (accessor == 2 && (fn_node->params().size() != 1 || fn_node->params()[0]->type == NodeType::RestElement)) {
    fail("Setter must have exactly one formal parameter", params_start, prev_end_);
  }
  check_parameters(fn_node, false);
  fn().in_parameters = false;
  Node* body = make(NodeType::BlockStatement, tok_.start);
  expect(TokenType::LBrace);
  parse_directives_and_body(body, has_simple_parameters(fn_node), StatementContext::Body);
  expect(TokenType::RBrace);
  fn_node->d = finish(body);
  pop_scope();
  functions_.pop_back();
  yield_position_ = saved_positions.yield;
  await_position_ = saved_positions.await;
}

Node* Parser::parse_function(uint32_t start, bool is_statement, bool is_async, bool name_optional) {
  DepthGuard guard(*this);
  Node* n = make(is_statement ? NodeType::FunctionDeclaration : NodeType::FunctionExpression, start);
  n->is_async = is_async;
  n->is_generator = eat(TokenType::Mul);
  if (is(TokenType::Name)) {
    n->a = parse_identifier_name();
    if (is_reserved_word(lookup_keyword(n->a->name()))) {
      fail_at("Unexpected reserved word '" + std::string(n->a->name()) + "'", n->a);
    }
    check_binding_identifier(n->a);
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
  check_parameters(n, false);
  next();  // '=>'
  if (is(TokenType::LBrace)) {
    Node* body = make(NodeType::BlockStatement, tok_.start);
    next();
    parse_directives_and_body(body, has_simple_parameters(n), StatementContext::Body);
    expect(TokenType::RBrace);
    n->d = finish(body);
  } else {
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
  auto& declared = classes_.back().declared;
  std::string_view name = key->name();
  if (name == "constructor") fail_at("Classes can't have an element named '#constructor'", key);
  auto it = declared.find(name);
  if (it == declared.end()) {
    declared.emplace(name, kind);
    return;
  }
  int old = it->second;
  bool accessor_pair = ((old & 7) == 2 && (kind & 7) == 4) || ((old & 7) == 4 && (kind & 7) == 2);
  if (accessor_pair && (old & 8) == (kind & 8)) {
    it->second = old | kind;
    return;
  }
  fail_at("Identifier '#" + std::string(name) + "' has already been declared", key);
}

void Parser::use_private(const Node* id) {
  if (classes_.empty()) fail_at("Private field '#" + std::string(id->name()) + "' must be declared in an enclosing class", id);
  classes_.back().used.push_back(id);
}

Node* Parser::parse_class(uint32_t start, bool is_statement, bool name_optional) {
  DepthGuard guard(*this);
  Node* n = make(is_statement ? NodeType::ClassDeclaration : NodeType::ClassExpression, start);
  next();  // 'class'
  if (is(TokenType::Name) && !is_keyword(Keyword::Extends)) {
    n->a = parse_identifier_name();
    check_binding_identifier(n->a);
    if (is_statement) declare(n->a, Binding::Lexical);
  } else if (is_statement && !name_optional) {
    unexpected();
  }
  if (eat_keyword(Keyword::Extends)) {
    uint32_t super_start = tok_.start;
    Node* base = parse_atom(nullptr);
    if (base->type == NodeType::ArrowFunctionExpression) fail_at("Unexpected arrow function", base);
    n->b = parse_subscripts(base, super_start, false);
  }
  classes_.push_back(ClassState{});
  Node* body = make(NodeType::ClassBody, tok_.start);
  expect(TokenType::LBrace);
  size_t base = list_begin();
  bool seen_constructor = false;
  while (!eat(TokenType::RBrace)) {
    if (eat(TokenType::Semicolon)) continue;
    if (is(TokenType::Eof)) unexpected();
    scratch_.push_back(parse_class_member(n->b != nullptr, seen_constructor));
  }
  body->list = list_end(base);
  n->d = finish(body);
  ClassState done = std::move(classes_.back());
  classes_.pop_back();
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
  parse_function_params_and_body(f, true, allow_super_call, accessor);
  return finish(f);
}

namespace {

bool key_is(const Node* owner, std::string_view name) {
  if (owner->computed) return false;
  const Node* key = owner->key();
  if (key->type == NodeType::Identifier) return key->name() == name;
  if (key->type == NodeType::Literal && key->literal_kind() == LiteralKind::String) return key->string_value() == name;
  return false;
}

bool starts_property_name(const Token& t) {
  switch (t.type) {
    case TokenType::Name:
    case TokenType::String:
    case TokenType::Number:
    case TokenType::BigInt:
    case TokenType::PrivateName:
    case TokenType::LBracket:
      return true;
    default:
      return false;
  }
}

}  // namespace

Node* Parser::parse_class_member(bool has_super_class, bool& seen_constructor) {
  uint32_t start = tok_.start;
  Node* m = make(NodeType::MethodDefinition, start);
  bool is_async = false, is_generator = false;
  int accessor = 0;
  if (is_keyword(Keyword::Static)) {
    Token after = peek();
    if (after.type == TokenType::LBrace) {
      next();
      next();
      m->type = NodeType::StaticBlock;
      FunctionState state;
      state.allow_super_property = true;
      state.allow_new_target = true;
      state.allow_arguments = false;
      functions_.push_back(std::move(state));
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
    if ((starts_property_name(after) || after.type == TokenType::Mul) && !after.newline_before) {
      next();
      is_async = true;
    }
  }
  if (eat(TokenType::Mul)) is_generator = true;
  if (!is_async && !is_generator && (is_keyword(Keyword::Get) || is_keyword(Keyword::Set))) {
    Token after = peek();
    if (starts_property_name(after)) {
      accessor = is_keyword(Keyword::Get) ? 1 : 2;
      next();
    }
  }
  Node* key = parse_property_name(m, true);
  if (is(TokenType::LParen) || is_async || is_generator || accessor) {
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
      declare_private(key, (accessor == 1 ? 2 : accessor == 2 ? 4 : 1) | (m->is_static ? 8 : 0));
    }
    m->b = parse_method(is_async, is_generator, is_constructor && has_super_class, accessor);
    return finish(m);
  }
  m->type = NodeType::PropertyDefinition;
  if (key_is(m, "constructor")) fail_at("Classes can't have a field named 'constructor'", key);
  if (m->is_static && key_is(m, "prototype")) fail_at("Classes may not have a static property named prototype", key);
  if (key->type == NodeType::PrivateIdentifier) declare_private(key, 1 | (m->is_static ? 8 : 0));
  if (eat(TokenType::Assign)) {
    FunctionState state;
    state.allow_super_property = true;
    state.allow_new_target = true;
    state.allow_arguments = false;
    functions_.push_back(std::move(state));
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

// ---------------------------------------------------------------------------
// Expressions

void Parser::check_cover(const CoverErrors& cover) {
  if (cover.shorthand_assign) {
    fail("Shorthand property assignments are valid only in destructuring patterns", cover.shorthand_assign - 1,
         cover.shorthand_assign);
  }
  if (cover.double_proto) fail("Redefinition of __proto__ property", cover.double_proto - 1, cover.double_proto);
}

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

bool is_assign_operator(TokenType t) { return t >= TokenType::Assign && t <= TokenType::NullishAssign; }

Operator assign_operator(TokenType t) {
  return static_cast<Operator>(static_cast<int>(Operator::Assign) + (static_cast<int>(t) - static_cast<int>(TokenType::Assign)));
}

}  // namespace

Node* Parser::parse_assign(bool no_in, CoverErrors* cover) {
  DepthGuard guard(*this);
  if (is_keyword(Keyword::Yield) && fn().is_generator) return parse_yield(no_in);
  CoverErrors own;
  CoverErrors* errors = cover ? cover : &own;
  uint32_t start = tok_.start;
  Node* left = parse_conditional(no_in, errors);
  if (is_assign_operator(tok_.type)) {
    TokenType op = tok_.type;
    if (op == TokenType::Assign) {
      left = to_pattern(left, false);
      errors->shorthand_assign = 0;
      errors->double_proto = 0;
    } else {
      check_cover(*errors);
      check_simple_target(left, "Invalid left-hand side in assignment");
    }
    Node* n = make(NodeType::AssignmentExpression, start);
    n->op = assign_operator(op);
    next();
    n->a = left;
    n->b = parse_assign(no_in);
    return finish(n);
  }
  if (!cover) check_cover(own);
  return left;
}

Node* Parser::parse_conditional(bool no_in, CoverErrors* cover) {
  uint32_t start = tok_.start;
  Node* test = parse_binary_chain(no_in, cover);
  if (!is(TokenType::Question)) return test;
  check_cover(*cover);
  Node* n = make(NodeType::ConditionalExpression, start);
  next();
  n->b = test;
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
static_assert(static_cast<int>(Operator::NullishAssign) - static_cast<int>(Operator::Assign) ==
              static_cast<int>(TokenType::NullishAssign) - static_cast<int>(TokenType::Assign));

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

Node* Parser::parse_binary_chain(bool no_in, CoverErrors* cover) {
  uint32_t start = tok_.start;
  bool saw_unary = false;
  Node* left = parse_unary(cover, saw_unary, no_in);
  if (left->type == NodeType::ArrowFunctionExpression) return left;
  if (binary_precedence(tok_.type, no_in, tok_.escaped ? Keyword::None : tok_.keyword) < 0) {
    if (left->type == NodeType::PrivateIdentifier) fail_at("Unexpected private name", left);
    return left;
  }
  check_cover(*cover);
  Node* result = parse_binary(left, start, saw_unary, -1, no_in);
  if (result->type == NodeType::PrivateIdentifier) fail_at("Unexpected private name", result);
  return result;
}

Node* Parser::parse_binary(Node* left, uint32_t left_start, bool left_unary, int min_precedence, bool no_in) {
  int links = 0;
  for (;;) {
    int precedence = binary_precedence(tok_.type, no_in, tok_.escaped ? Keyword::None : tok_.keyword);
    if (precedence <= min_precedence) {
      depth_ -= links;
      return left;
    }
    deepen_chain(links);
    Operator op = binary_operator(tok_);
    if (op == Operator::Exp && left_unary) {
      fail("Unary operator used immediately before exponentiation expression. Parenthesis must be used to disambiguate operator precedence",
           left_start, left->end);
    }
    if (left->type == NodeType::PrivateIdentifier && op != Operator::In) fail_at("Unexpected private name", left);
    next();
    DepthGuard guard(*this);
    uint32_t right_start = tok_.start;
    bool right_unary = false;
    Node* right = parse_unary(nullptr, right_unary, no_in);
    right = parse_binary(right, right_start, right_unary, op == Operator::Exp ? precedence - 1 : precedence, no_in);
    if (right->type == NodeType::PrivateIdentifier) fail_at("Unexpected private name", right);
    if ((op == Operator::Nullish && (is_unparenthesised_logical(left, false) || is_unparenthesised_logical(right, false))) ||
        (is_logical(op) && op != Operator::Nullish &&
         (is_unparenthesised_logical(left, true) || is_unparenthesised_logical(right, true)))) {
      fail("Logical expressions and coalesce expressions cannot be mixed. Wrap either by parentheses", left_start, right->end);
    }
    Node* n = make(is_logical(op) ? NodeType::LogicalExpression : NodeType::BinaryExpression, left_start);
    n->op = op;
    n->a = left;
    n->b = right;
    left = finish(n);
    left_unary = false;
  }
}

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
    n->a = parse_unary(nullptr, inner_unary);
    if (update) {
      check_simple_target(n->a, "Invalid left-hand side in prefix operation");
    } else {
      saw_unary = true;
    }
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

Node* Parser::parse_await() {
  Node* n = make(NodeType::AwaitExpression, tok_.start);
  if (fn().in_parameters) fail("Await expression cannot be a default value", tok_.start, tok_.end);
  if (!await_position_) await_position_ = tok_.start + 1;
  next();
  bool unary = false;
  n->a = parse_unary(nullptr, unary);
  return finish(n);
}

Node* Parser::parse_yield(bool no_in) {
  Node* n = make(NodeType::YieldExpression, tok_.start);
  if (fn().in_parameters) fail("Yield expression cannot be a default value", tok_.start, tok_.end);
  if (!yield_position_) yield_position_ = tok_.start + 1;
  next();
  bool ends = can_insert_semicolon() || is(TokenType::Semicolon) || is(TokenType::RParen) ||
              is(TokenType::RBracket) || is(TokenType::Comma) || is(TokenType::Colon) ||
              is(TokenType::Question) || is_keyword(Keyword::In) || is_keyword(Keyword::Of) ||
              is(TokenType::Arrow) || (is_assign_operator(tok_.type) && !is(TokenType::DivAssign)) ||
              (binary_precedence(tok_.type, false, Keyword::None) > 0 && !is(TokenType::Div) &&
               !is(TokenType::Add) && !is(TokenType::Sub) && !is(TokenType::Mul)) ;
  if (is(TokenType::Mul) && !tok_.newline_before) {
    n->delegate = true;
    next();
    n->a = parse_assign(no_in);
  } else if (!ends) {
    n->a = parse_assign(no_in);
  }
  return finish(n);
}

Node* Parser::parse_subscript_chain(CoverErrors* cover, bool no_in) {
  uint32_t start = tok_.start;
  Node* base = parse_atom(cover, no_in);
  if (base->type == NodeType::ArrowFunctionExpression) return base;
  Node* result = parse_subscripts(base, start, false);
  if (result != base && cover) check_cover(*cover);
  return result;
}

Node* Parser::parse_subscripts(Node* base, uint32_t start, bool no_call) {
  bool chained = false;
  int links = 0;
  for (;;) {
    deepen_chain(links);
    bool optional = false;
    if (is(TokenType::QuestionDot)) {
      if (no_call) fail("Optional chaining cannot appear in the callee of new expressions", tok_.start, tok_.end);
      optional = true;
      chained = true;
      next();
    }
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
      if (chained) fail("Optional chaining cannot appear in the tag of tagged template expressions", tok_.start, tok_.end);
      Node* n = make(NodeType::TaggedTemplateExpression, start);
      n->a = base;
      n->b = parse_template(true);
      base = finish(n);
    } else {
      break;
    }
  }
  depth_ -= links;
  if (chained) {
    Node* chain = make(NodeType::ChainExpression, start);
    chain->a = base;
    return finish(chain);
  }
  return base;
}

NodeList Parser::parse_arguments(CoverErrors* cover) {
  expect(TokenType::LParen);
  size_t base = list_begin();
  while (!eat(TokenType::RParen)) {
    if (is(TokenType::Ellipsis)) {
      Node* spread = make(NodeType::SpreadElement, tok_.start);
      next();
      spread->a = parse_assign(false, cover);
      scratch_.push_back(finish(spread));
    } else {
      scratch_.push_back(parse_assign(false, cover));
    }
    if (!is(TokenType::RParen)) expect(TokenType::Comma);
  }
  return list_end(base);
}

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
      tok_ = lexer_.rescan_regexp(tok_);
      return parse_literal(LiteralKind::RegExp);
    case TokenType::LParen:
      return parse_parenthesised(cover, no_in);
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
      if (!is_keyword(Keyword::In)) fail_at("Unexpected private name", id);
      use_private(id);
      return id;
    }
    case TokenType::Name:
      break;
    default:
      unexpected();
  }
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
        return parse_async_atom(cover, no_in);
      default:
        break;
    }
  }
  Node* id = parse_identifier_reference();
  if (is(TokenType::Arrow) && !tok_.newline_before) {
    Node* param = id;
    check_binding_identifier(param);
    Node** items = arena_.copy_array(&param, 1);
    return parse_arrow(start, NodeList{items, 1}, false, no_in);
  }
  return id;
}

Node* Parser::parse_async_atom(CoverErrors* cover, bool no_in) {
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
  (void)cover;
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
  if (await_position_) fail("Await expression cannot be a default value", await_position_ - 1, await_position_);
  if (yield_position_) fail("Yield expression cannot be a default value", yield_position_ - 1, yield_position_);
  for (uint32_t i = 0; i < params.size(); ++i) {
    Node* p = params.items[i];
    if (p->type == NodeType::SpreadElement || p->type == NodeType::RestElement) {
      if (i + 1 != params.size() || p->tail) fail_at("Comma is not permitted after the rest element", p);
      p->type = NodeType::RestElement;
      p->a = to_pattern(p->a, true);
      if (p->a->type == NodeType::AssignmentPattern) fail_at("Rest elements cannot have a default value", p->a);
    } else {
      params.items[i] = to_pattern(p, true);
    }
  }
  yield_position_ = saved.yield;
  await_position_ = saved.await;
}

Node* Parser::parse_parenthesised(CoverErrors* cover, bool no_in) {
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
        trailing_comma = prev_end_;
        break;
      }
    }
    first = false;
    if (is(TokenType::Ellipsis)) {
      rest = make(NodeType::RestElement, tok_.start);
      next();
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
  if (items.empty()) fail("Unexpected token", prev_end_ - 1, prev_end_);
  if (rest) fail_at("Unexpected token", rest);
  if (trailing_comma) fail("Unexpected token", trailing_comma - 1, trailing_comma);
  check_cover(inner);
  end_cover_expression(saved);
  (void)cover;
  Node* expr = items[0];
  if (items.size() > 1) {
    expr = make(NodeType::SequenceExpression, inner_start);
    expr->list = items;
    finish_at(expr, inner_end);
  }
  Node* paren = make(NodeType::ParenthesizedExpression, start);
  paren->a = expr;
  return finish(paren);
}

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
  if (is_keyword(Keyword::Async)) {
    Token after = peek();
    if ((starts_property_name(after) || after.type == TokenType::Mul) && after.type != TokenType::PrivateName &&
        !after.newline_before) {
      next();
      is_async = true;
    }
  }
  if (eat(TokenType::Mul)) is_generator = true;
  if (!is_async && !is_generator && (is_keyword(Keyword::Get) || is_keyword(Keyword::Set))) {
    Token after = peek();
    if (starts_property_name(after) && after.type != TokenType::PrivateName) {
      accessor = is_keyword(Keyword::Get) ? 1 : 2;
      next();
    }
  }
  Token key_token = tok_;
  Node* key = parse_property_name(p, false);
  if (is(TokenType::LParen) || is_async || is_generator || accessor) {
    p->method = accessor == 0;
    p->subkind = static_cast<uint8_t>(accessor == 1 ? PropertyKind::Get : accessor == 2 ? PropertyKind::Set : PropertyKind::Init);
    p->b = parse_method(is_async, is_generator, false, accessor);
    return finish(p);
  }
  if (eat(TokenType::Colon)) {
    if (key_is(p, "__proto__")) {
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
  Node* value = copy_node(key);
  if (is(TokenType::Assign)) {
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

Node* Parser::parse_template(bool tagged) {
  Node* n = make(NodeType::TemplateLiteral, tok_.start);
  size_t quasis = list_begin();
  std::vector<Node*> expressions;
  for (;;) {
    if (!is(TokenType::Template)) unexpected();
    if (!tok_.cooked_valid && !tagged) {
      fail("Bad escape sequence in untagged template literal", tok_.legacy_position, tok_.legacy_position + 1);
    }
    Node* element = make(NodeType::TemplateElement, tok_.start + 1);
    element->text = tok_.value;
    element->text2 = tok_.extra;
    element->has_cooked = tok_.cooked_valid;
    element->tail = tok_.template_tail;
    finish_at(element, tok_.end - (tok_.template_tail ? 1 : 2));
    scratch_.push_back(element);
    bool tail = tok_.template_tail;
    next();
    if (tail) break;
    size_t saved = scratch_.size();
    Node* e = parse_expression();
    (void)saved;
    expressions.push_back(e);
    if (!is(TokenType::RBrace)) unexpected();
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
  if (is_keyword(Keyword::Import)) fail("Cannot use new with import()", tok_.start, tok_.end);
  Node* callee = parse_atom(nullptr);
  n->a = parse_subscripts(callee, callee_start, true);
  if (is(TokenType::LParen)) n->list = parse_arguments(nullptr);
  return finish(n);
}

Node* Parser::parse_super() {
  Node* n = make(NodeType::Super, tok_.start);
  next();
  finish(n);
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
  n->b = parse_assign();
  if (eat(TokenType::Comma) && !is(TokenType::RParen)) {
    n->c = parse_assign();
    eat(TokenType::Comma);
  }
  expect(TokenType::RParen);
  return finish(n);
}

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
      if (eat(TokenType::Comma)) {
        scratch_.push_back(nullptr);
        continue;
      }
      if (is(TokenType::Ellipsis)) {
        Node* rest = make(NodeType::RestElement, tok_.start);
        next();
        rest->a = parse_binding_target();
        scratch_.push_back(finish(rest));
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
        if (!is(TokenType::Name)) unexpected();
        rest->a = parse_identifier_name();
        check_binding_identifier(rest->a);
        scratch_.push_back(finish(rest));
        if (!is(TokenType::RBrace)) fail("Comma is not permitted after the rest element", tok_.start, tok_.end);
        continue;
      }
      Node* p = make(NodeType::Property, tok_.start);
      Token key_token = tok_;
      Node* key = parse_property_name(p, false);
      if (eat(TokenType::Colon)) {
        p->b = parse_binding_element();
      } else {
        if (key_token.type != TokenType::Name || p->computed) unexpected();
        check_reference_identifier(key_token);
        p->shorthand = true;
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
        check_simple_target(n, "");
      }
      return n;
    case NodeType::MemberExpression:
      if (binding) fail_at("Binding member expression", n);
      if (n->optional) fail_at("Optional chaining cannot appear in left-hand side", n);
      return n;
    case NodeType::ParenthesizedExpression:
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
          if (arg->type != NodeType::Identifier && (binding || arg->type != NodeType::MemberExpression)) {
            if (!(arg->type == NodeType::ParenthesizedExpression && !binding)) fail_at("Invalid rest operator's argument", arg);
          }
          prop->a = to_pattern(arg, binding);
          continue;
        }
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
          if (e->a->type == NodeType::AssignmentPattern) fail_at("Rest elements cannot have a default value", e->a);
          continue;
        }
        n->list.items[i] = to_pattern(e, binding);
      }
      return n;
    case NodeType::AssignmentExpression:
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

}  // namespace

std::expected<Module, SyntaxError> parse_module(std::string_view source, const ParseOptions& options) {
  auto arena = std::make_unique<Arena>();
  if (source.size() >= UINT32_MAX) return std::unexpected(SyntaxError{"Source is too large", 0, 0});
  std::string_view text = arena->copy_string(source);
  try {
    Parser parser(text, *arena, options);
    Node* program = parser.parse_program();
    return Module(std::move(arena), text, program);
  } catch (const SyntaxError& error) {
    return std::unexpected(error);
  }
}

}  // namespace dravo::javascript
