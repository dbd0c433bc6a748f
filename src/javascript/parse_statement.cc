/*
 * Parses a module's program and its statements, including import and export declarations, into
 * Nodes. parse_program opens an async top-level FunctionState and a module scope, then
 * parse_directives_and_body calls parse_statement until Eof; after the body, every name in a local
 * export list must be declared in the module scope. The current function's state from fn()
 * (labels, loop_depth, breakable_depth, allow_return) decides whether break, continue and return
 * are valid, and scopes pushed around blocks, loops, catch clauses and switches take the
 * declarations made inside them. Child lists are collected on scratch_ from a list_begin mark to
 * list_end.
 */
#include "javascript/parser_internal.h"

#include "javascript/unicode.h"

namespace dravo::javascript::internal {

// ---------------------------------------------------------------------------
// Program and statements

Node* Parser::parse_program() {
  FunctionState top;
  top.is_async = true;  // top-level await
  functions_.push_back(top);
  // This module scope is scopes_.front(), which the export check below reads.
  push_scope(DeclScope::Module);
  // Primes tok_ with the first token before any parse call looks at it.
  lexer_.next(tok_);
  Node* program = make(NodeType::Program, 0);
  parse_directives_and_body(program, true, StatementContext::TopLevel);
  if (!is(TokenType::Eof)) unexpected();
  // Local exports are checked only after the whole body, since the declaration may come after the
  // export, as in `export {x}; let x;`.
  for (const Node* local : local_exports_) {
    const DeclScope& s = scopes_.front();
    std::string_view name = local->name();
    if (!s.vars.contains(name) && !s.lexicals.contains(name) && !s.functions.contains(name)) {
      fail_at("Export '" + std::string(name) + "' is not defined", local);
    }
  }
  // The Program always ends at the end of the source, so trailing whitespace and comments fall
  // inside it.
  program->end = static_cast<uint32_t>(src_.size());
  return program;
}

// The module "async function <name>() {" + body + "}". The head is set up
// as parse_program() would leave it on reading it (a Program, inside
// parse_statement() and parse_function(), with the function's state and
// scopes open), without lexing its tokens; from the body on, the parse is
// the ordinary one.
Node* Parser::parse_single_async_function(uint32_t name_start, uint32_t name_end, uint32_t brace) {
  FunctionState top;
  top.is_async = true;
  functions_.push_back(top);
  push_scope(DeclScope::Module);
  Node* program = make(NodeType::Program, 0);
  depth_ = 2;  // the guards of parse_statement() and parse_function()
  Node* n = make(NodeType::FunctionDeclaration, 0);
  n->is_async = true;
  Node* id = make(NodeType::Identifier, name_start);
  id->text = src_.substr(name_start, name_end - name_start);
  id->end = name_end;
  n->a = id;
  // These are the checks that reading the name token in a function declaration would have made.
  if (is_reserved_word(lookup_keyword(id->name()))) {
    fail_at("Unexpected reserved word '" + std::string(id->name()) + "'", id);
  }
  check_binding_identifier(id);
  // Declared before the function's own scope is pushed, so the name lands in the module scope.
  declare(id, Binding::Function);

  FunctionState state;
  state.is_async = true;
  state.allow_return = true;
  state.allow_new_target = true;
  functions_.push_back(std::move(state));
  push_scope(DeclScope::Function);
  Node* body = make(NodeType::BlockStatement, brace);
  // The observer hears of the program and function before the body; setting observed_body_ makes
  // parse_directives_and_body report each top-level statement of this body.
  if (body_observer_) {
    body_observer_->begin(*program, *n);
    observed_body_ = body;
  }
  // The lexer restarts just past the `{` at brace, and prev_end_ is set as if that brace had just
  // been consumed.
  lexer_.reset(brace + 1);
  prev_end_ = brace + 1;
  lexer_.next(tok_);
  parse_directives_and_body(body, true, StatementContext::Body);
  expect(TokenType::RBrace);
  n->d = finish(body);
  pop_scope();
  functions_.pop_back();
  finish(n);
  // The two depth levels set above were never entered by real guards, so depth_ is reset by hand.
  depth_ = 0;
  if (!is(TokenType::Eof)) unexpected();

  size_t base = list_begin();
  scratch_.push_back(n);
  program->list = list_end(base);
  program->end = static_cast<uint32_t>(src_.size());
  return program;
}

// Fills container->list with statements and marks the directive prologue: leading statements that
// consist of exactly one string literal token. `"use strict"; "a" + b;` marks only the first,
// since the second expression is wider than its first token, and that ends the prologue.
void Parser::parse_directives_and_body(Node* container, bool simple_parameters, StatementContext context) {
  size_t base = list_begin();
  bool in_prologue = true;
  // The top level ends at Eof; a body ends at `}`, which is left for the caller to consume.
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
        // The raw source between the quotes is compared, so escaped spellings such as
        // `"use\x20strict"` do not count as the directive.
        std::string_view raw = src_.substr(first.start + 1, first.end - first.start - 2);
        if (raw == "use strict" && !simple_parameters) {
          fail_at("Illegal 'use strict' directive in function with non-simple parameter list", stmt);
        }
      } else {
        in_prologue = false;
      }
    }
    // Only the body registered in parse_single_async_function reports statements to the observer.
    if (container == observed_body_) body_observer_->statement(*stmt);
    scratch_.push_back(stmt);
  }
  container->list = list_end(base);
}

