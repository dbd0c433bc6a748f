// The parser's internal declarations, shared by the files that implement
// it: parser.cc (entry, declarations and scopes), parse_statement.cc
// (statements and modules), parse_function.cc (functions and classes),
// parse_expression.cc and parse_pattern.cc. Not part of the public API.
#ifndef DRAVO_JAVASCRIPT_PARSER_INTERNAL_H_
#define DRAVO_JAVASCRIPT_PARSER_INTERNAL_H_

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "javascript/arena.h"
#include "javascript/ast.h"
#include "javascript/lexer.h"
#include "javascript/name_table.h"
#include "javascript/parser.h"
#include "javascript/token.h"

namespace dravo::javascript::internal {

// Errors that an expression may carry while it could still turn out to be a
// pattern (the cover grammars): "{a = 1}" is only valid as a pattern, a
// second "__proto__: x" only in a pattern. Each field holds a position + 1,
// or 0. (A comma after a spread element, which only an expression allows,
// is marked on the SpreadElement itself.)
//
// Each assignment expression collects those of its own literals in a record
// of its own and hands what is still pending to the enclosing literal's
// record: in "({a = 1, b: this.b} = c)" the member chain "this.b" makes
// itself an expression, not its sibling "a = 1".
struct CoverErrors {
  uint32_t shorthand_assign = 0;
  uint32_t double_proto = 0;

  // Takes over `inner`'s errors where this record has none of the kind, so
  // that the first error in source order is the one reported.
  void add(const CoverErrors& inner) {
    if (!shorthand_assign) shorthand_assign = inner.shorthand_assign;
    if (!double_proto) double_proto = inner.double_proto;
  }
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

  DeclScope(Kind k, Arena* memory)
      : kind(k), vars(memory), last_var(memory), lexicals(memory), functions(memory) {}

  Kind kind;
  bool simple_catch = false;
  std::string_view catch_name;
  uint32_t opened_at = 0;       // the declaration counter when it opened
  size_t function_index = 0;    // the scope that var declarations go to
  NameTable<bool> vars;         // var scopes only
  NameTable<std::pair<uint32_t, const Node*>> last_var;  // var scopes only
  NameTable<const Node*> lexicals;
  NameTable<bool> functions;
};

// Private names of one class body.
struct ClassState {
  // Kind bits: 1 field or method, 2 getter, 4 setter; 8 static.
  std::unordered_map<std::string_view, int> declared;
  std::vector<const Node*> used;
};

// Where a statement stands: the module's body, a list of statements (a
// function body or block), the statements of a case clause (which take
// lexical declarations but no using declarations: a case clause is no block
// that could dispose of them), or the single statement of an if, a loop or
// a label.
enum class StatementContext { TopLevel, Body, CaseClause, Nested };

class Parser {
 public:
  Parser(std::string_view source, Arena& arena, const ParseOptions& options)
      : src_(source),
        arena_(arena),
        lexer_(source, arena),
        max_depth_(options.max_depth),
        body_observer_(options.body_observer) {
    // Room for a snippet's nesting, so that the stacks rarely move.
    scratch_.reserve(64);
    functions_.reserve(8);
    scopes_.reserve(16);
  }

  Node* parse_program();
  // The module that is one "async function <name>() {...}" declaration, the
  // name at [name_start, name_end) and the body's "{" at `brace`; see
  // parse_single_async_function_module().
  Node* parse_single_async_function(uint32_t name_start, uint32_t name_end, uint32_t brace);

