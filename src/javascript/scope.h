// Scope analysis of a parsed module.
//
// analyze_scopes() builds the scope tree of a module (the root scope, the
// module scope, and function, named-function-expression, class, class field
// initialiser, static block, block, for, switch and catch scopes), declares
// every binding in the scope it belongs to (var and function hoisting
// included), records every identifier reference with its read and write
// flags, and resolves each reference to its declaration. References that
// resolve nowhere are the root scope's unresolved references.
//
// A reference is an identifier used as a value or as an assignment target;
// declaring identifiers (bindings) are not references. Non-arrow functions
// declare an implicit `arguments`. A reference in a parameter's default
// value does not see variables that only the function body declares.
//
//   auto module = parse_module(source);          // parser.h
//   if (!module) return report(module.error());
//   auto scopes = analyze_scopes(module->program());
//   for (const Reference* r : scopes->unresolved_references())
//     use(r->identifier->name(), r->identifier->start, r->identifier->end);
#ifndef DRAVO_JAVASCRIPT_SCOPE_H_
#define DRAVO_JAVASCRIPT_SCOPE_H_

#include <expected>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "javascript/arena.h"
#include "javascript/ast.h"
#include "javascript/name_table.h"
#include "javascript/node_map.h"
#include "javascript/parser.h"
#include "javascript/syntax_error.h"

namespace dravo::javascript {

enum class ScopeKind : uint8_t {
  Global, Module, Function, FunctionExpressionName, Class, ClassFieldInitializer,
  ClassStaticBlock, Block, For, Switch, Catch,
};

// Using and AwaitUsing bind as Const does: in their block, unassignable.
enum class DeclarationKind : uint8_t {
  Var, Let, Const, Using, AwaitUsing, Function, Class, Parameter, CatchParameter, Import,
  FunctionExpressionName, ImplicitArguments,
};

struct Scope;
struct Variable;

struct Reference {
  const Node* identifier;  // the Identifier node as written
  const Scope* from;       // the scope the reference occurs in
  // The identifier's name and start, kept beside the reference: resolving
  // reads them for every reference, and the nodes of a large module lie far
  // apart in memory, where the references lie side by side.
  std::string_view name;
  uint32_t start = 0;
  const Variable* resolved = nullptr;
  bool read = false;
  bool write = false;
};

// The lists of scopes and variables take their memory from the analysis,
// which releases it all at once.
struct Variable {
  explicit Variable(Arena* memory) : identifiers(memory), references(memory) {}

  std::string_view name;
  DeclarationKind kind = DeclarationKind::Var;
  const Scope* scope = nullptr;
  // The declaring identifiers (several for e.g. "var x; var x;").
  ArenaVector<const Node*> identifiers;
  // Every reference resolved to this variable, in source order.
  ArenaVector<const Reference*> references;
};

struct Scope {
  explicit Scope(Arena* memory)
      : children(memory), variables(memory), references(memory), index_(memory) {}

  ScopeKind kind = ScopeKind::Global;
  const Node* block = nullptr;  // the node that opens the scope
  const Scope* upper = nullptr;
  // The nearest enclosing scope (this one included) that var declarations
  // go to: a function, the module, a class field initialiser or static block.
  const Scope* variable_scope = nullptr;
  ArenaVector<const Scope*> children;
  ArenaVector<const Variable*> variables;  // in declaration order
  ArenaVector<const Reference*> references;  // those that occur directly here

  // The variable of this scope named `name`, or null.
  const Variable* find(std::string_view name) const;

 private:
  friend class ScopeBuilder;
  Variable* find_mutable(std::string_view name) const;
  // When the walk entered and left the scope, on the clock of the builder.
  uint32_t entered_ = 0;
  uint32_t left_ = 0;
  uint32_t order_ = 0;  // the position in the analysis' list of scopes
  // Where the builder's list of references not yet resolved stood when the
  // scope opened: those after it occur inside the scope.
  uint32_t pending_from_ = 0;
  // The variables by name.
  NameTable<Variable*> index_;
  // The name_bit() of every variable's name: a name whose bit is clear is
  // not declared here, which resolving tells without searching the index.
  uint64_t name_bits_ = 0;
};

struct ScopeOptions {
  // Whether reference_of(), variable_of() and scope_of() answer; callers
  // that only walk the scope tree and the references skip building them.
  bool node_lookups = true;
  // Whether each scope lists its children, its variables and the
  // references that occur in it, and each variable the references resolved
  // to it; callers that read only the unresolved references skip them (the
  // lists are then empty).
  bool scope_lists = true;
  // The arena the analysis allocates from, which must outlive it (the
  // arena of the parsed Module, which the analysis may not outlive anyway);
  // when null, the analysis owns an arena of its own. Sharing the parse's
  // arena saves a short snippet an arena of its own.
  Arena* arena = nullptr;
};

class ScopeAnalysis {
 public:
  // Allocates from `arena`, or from an arena of its own when it is null.
  explicit ScopeAnalysis(Arena* arena = nullptr)
      : own_arena_(arena ? nullptr : std::make_unique<Arena>()), arena_(arena ? arena : own_arena_.get()) {}
  ScopeAnalysis(ScopeAnalysis&&) = default;
  // Not assignable: the old scopes would outlive the memory they use.
  ScopeAnalysis& operator=(ScopeAnalysis&&) = delete;