Node* Parser::parse_statement(StatementContext context) {
  DepthGuard guard(*this);
  uint32_t start = tok_.start;
  // Nested marks single-statement positions such as if, loop and label bodies, where declarations
  // are rejected below.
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
  // A non-reserved name followed by `:` is a label, found with one token of lookahead.
  if (!is_reserved_word(tok_.keyword) && peek().type == TokenType::Colon) {
    Node* label = parse_identifier_name();
    next();  // ':'
    return parse_labeled(label);
  }
  // A name written with escapes never starts a keyword statement: an escaped reserved word goes to
  // check_reference_identifier, and any other parses as an expression.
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
      // `if (x) let y;` fails here.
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
    case Keyword::Using:
    case Keyword::Await:
      // When at_using_declaration says no, `using` or `await` breaks out and parses as an
      // expression statement.
      if (at_using_declaration(false)) {
        if (nested) fail("Using declaration is not allowed in single-statement positions", tok_.start, tok_.end);
        if (context == StatementContext::CaseClause) {
          fail("Using declaration is not allowed directly in a case clause", tok_.start, tok_.end);
        }
        VariableKind kind = is_keyword(Keyword::Await) ? VariableKind::AwaitUsing : VariableKind::Using;
        // `await using` consumes both keywords before the declaration list.
        if (kind == VariableKind::AwaitUsing) next();
        next();
        return parse_variable_statement(kind, start);
      }
      break;
    case Keyword::Async: {
      Token after = peek();
      // `async function` is a declaration only with no newline between the words and `function`
      // unescaped; otherwise `async` is parsed as an expression.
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
      // The code is always parsed as strict, so `with` always fails.
      fail("'with' in strict mode", tok_.start, tok_.end);
    case Keyword::Import: {
      Token after = peek();
      // `import(` and `import.` begin expressions, allowed at any level and parsed as expression
      // statements.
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

// Wraps the statement after `label:`. Label names must be unique among the labels currently open
// in this function.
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
  // `a: function f() {}` is rejected before the body is parsed.
  if (is_keyword(Keyword::Function)) fail("Function declarations are not allowed in this position", tok_.start, tok_.end);
  n->d = parse_statement(StatementContext::Nested);
  // The label is visible only while its body is parsed.
  fn().labels.pop_back();
  return finish(n);
}

// With new_scope false the caller supplies the scope, as a catch clause does so its parameter and
// body share one.
Node* Parser::parse_block(bool new_scope) {
  Node* n = make(NodeType::BlockStatement, tok_.start);
  expect(TokenType::LBrace);
  if (new_scope) push_scope(DeclScope::Block);
  size_t base = list_begin();
  while (!eat(TokenType::RBrace)) {
    // An unclosed block fails at Eof instead of looping.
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

// At `using`, or at `await` where it is an operator: whether a using
// declaration starts here rather than an expression that reads a variable
// named `using`. It does when a binding name follows on the same line
// ("using\nx = 1" is two expression statements, "using [a] = b" an
// assignment to a member), other than the operators `in` and `instanceof`.
// `await using` is written on one line as well. In the head of a for
// statement "for (using of x)" iterates into the variable `using`: there
// only "using of = ..." declares a variable named `of`.
bool Parser::at_using_declaration(bool in_for_head) {
  bool is_await = is_keyword(Keyword::Await);
  if (!is_await && !is_keyword(Keyword::Using)) return false;
  // `await using` is recognised only inside an async function; elsewhere `await` is not a
  // declaration start.
  if (is_await && !fn().is_async) return false;
  Token name = peek();
  if (is_await) {
    if (name.type != TokenType::Name || name.keyword != Keyword::Using || name.escaped || name.newline_before) {
      return false;
    }
    name = peek(2);
  }
  if (name.type != TokenType::Name || name.newline_before) return false;
  // An escaped name after `using` counts as a binding name without keyword checks.
  if (name.escaped) return true;
  if (name.keyword == Keyword::In || name.keyword == Keyword::Instanceof) return false;
  if (in_for_head && !is_await && name.keyword == Keyword::Of) return peek(2).type == TokenType::Assign;
  return true;
}

Node* Parser::parse_variable_declaration(VariableKind kind, uint32_t start, bool in_for) {
  Node* n = make(NodeType::VariableDeclaration, start);
  // subkind stores the VariableKind so later passes can tell var, let, const and using apart.
  n->subkind = static_cast<uint8_t>(kind);
  bool is_using = kind == VariableKind::Using || kind == VariableKind::AwaitUsing;
  size_t base = list_begin();
  do {
    Node* d = make(NodeType::VariableDeclarator, tok_.start);
    // A using declaration binds plain names: there is no value to dispose
    // of behind a pattern.
    if (is_using && !is(TokenType::Name)) unexpected();
    d->a = parse_binding_target();
    if (eat(TokenType::Assign)) {
      d->c = parse_assign(in_for);
    } else if (!(in_for && (is_keyword(Keyword::In) || is_keyword(Keyword::Of)))) {
      if (kind == VariableKind::Const) fail("Missing initializer in const declaration", d->a->start, d->a->end);
      if (is_using) {
        fail(kind == VariableKind::Using ? "Missing initializer in using declaration"
                                         : "Missing initializer in await using declaration",
             d->a->start, d->a->end);
      }
      // `var [a];` fails: a destructuring declarator always needs an initializer outside for-in/of
      // heads.
      if (d->a->type != NodeType::Identifier) fail("Missing initializer in destructuring declaration", d->a->start, d->a->end);
    }
    // var declares a Var binding; let, const and both using kinds declare Lexical ones.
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
  // An `else` binds to the nearest `if`, because the inner parse_statement consumes it first.
  if (eat_keyword(Keyword::Else)) n->d = parse_statement(StatementContext::Nested);
  return finish(n);
}

// Both counters rise: continue needs loop_depth, break needs breakable_depth, which parse_switch
// raises alone.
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
  // The semicolon after do-while is optional, so `do x; while (0) y` is accepted.
  eat(TokenType::Semicolon);
  return finish(n);
}

Node* Parser::parse_for() {
  uint32_t start = tok_.start;
  next();
  bool is_await = false;
  if (is_keyword(Keyword::Await)) {
    // `for await` needs an async function and is not allowed while its parameters are being
    // parsed.
    if (!fn().is_async || fn().in_parameters) fail("Cannot use 'for await' outside an async function", tok_.start, tok_.end);
    is_await = true;
    next();
  }
  expect(TokenType::LParen);
  // The head gets its own block scope, so let and const bindings there are scoped to the loop and
  // popped only after the body.
  push_scope(DeclScope::Block);
  Node* n = make(NodeType::ForStatement, start);
  n->is_await = is_await;
  Node* result = nullptr;
  if (is(TokenType::Semicolon)) {
    // `for await (;;)` fails: await is only valid on a for-of.
    if (is_await) unexpected();
  } else if (is_keyword(Keyword::Var) || is_keyword(Keyword::Let) || is_keyword(Keyword::Const) ||
             at_using_declaration(true)) {
    // The await test precedes the using fallback, since at_using_declaration also accepts `await
    // using`.
    VariableKind kind = is_keyword(Keyword::Var)     ? VariableKind::Var
                        : is_keyword(Keyword::Let)   ? VariableKind::Let
                        : is_keyword(Keyword::Const) ? VariableKind::Const
                        : is_keyword(Keyword::Await) ? VariableKind::AwaitUsing
                                                     : VariableKind::Using;
    uint32_t decl_start = tok_.start;
    if (kind == VariableKind::AwaitUsing) next();
    next();
    Node* decl = parse_variable_declaration(kind, decl_start, true);
    if (is_keyword(Keyword::Of) || is_keyword(Keyword::In)) {
      // `for (let a, b of x)` fails.
      if (decl->declarations().size() != 1) {
        fail("Only one variable may be declared in a for-in or for-of loop", decl->start, decl->end);
      }
      if (is_keyword(Keyword::In) && (kind == VariableKind::Using || kind == VariableKind::AwaitUsing)) {
        fail("Using declaration is not allowed in for-in loops", tok_.start, tok_.end);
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
    // `for (async of x)` is rejected when the head is just the bare name `async`, unless it is a
    // `for await`.
    bool starts_with_async = is_keyword(Keyword::Async);
    CoverErrors cover;
    uint32_t init_start = tok_.start;
    Node* init = parse_expression(true, &cover);
    if (is_keyword(Keyword::Of) || is_keyword(Keyword::In)) {
      if (is_keyword(Keyword::Of) && starts_with_async && !is_await && init->type == NodeType::Identifier &&
          init->start == init_start) {
        fail("The left-hand side of a for-of loop may not be 'async'", init->start, init->end);
      }
      // "a = b" converts to a pattern with a default, which only a
      // destructuring target holds, not the loop's head itself.
      if (init->type == NodeType::AssignmentExpression) fail_at("Invalid left-hand side in for-loop", init);
      init = to_pattern(init, false);
      result = parse_for_in_of(n, init);
    } else {
      // Errors recorded under the cover grammar are raised only when the head stays an expression
      // rather than becoming a pattern.
      check_cover(cover);
      if (is_await) unexpected();
      n->c = init;
    }
  }
  // The classic form: n->c holds the init, n->b the test, n->a the update, each optional.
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
  // `for await (x in y)` fails.
  if (n->is_await && !is_of) unexpected();
  n->type = is_of ? NodeType::ForOfStatement : NodeType::ForInStatement;
  next();
  n->a = left;
  // The right side of for-of is a single assignment expression while for-in takes a full
  // expression: `for (x of a, b)` fails, `for (x in a, b)` passes.
  n->b = is_of ? parse_assign() : parse_expression();
  expect(TokenType::RParen);
  n->d = parse_loop_body();
  return finish(n);
}

Node* Parser::parse_return() {
  Node* n = make(NodeType::ReturnStatement, tok_.start);
  // Fails wherever the current FunctionState leaves allow_return unset.
  if (!fn().allow_return) fail("'return' outside of function", tok_.start, tok_.end);
  next();
  // `return\nx` returns nothing when a semicolon can be inserted there; x then forms the next
  // statement.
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
  // A label counts only on the same line; `break\nfoo` is a bare break followed by an expression.
  if (is(TokenType::Name) && !tok_.newline_before) {
    n->a = parse_identifier_name();
    const FunctionState::Label* found = nullptr;
    // Only labels of the current function are searched, so labels outside a function body are not
    // visible inside it.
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
  // A newline after throw is an error rather than a place for a semicolon; the error spans from
  // the end of `throw` to the next token.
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
      // A plain identifier parameter is declared with the SimpleCatch kind, a destructured one
      // with Lexical.
      if (clause->a->type == NodeType::Identifier) {
        declare(clause->a, Binding::SimpleCatch);
      } else {
        declare_pattern(clause->a, Binding::Lexical);
      }
      expect(TokenType::RParen);
    }
    // The body shares the catch scope with the parameter instead of opening its own.
    clause->d = parse_block(false);
    pop_scope();
    n->b = finish(clause);
  }
  if (eat_keyword(Keyword::Finally)) n->c = parse_block();
  // `try {}` alone fails, reported over the statement so far.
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
  // Only breakable_depth rises, so continue inside a switch still needs an enclosing loop.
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
    // A clause's statements run until the next case, default or the closing brace.
    while (!is(TokenType::RBrace) && !is_keyword(Keyword::Case) && !is_keyword(Keyword::Default)) {
      if (is(TokenType::Eof)) unexpected();
      // CaseClause context lets parse_statement reject using declarations directly in a clause.
      scratch_.push_back(parse_statement(StatementContext::CaseClause));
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
    // String export names must be well-formed Unicode.
    if (!is_well_formed_utf8(tok_.value)) fail("An export name cannot include a lone surrogate", tok_.start, tok_.end);
    return parse_literal(LiteralKind::String);
  }
  return parse_identifier_name();
}

// Parses an optional `with { key: "value", ... }` clause: keys are names or strings, values
// strings, and the attributes go to node->list2.
void Parser::parse_import_attributes(Node* node) {
  if (!is_keyword(Keyword::With)) return;
  next();
  expect(TokenType::LBrace);
  size_t base = list_begin();
  std::unordered_set<std::string_view> keys;
  while (!eat(TokenType::RBrace)) {
    Node* attr = make(NodeType::ImportAttribute, tok_.start);
    attr->a = is(TokenType::String) ? parse_literal(LiteralKind::String) : parse_identifier_name();
    // Duplicates are detected by the keys' text fields.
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
  // Each local import name is a Lexical binding in the current scope, which is the module scope
  // since imports occur only at top level.
  auto binding = [&](Node* specifier) {
    Node* local = parse_identifier_name();
    check_binding_identifier(local);
    declare(local, Binding::Lexical);
    specifier->a = local;
  };
  // `import "mod";` has no specifiers and no `from`.
  if (!is(TokenType::String)) {
    bool need_comma = false;
    if (is(TokenType::Name)) {
      Node* specifier = make(NodeType::ImportDefaultSpecifier, tok_.start);
      binding(specifier);
      scratch_.push_back(finish(specifier));
      need_comma = true;
    }
    // After a default binding a comma must precede a namespace or named list, or the `from`
    // follows directly; with no default one of them is required.
    if (!need_comma || eat(TokenType::Comma)) {
      if (is(TokenType::Mul)) {
        Node* specifier = make(NodeType::ImportNamespaceSpecifier, tok_.start);
        next();
        expect_keyword(Keyword::As);
        binding(specifier);
        scratch_.push_back(finish(specifier));
      } else if (eat(TokenType::LBrace)) {
        while (!eat(TokenType::RBrace)) {
          Node* specifier = make(NodeType::ImportSpecifier, tok_.start);
          bool is_string = is(TokenType::String);
          Token name_token = tok_;
          specifier->b = parse_module_export_name();
          if (eat_keyword(Keyword::As)) {
            binding(specifier);
          } else {
            // `import {"a"} from "m"` fails: a string name needs `as`.
            if (is_string) unexpected();
            check_reference_identifier(name_token);
            specifier->a = copy_node(specifier->b);
            check_binding_identifier(specifier->a);
            declare(specifier->a, Binding::Lexical);
          }
          scratch_.push_back(finish(specifier));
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

// exported_ holds every name exported so far by the module, and a repeated name fails.
void Parser::add_export(std::string_view name, const Node* at) {
  if (!exported_.insert(std::string(name)).second) fail_at("Duplicate export '" + std::string(name) + "'", at);
}

// For variable declarations every name bound by the patterns is exported: `export const {a, b:
// [c]} = o` adds a and c.
void Parser::add_export_bindings(const Node* declaration) {
  if (declaration->type == NodeType::VariableDeclaration) {
    ArenaVector<const Node*> names(&arena_);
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
    // `export * as ns` adds ns; a plain `export *` adds no name.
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
    // `default` is added before parsing, so a second default export fails as a duplicate.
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
      // Other default exports are an assignment expression ended by a semicolon.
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
      Node* specifier = make(NodeType::ExportSpecifier, tok_.start);
      Token local_token = tok_;
      specifier->a = parse_module_export_name();
      // Without `as` the exported name equals the local name.
      specifier->c = eat_keyword(Keyword::As) ? parse_module_export_name() : copy_node(specifier->a);
      add_export(specifier->c->text, specifier->c);
      locals.push_back({local_token, specifier->a});
      scratch_.push_back(finish(specifier));
      if (!is(TokenType::RBrace)) expect(TokenType::Comma);
    }
    n->list = list_end(base);
    // With `from` the names refer to the other module, so they are not checked as local bindings.
    if (eat_keyword(Keyword::From)) {
      n->b = parse_module_source();
      parse_import_attributes(n);
    } else {
      for (const auto& [token, local] : locals) {
        if (token.type == TokenType::String) fail_at("A string literal cannot be used as an exported binding without `from`", local);
        check_reference_identifier(token);
        // These are checked against the module scope at the end of parse_program.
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
    // `export async\nfunction f() {}` fails.
    if (!is_keyword(Keyword::Function) || tok_.newline_before) unexpected();
    next();
    n->a = parse_function(decl_start, true, true, false);
  } else {
    unexpected();
  }
  // The declared names become exports only once their declaration has parsed.
  add_export_bindings(n->a);
  return finish(n);
}

}  // namespace dravo::javascript::internal
