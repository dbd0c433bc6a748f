// The JavaScript parser: module source text to a syntax tree.
//
// parse_module() reads ECMAScript module code of the current standard
// (using and await using declarations included; always strict; no
// TypeScript, no JSX) and returns the tree or the first syntax error,
// including the early errors of the language (reserved words,
// redeclarations, invalid assignment targets, misplaced
// return/break/continue/await/yield/super/new.target/using,
// duplicate or undeclared exports, undeclared private names, duplicate
// __proto__, class constructor rules, invalid regular expressions, ...).
//
// Nesting deeper than `max_depth` is reported as an error instead of
// exhausting the stack, and the running time is linear in the input.
#ifndef DRAVO_JAVASCRIPT_PARSER_H_
#define DRAVO_JAVASCRIPT_PARSER_H_

#include <expected>
#include <initializer_list>
#include <string_view>

#include "javascript/arena.h"
#include "javascript/ast.h"
#include "javascript/syntax_error.h"

namespace dravo::javascript {

// Follows the parse of a module "async function <name>() { ... }" (see
// parse_single_async_function_module()): told of the function once its
// head is read, then of each statement of its body as soon as that is
// parsed, while the statement's nodes are still in the cache. The nodes are
// final when handed over; they live as long as the Module.
class BodyStatementObserver {
 public:
  virtual void begin(const Node& program, const Node& function) = 0;
  virtual void statement(const Node& statement) = 0;

 protected:
  ~BodyStatementObserver() = default;
};

struct ParseOptions {
  // The deepest nesting of statements, expressions and patterns accepted.
  int max_depth = 1000;
  // Told of the function's body by parse_single_async_function_module(),
  // which may also parse without telling it (a head of another shape).
  BodyStatementObserver* body_observer = nullptr;
};

// A parsed module: the tree and the copy of the source that it points into.
class Module {
 public:
  const Node& program() const { return *program_; }
  std::string_view source() const { return source_; }
  // The arena that holds the tree, for data that lives as long as it (a
  // scope analysis, say); the Module must then stay where it is.
  Arena& arena() { return arena_; }

 private:
  friend std::expected<Module, SyntaxError> parse_module(std::initializer_list<std::string_view>,
                                                         const ParseOptions&);
  friend std::expected<Module, SyntaxError> parse_single_async_function_module(
      std::initializer_list<std::string_view>, const ParseOptions&);
  friend std::expected<Module, SyntaxError> parse_single_async_function_module(
      std::initializer_list<std::string_view>, size_t, const ParseOptions&);
  Module(Arena&& arena, std::string_view source, Node* program)
      : arena_(std::move(arena)), source_(source), program_(program) {}

  Arena arena_;
  std::string_view source_;
  Node* program_;
};

std::expected<Module, SyntaxError> parse_module(std::string_view source,
                                                const ParseOptions& options = {});

// Parses the concatenation of `pieces` (a snippet between the texts that
// wrap it, say) without building the joined text first.
std::expected<Module, SyntaxError> parse_module(std::initializer_list<std::string_view> pieces,
                                                const ParseOptions& options = {});

// For a module that is meant to be one async function declaration, as a
// snippet wrapped in a function is: the concatenation of `pieces` parsed as
// parse_module() parses it, as long as the text is exactly one declaration
// "async function <name>() {" ... "}" (one space after each keyword and
// before the "{", the name plain ASCII). The declaration's head is not
// lexed, which for a short body is a good part of the parse. A text with
// anything after the declaration's closing brace is refused, though
// parse_module() would accept it; a text of another shape is handed to
// parse_module().
std::expected<Module, SyntaxError> parse_single_async_function_module(
    std::initializer_list<std::string_view> pieces, const ParseOptions& options = {});

// The end of <name> when `text` begins "async function <name>() {" with
// the name plain ASCII (letters, digits, "_", "$", no leading digit), else 0.
constexpr size_t single_function_name_end(std::string_view text) {
  constexpr std::string_view kStart = "async function ";
  constexpr std::string_view kEnd = "() {";
  auto starts = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$'; };
  if (!text.starts_with(kStart)) return 0;
  size_t at = kStart.size();
  if (at >= text.size() || !starts(text[at])) return 0;
  while (at < text.size() && (starts(text[at]) || (text[at] >= '0' && text[at] <= '9'))) ++at;
  if (text.substr(at, kEnd.size()) != kEnd) return 0;
  return at;
}

// parse_single_async_function_module() for a caller whose first piece is a
// constant head that it has checked once (at compile time, say):
// `name_end` is single_function_name_end() of the first piece, non-zero.
// Saves reading the head's name on every call.
std::expected<Module, SyntaxError> parse_single_async_function_module(
    std::initializer_list<std::string_view> pieces, size_t name_end, const ParseOptions& options = {});

}  // namespace dravo::javascript

#endif  // DRAVO_JAVASCRIPT_PARSER_H_
