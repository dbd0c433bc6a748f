/*
 * Implements the parser's declaration bookkeeping and its public entry points. Each entry point
 * joins its source pieces into one arena buffer and runs an internal::Parser over that buffer. A
 * thrown SyntaxError becomes the unexpected result; otherwise the arena moves into the Module, so
 * the tree and the text stay valid together. declare() checks clashes within the innermost
 * DeclScope at once. pop_scope() finds vars declared inside a block that already holds the same
 * lexical name by comparing declaration counters, so scopes must be pushed, filled and popped in
 * source order.
 */
#include "javascript/parser.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "javascript/parser_internal.h"

namespace dravo::javascript {
namespace internal {

// ---------------------------------------------------------------------------
// Scopes and declarations

void Parser::check_binding_identifier(const Node* id) {
  // Reserved words are refused first; eval and arguments are refused as binding names in every
  // case, since module code is always strict.
  Keyword k = lookup_keyword(id->name());
  if (is_reserved_word(k)) fail_at("Unexpected reserved word '" + std::string(id->name()) + "'", id);
  if (k == Keyword::Eval || k == Keyword::Arguments) {
    fail_at("Binding " + std::string(id->name()) + " in strict mode", id);
  }
}

void Parser::check_reference_identifier(const Token& t) {
  if (is_reserved_word(t.keyword)) {
    // await gets its own message; any other reserved word is reported as an escaped keyword when
    // the token was written with escapes.
    if (t.keyword == Keyword::Await) fail("Cannot use keyword 'await' outside an async function", t.start, t.end);
    fail(t.escaped ? "Escape sequence in keyword " + std::string(t.value)
                   : "Unexpected reserved word '" + std::string(t.value) + "'",
         t.start, t.end);
  }
  // Read from the innermost FunctionState, so this fails only where that state has cleared
  // allow_arguments.
  if (t.keyword == Keyword::Arguments && !fn().allow_arguments) {
    fail("'arguments' is not allowed in class field initializer or static initialization block", t.start, t.end);
  }
}

void Parser::declare(const Node* id, Binding kind) {
  std::string_view name = id->name();
  bool clash = false;
  DeclScope& scope = scopes_.back();
  // The counter rises on every declaration before any check, so each var gets a stamp larger than
  // the opened_at of every scope opened before it; pop_scope relies on this order.
  ++declarations_;
  switch (kind) {
    case Binding::Lexical:
      // Within one scope a lexical name clashes with any earlier name. Only var scopes fill vars,
      // so a var inside a block is not seen here; pop_scope finds it.
      clash = scope.lexicals.contains(name) || scope.functions.contains(name) || scope.vars.contains(name);
      if (clash) break;
      scope.lexicals.insert_absent(name, id);
      break;
    // A simple catch parameter is entered without a clash check, and its name is kept so that
    // pop_scope does not report a var of the same name.
    case Binding::SimpleCatch:
      scope.lexicals.insert(name, id);
      scope.simple_catch = true;
      scope.catch_name = name;
      break;
    case Binding::Function:
      // In a function scope a function declaration acts as a var and clashes only with a lexical
      // name; in a module, block or catch scope it is lexical, so a second function of the same
      // name clashes too.
      if (functions_are_vars(scope)) {
        clash = scope.lexicals.contains(name);
        scope.vars.insert(name, true);
      } else {
        clash = scope.lexicals.contains(name) || scope.functions.contains(name) || scope.vars.contains(name);
        scope.functions.insert(name, true);
      }
      break;
    case Binding::Var: {
      // The var goes to its var scope and is stamped in last_var. Example: in '{ let a; { var a; }
      // }' the outer block opens at 0, let a is 1 and var a is 2; closing the outer block sees 2 >
      // 0 and fails at the var.
      DeclScope& target = scopes_[scope.function_index];
      clash = target.lexicals.contains(name) || (!functions_are_vars(target) && target.functions.contains(name));
      target.vars.insert(name, true);
      target.last_var.assign(name, {declarations_, id});
      break;
    }
  }
  // The tables are updated before the error is raised; the parse stops there, so their state no
  // longer matters.
  if (clash) fail_at("Identifier '" + std::string(name) + "' has already been declared", id);
}

void Parser::pop_scope() {
  DeclScope& scope = scopes_.back();
  const DeclScope& target = scopes_[scope.function_index];
  auto check = [&](std::string_view name) {
    if (scope.simple_catch && name == scope.catch_name) return;
    const std::pair<uint32_t, const Node*>* last = target.last_var.find(name);
    // Only the latest var stamp is kept: if even that is not after this scope opened, no var of
    // the name lies inside it. In '{ var a; } { let a; }' the var is 1 and the second block opens
    // at 1, so nothing is reported.
    if (last && last->first > scope.opened_at) {
      fail_at("Identifier '" + std::string(name) + "' has already been declared", last->second);
    }
  };
  // With no var in the var scope there is nothing to compare against, and the walk over the names
  // is skipped.
  if (!target.last_var.empty()) {
    for (const auto& [name, node] : scope.lexicals) check(name);
    // Function names of a function scope are vars already and were checked when they were
    // declared.
    if (!functions_are_vars(scope)) {
      for (const auto& [name, unused] : scope.functions) check(name);
    }
  }
  scopes_.pop_back();
}

void Parser::collect_bound_names(const Node* p, ArenaVector<const Node*>& out) {
  // A null pattern or element contributes nothing.
  if (!p) return;
  switch (p->type) {
    case NodeType::Identifier:
      out.push_back(p);
      break;
    case NodeType::ObjectPattern:
      for (const Node* prop : p->properties()) {
        // A Property contributes its value pattern; any other entry, such as a rest element, is
        // walked as it is.
        collect_bound_names(prop->type == NodeType::Property ? prop->value() : prop, out);
      }
      break;
    case NodeType::ArrayPattern:
      for (const Node* e : p->elements()) collect_bound_names(e, out);
      break;
    case NodeType::RestElement:
      collect_bound_names(p->argument(), out);
      break;
    // Only the target binds; the default value is an expression.
    case NodeType::AssignmentPattern:
      collect_bound_names(p->left(), out);
      break;
    // Other nodes, such as member expressions, bind nothing.
    default:
      break;
  }
}

void Parser::declare_pattern(const Node* pattern, Binding kind) {
  ArenaVector<const Node*> names(&arena_);
  // Names are declared in source order, so for a lexical kind a duplicate inside one pattern is
  // reported at its second occurrence.
  collect_bound_names(pattern, names);
  for (const Node* id : names) declare(id, kind);
}

}  // namespace internal

std::expected<Module, SyntaxError> parse_module(std::string_view source, const ParseOptions& options) {
  return parse_module({source}, options);
}

namespace {

// The pieces joined in `arena`, or false when the text is too large.
bool join_pieces(std::initializer_list<std::string_view> pieces, Arena& arena, std::string_view& text) {
  size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  // Positions are 32-bit, so a text of UINT32_MAX bytes or more is refused before anything is
  // allocated.
  if (size >= UINT32_MAX) return false;
  char* joined = static_cast<char*>(arena.allocate(size, 1));
  size_t at = 0;
  for (std::string_view piece : pieces) {
    // An empty view may hold a null pointer, which memcpy must not get even with a size of zero.
    if (!piece.empty()) std::memcpy(joined + at, piece.data(), piece.size());
    at += piece.size();
  }
  text = std::string_view(joined, size);
  return true;
}

SyntaxError too_large() { return SyntaxError{"Source is too large", 0, 0}; }

}  // namespace

std::expected<Module, SyntaxError> parse_module(std::initializer_list<std::string_view> pieces,
                                                const ParseOptions& options) {
  Arena arena;
  std::string_view text;
  if (!join_pieces(pieces, arena, text)) return std::unexpected(too_large());
  Node* program;
  // The Parser exists only inside the try block, so it is gone before the arena it refers to is
  // moved into the Module.
  try {
    internal::Parser parser(text, arena, options);
    program = parser.parse_program();
  } catch (const SyntaxError& error) {
    return std::unexpected(error);
  }
  return Module(std::move(arena), text, program);
}

namespace {

// The program of `text`, joined in `arena`: the fast parse when the head
// "async function <name>() {" ends its name at a non-zero `name_end`.
std::expected<Node*, SyntaxError> parse_joined_single_function(Arena& arena, std::string_view text,
                                                               size_t name_end, const ParseOptions& options) {
  // The length of "async function ", 15. The body's "{" is three bytes past name_end, after "()"
  // and a space: for "async function f() {" the name spans 15 to 16 and the brace sits at 19.
  constexpr size_t kNameStart = std::string_view("async function ").size();
  // Below a depth of 2 the declaration itself nests too deep.
  bool fast = name_end != 0 && options.max_depth >= 2;
  Node* program;
  try {
    internal::Parser parser(text, arena, options);
    program = fast ? parser.parse_single_async_function(static_cast<uint32_t>(kNameStart),
                                                        static_cast<uint32_t>(name_end),
                                                        static_cast<uint32_t>(name_end + 3))
                   : parser.parse_program();
  } catch (const SyntaxError& error) {
    return std::unexpected(error);
  }
  return program;
}

}  // namespace

std::expected<Module, SyntaxError> parse_single_async_function_module(
    std::initializer_list<std::string_view> pieces, const ParseOptions& options) {
  Arena arena;
  std::string_view text;
  if (!join_pieces(pieces, arena, text)) return std::unexpected(too_large());
  // Computed on the joined text, so a head split across pieces is still recognised; 0 sends the
  // text to the ordinary parse.
  size_t name_end = single_function_name_end(text);
  auto program = parse_joined_single_function(arena, text, name_end, options);
  if (!program) return std::unexpected(std::move(program).error());
  return Module(std::move(arena), text, *program);
}

std::expected<Module, SyntaxError> parse_single_async_function_module(
    std::initializer_list<std::string_view> pieces, size_t name_end, const ParseOptions& options) {
  Arena arena;
  std::string_view text;
  if (!join_pieces(pieces, arena, text)) return std::unexpected(too_large());
  // name_end is used as given, without a check against the text; the first piece begins the joined
  // text, so its offsets hold there.
  auto program = parse_joined_single_function(arena, text, name_end, options);
  if (!program) return std::unexpected(std::move(program).error());
  return Module(std::move(arena), text, *program);
}

}  // namespace dravo::javascript