 private:
  // ---- Tokens -------------------------------------------------------------
  void next() {
    prev_end_ = tok_.end;
    lexer_.next(tok_);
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
  // A node starts as a copy of a blank one: the compiler copies a constant
  // of this size with a few vector moves, where zeroing it in place costs a
  // string instruction whose start-up outweighs a small node's parse.
  Node* make(NodeType type, uint32_t start) {
    static constexpr Node kBlank{};
    Node* n = static_cast<Node*>(arena_.allocate(sizeof(Node), alignof(Node)));
    std::memcpy(static_cast<void*>(n), &kBlank, sizeof(Node));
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
    Node* out = static_cast<Node*>(arena_.allocate(sizeof(Node), alignof(Node)));
    std::memcpy(static_cast<void*>(out), n, sizeof(Node));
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

  // Nesting (parentheses, brackets, operands of unary and tighter
  // operators...) counts; left-deep chains (a.b.c, a + b + c) are built in
  // loops and do not: consumers walk them without recursion.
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
    DeclScope& s = scopes_.emplace_back(kind, &arena_);
    s.opened_at = declarations_;
    bool var_scope = kind == DeclScope::Module || kind == DeclScope::Function;
    s.function_index = var_scope ? scopes_.size() - 1 : parent_function;
  }
  void pop_scope();
  static bool functions_are_vars(const DeclScope& s) { return s.kind == DeclScope::Function; }
  enum class Binding { Var, Lexical, Function, SimpleCatch };
  void declare(const Node* id, Binding kind);
  void declare_pattern(const Node* pattern, Binding kind);
  // The bound names' lists and tables of one check live in the arena: a
  // function or pattern is checked with no heap allocation.
  void collect_bound_names(const Node* pattern, ArenaVector<const Node*>& out);
  void check_binding_identifier(const Node* id);
  void check_reference_identifier(const Token& t);

  // ---- Statements -----------------------------------------------------------
  Node* parse_statement(StatementContext context);
  void parse_directives_and_body(Node* container, bool simple_parameters, StatementContext context);
  Node* parse_block(bool new_scope = true);
  Node* parse_variable_statement(VariableKind kind, uint32_t start);
  Node* parse_variable_declaration(VariableKind kind, uint32_t start, bool in_for);
  bool at_using_declaration(bool in_for_head);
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
  void check_parameters(const Node* fn_node);
  bool has_simple_parameters(const Node* fn_node);
  Node* parse_arrow(uint32_t start, NodeList params, bool is_async, bool no_in);
  Node* parse_class(uint32_t start, bool is_statement, bool name_optional);
  Node* parse_class_member(bool has_super_class, bool& seen_constructor);
  static FunctionState class_initializer_state();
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
  Node* parse_parenthesised(bool no_in);
  struct Positions {
    uint32_t yield;
    uint32_t await;
  };
  Positions begin_cover_parameters();
  void end_cover_expression(Positions saved);
  void convert_arrow_parameters(NodeList params, Positions saved);
  Node* parse_async_atom(bool no_in);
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
  Node* operand(Node* n);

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
  // Told of each statement of observed_body_ (see BodyStatementObserver).
  BodyStatementObserver* body_observer_;
  const Node* observed_body_ = nullptr;
  ArenaVector<Node*> scratch_{&arena_};
  ArenaVector<FunctionState> functions_{&arena_};
  ArenaVector<DeclScope> scopes_{&arena_};
  uint32_t declarations_ = 0;
  std::vector<ClassState> classes_;
  // Positions + 1 of the first yield and await expressions of the current
  // cover list, for the rule that arrow parameters contain neither.
  uint32_t yield_position_ = 0;
  uint32_t await_position_ = 0;
  std::unordered_set<std::string> exported_;
  std::vector<const Node*> local_exports_;
};

// True when the (non-computed) key of a property or class member is `name`,
// written as an identifier or a string.
inline bool key_is(const Node* owner, std::string_view name) {
  if (owner->computed) return false;
  const Node* key = owner->key();
  if (key->type == NodeType::Identifier) return key->name() == name;
  if (key->type == NodeType::Literal && key->literal_kind() == LiteralKind::String) return key->string_value() == name;
  return false;
}

inline bool starts_property_name(const Token& t) {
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

}  // namespace dravo::javascript::internal

#endif  // DRAVO_JAVASCRIPT_PARSER_INTERNAL_H_