  const Scope& root() const { return *scopes_.front(); }
  // References that resolve to no declaration, in source order.
  std::span<const Reference* const> unresolved_references() const { return unresolved_; }
  // The lookups below answer null when built without ScopeOptions::node_lookups.
  // The reference made by an Identifier node, or null when the node is no
  // reference (a binding, a property name, a label, ...).
  const Reference* reference_of(const Node* identifier) const;
  // The variable that a declaring Identifier node declares, or null.
  const Variable* variable_of(const Node* binding_identifier) const;
  // The scope opened by a node (a function, a class, a block...), or null.
  const Scope* scope_of(const Node* block) const;

 private:
  friend class ScopeBuilder;
  // Declared first, so destroyed last: everything below lives in the
  // arena. The scopes, variables and references are never destroyed one by
  // one; their lists hold only memory of the arena.
  std::unique_ptr<Arena> own_arena_;
  Arena* arena_;
  ArenaVector<Scope*> scopes_{arena_};        // in the order the walk entered them
  ArenaVector<Variable*> variables_{arena_};
  ArenaVector<Reference*> references_{arena_};  // in walk order
  ArenaVector<const Reference*> unresolved_{arena_};
  NodeMap<const Reference*> reference_by_node_{arena_};
  NodeMap<const Variable*> variable_by_node_{arena_};
  NodeMap<const Scope*> scope_by_node_{arena_};
};

// Analyses the scopes of a Program produced by parse_module(). The analysis
// points into the tree, so the Module must outlive it. The parser has
// already reported every early error; an error here means that `program`
// is not a Program.
std::expected<ScopeAnalysis, SyntaxError> analyze_scopes(const Node& program,
                                                         const ScopeOptions& options = {});

class ScopeBuilder;

// The analysis of a module "async function <name>() { ... }" built while it
// is parsed: given as the ParseOptions::body_observer of
// parse_single_async_function_module(), it walks each statement of the
// function's body as soon as the parser hands it over, while its nodes are
// still in the cache; a large module's tree, walked only after the whole
// parse, has long left it. finish() gives what analyze_scopes() would.
//
//   SingleFunctionScopes scopes({.node_lookups = false});
//   auto module = parse_single_async_function_module(pieces, {.body_observer = &scopes});
//   if (module) auto analysis = scopes.finish(module->program());
class SingleFunctionScopes final : public BodyStatementObserver {
 public:
  // The analysis owns its arena: `options.arena` is not used (the parse's
  // arena moves into the Module only after the parse).
  explicit SingleFunctionScopes(const ScopeOptions& options);
  SingleFunctionScopes(const SingleFunctionScopes&) = delete;
  SingleFunctionScopes& operator=(const SingleFunctionScopes&) = delete;
  ~SingleFunctionScopes();

  void begin(const Node& program, const Node& function) override;
  void statement(const Node& statement) override;

  // The analysis of `program`, the parsed module, equal to
  // analyze_scopes(program, options). When the parse did not report this
  // program's function and every statement of its body (another shape of
  // module), the analysis is built from the tree instead. Call once.
  std::expected<ScopeAnalysis, SyntaxError> finish(const Node& program);

 private:
  ScopeOptions options_;
  const Node* program_ = nullptr;
  const Node* function_ = nullptr;
  uint32_t statements_ = 0;
  std::unique_ptr<ScopeAnalysis> analysis_;
  std::unique_ptr<ScopeBuilder> builder_;
};

}  // namespace dravo::javascript

#endif  // DRAVO_JAVASCRIPT_SCOPE_H_
