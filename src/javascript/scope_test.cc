/*
 * Tests of the scope analysis. Each test parses a module, analyses its scopes and compares the
 * free names, as (name, start, end) tuples of byte offsets, or the scope tree, variables,
 * references and their read and write flags with what the source implies. The lean analysis and
 * the analysis built while parsing are checked against the full analysis made after the parse,
 * which serves as the reference. describe() flattens an analysis into text, so two analyses of
 * separately parsed trees can be compared without comparing pointers.
 */
#include "javascript/scope.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "javascript/parser.h"
#include "javascript/walk.h"

namespace dravo::javascript {
namespace {

using Occurrence = std::tuple<std::string, uint32_t, uint32_t>;

// The lean analysis: no node lookups, no lists per scope and variable, in
// the parse's arena, as callers that want only the free names run it.
std::vector<Occurrence> unresolved(std::string_view source, bool lean = false) {
  // A failed parse is reported as a test failure, and the helper then returns an empty list.
  auto parsed = parse_module(source);
  EXPECT_TRUE(parsed.has_value()) << source << ": " << (parsed ? "" : parsed.error().message);
  if (!parsed) return {};
  // The lean run borrows the parse's arena. This is allowed because `scopes` is declared after
  // `parsed`, so it is destroyed first and the arena outlives it.
  auto scopes = lean ? analyze_scopes(parsed->program(),
                                      {.node_lookups = false, .scope_lists = false, .arena = &parsed->arena()})
                     : analyze_scopes(parsed->program());
  EXPECT_TRUE(scopes.has_value());
  std::vector<Occurrence> out;
  for (const Reference* r : scopes->unresolved_references()) {
    // The name is copied into a std::string because the string_view points into the module, which
    // is freed when the helper returns.
    out.emplace_back(std::string(r->identifier->name()), r->identifier->start, r->identifier->end);
  }
  return out;
}

TEST(Scope, UnresolvedReferencesOfWrappedSnippets) {
  // The snippet is wrapped as the body of an async function, so that `await` parses. Offsets are
  // then shifted back by prefix.size() to be relative to the snippet.
  const std::string prefix = "async function __dravo_browser_expression__() { return (\n";
  const std::string suffix = "\n); }";
  auto free_names = [&](std::string input) {
    std::vector<Occurrence> out;
    for (auto [name, s, e] : unresolved(prefix + input + suffix)) {
      out.emplace_back(name, s - prefix.size(), e - prefix.size());
    }
    return out;
  };
  EXPECT_EQ(free_names("user.name + count"), (std::vector<Occurrence>{{"user", 0, 4}, {"count", 12, 17}}));
  EXPECT_EQ(free_names("x => x + y"), (std::vector<Occurrence>{{"y", 9, 10}}));
  EXPECT_EQ(free_names("await load(id)"), (std::vector<Occurrence>{{"load", 6, 10}, {"id", 11, 13}}));
  // The wrapper's own name is declared in the module scope, so a reference to it resolves.
  EXPECT_EQ(free_names("__dravo_browser_expression__"), std::vector<Occurrence>{});
  // Each occurrence is its own reference, so a repeated free name is listed once per use.
  EXPECT_EQ(free_names("x + x"), (std::vector<Occurrence>{{"x", 0, 1}, {"x", 4, 5}}));
  // The literal holds two bytes, so `v` lands at offset 7: offsets count bytes, not characters.
  EXPECT_EQ(free_names("'\xC3\xA9' + v"), (std::vector<Occurrence>{{"v", 7, 8}}));
  // Several statements are no expression inside the wrapper's parentheses, so such a snippet fails
  // to parse.
  EXPECT_FALSE(parse_module(prefix + "a; b" + suffix).has_value());
}

TEST(Scope, DeclarationsBindAndHoist) {
  // `f` and `x` resolve through hoisting. The `y` after the block (offset 41) and the `e` after
  // the catch (offset 64) are outside the scopes that declare them.
  EXPECT_EQ(unresolved("f(); function f() {} x; var x; { let y } y; try {} catch (e) {} e"),
            (std::vector<Occurrence>{{"y", 41, 42}, {"e", 64, 65}}));
  // The function expression's name and its implicit `arguments` are visible only inside it, so
  // both uses outside are free.
  EXPECT_EQ(unresolved("(function self() { self; arguments })(); self; arguments"),
            (std::vector<Occurrence>{{"self", 41, 45}, {"arguments", 47, 56}}));
  // The import binding and the class name are both visible in the method body; only `b` is
  // declared nowhere.
  EXPECT_EQ(unresolved("import { a } from 'm'; class C { m() { C; a; b } }"),
            (std::vector<Occurrence>{{"b", 45, 46}}));
  // `b` in the default value does not see the body's `var b`. The computed key, the destructuring
  // targets and the source are all references, but the label is not, so only `q` of `label: q` is
  // listed.
  EXPECT_EQ(unresolved("function f(a = b) { var b; } ({ [k]: v, w } = o); label: q"),
            (std::vector<Occurrence>{{"b", 15, 16}, {"k", 33, 34}, {"v", 37, 38}, {"w", 40, 41}, {"o", 46, 47}, {"q", 57, 58}}));
}

// A using declaration binds like const: in its block (or its loop), not
// beyond it.
TEST(Scope, UsingDeclarationsBindInTheirBlock) {
  // The `r` inside `open(r)` resolves to the using binding itself. Both `r` after the block and
  // `c` after the loop are free, as is the iterated `cs`.
  EXPECT_EQ(unresolved("{ using r = open(r); r } r; for (await using c of cs) c; c"),
            (std::vector<Occurrence>{{"open", 12, 16}, {"r", 25, 26}, {"cs", 50, 52}, {"c", 57, 58}}));
  auto parsed = parse_module("{ using a = f(); await using b = g(); a; b }");
  ASSERT_TRUE(parsed.has_value());
  auto scopes = analyze_scopes(parsed->program());
  ASSERT_TRUE(scopes.has_value());
  // root -> module scope (children[0]) -> the block.
  const Scope* block = scopes->root().children[0]->children[0];
  EXPECT_EQ(block->kind, ScopeKind::Block);
  ASSERT_EQ(block->variables.size(), 2u);
  EXPECT_EQ(block->variables[0]->kind, DeclarationKind::Using);
  EXPECT_EQ(block->variables[1]->kind, DeclarationKind::AwaitUsing);
  // `a` has one reference, the `a;` statement; the `using` binding itself is no reference.
  EXPECT_EQ(block->variables[0]->references.size(), 1u);
}

TEST(Scope, LeanAnalysisFindsTheSameFreeNames) {
  std::string deep = "let a; ";
  // 300 nested blocks, each declaring `c` and using `a`, `c` and the free `b`.
  for (int depth = 0; depth < 300; ++depth) deep += "{ let c; a; c; b; ";
  for (int depth = 0; depth < 300; ++depth) deep += "} ";
  // Deep enough for the sweep, with declarations that the walk meets after
  // those of the scopes inside them.
  std::string hoisted;
  // Each function's `var v` and `let c` come after the function nested in it, so the walk meets
  // these declarations only after the inner scopes.
  for (int depth = 0; depth < 300; ++depth) hoisted += "function g(p = q) { p; c; v; w; ";
  for (int depth = 0; depth < 300; ++depth) hoisted += "var v; let c; } ";
  for (std::string source : {std::string("f(); function f() {} x; var x; { let y } y; try {} catch (e) {} e"),
                             std::string("(function self() { self; arguments })(); self; arguments"),
                             std::string("function f(a = b) { var b; } ({ [k]: v, w } = o); label: q"),
                             std::string("class C extends D { static { E } m(p = q) { return [p, ...r] } }"),
                             deep, hoisted}) {
    // The lean run, which builds no lookups or lists and uses the parse's arena, must give the
    // same free names as the full run.
    EXPECT_EQ(unresolved(source, true), unresolved(source)) << source;
  }
}

// Snippets and large modules take different ways to resolve references;
// a module of many copies of one function resolves each copy as the function
// alone.
TEST(Scope, LargeModulesResolveAsTheirParts) {
  const std::string part =
      "(function f(a = b, g = () => h) { var b, h; let c = a + d + f; { let d = c; e(d, arguments) } "
      "try {} catch (d) { d + x } });\n";
  std::vector<Occurrence> alone = unresolved(part);
  // `b` and `h` sit in parameter defaults, which do not see the body's `var b, h`. The `d` at 56
  // precedes the block that declares `d`. `f` resolves to the function's own name, and `arguments`
  // to the implicit binding.
  EXPECT_EQ(alone, (std::vector<Occurrence>{{"b", 16, 17}, {"h", 29, 30}, {"d", 56, 57}, {"e", 76, 77}, {"x", 117, 118}}));
  std::string module;
  std::vector<Occurrence> expected;
  for (uint32_t copy = 0; copy < 200; ++copy) {
    uint32_t offset = static_cast<uint32_t>(module.size());
    module += part;
    // Copy k starts at offset `offset`, so its free names are those of the single copy shifted by
    // that amount. For example, copy 1's `b` is at 16 + part.size().
    for (auto [name, s, e] : alone) expected.emplace_back(name, s + offset, e + offset);
  }
  EXPECT_EQ(unresolved(module), expected);
}

// References deep inside many blocks are resolved by the linear sweep, with
// the same results.
TEST(Scope, DeepBlocksResolveAsShallowOnes) {
  std::string source = "let a; ";
  for (int depth = 0; depth < 300; ++depth) source += "{ let c; a; c; ";
  source += "b; ";
  for (int depth = 0; depth < 300; ++depth) source += "} ";
  auto parsed = parse_module(source);
  ASSERT_TRUE(parsed.has_value());
  auto scopes = analyze_scopes(parsed->program());
  ASSERT_TRUE(scopes.has_value());
  // Every `a` and `c` resolves, leaving only the single `b`.
  ASSERT_EQ(scopes->unresolved_references().size(), 1u);
  EXPECT_EQ(scopes->unresolved_references()[0]->identifier->name(), "b");
  const Scope* module = scopes->root().children[0];
  ASSERT_NE(module->find("a"), nullptr);
  // One reference to `a` per block.
  EXPECT_EQ(module->find("a")->references.size(), 300u);
  const Scope* block = module;
  for (int depth = 0; depth < 300; ++depth) {
    ASSERT_EQ(block->children.size(), 1u);
    block = block->children[0];
    // Each block's `c` shadows the outer ones, so it receives only the reference made directly in
    // that block.
    ASSERT_EQ(block->find("c")->references.size(), 1u);
  }
}

// The facts that the analysis of component scripts needs: which declaration
// a reference resolves to and every reference of a declaration.
TEST(Scope, ReferencesOfParameterBindings) {
  std::string source =
      "$component(({ props, emit: send, scope }) => {\n  scope.count = props.start;\n"
      "  Object.assign(scope, { label: title, send });\n  scope = {};\n  scope.late = 1;\n});\n";
  auto parsed = parse_module(source);
  ASSERT_TRUE(parsed.has_value());
  auto scopes = analyze_scopes(parsed->program());
  ASSERT_TRUE(scopes.has_value());
  const Node* call = parsed->program().body_list()[0]->expression();
  // `$component` is declared nowhere, so its reference exists but has no resolution.
  const Reference* callee = scopes->reference_of(call->callee());
  ASSERT_NE(callee, nullptr);
  EXPECT_EQ(callee->resolved, nullptr);
  // The properties of the arrow function's destructured parameter. props[1] is `emit: send`, whose
  // value `send` is the binding; the key `emit` is not.
  NodeList props = call->arguments()[0]->params()[0]->properties();
  auto ranges = [&](const Node* binding) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    const Variable* v = scopes->variable_of(binding);
    EXPECT_NE(v, nullptr);
    for (const Reference* r : v->references) out.emplace_back(r->identifier->start, r->identifier->end);
    return out;
  };
  using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;
  EXPECT_EQ(ranges(props[0]->value()), (Ranges{{63, 68}}));
  // The only reference to `send` is the shorthand in the object literal. There, `label` is a
  // property name and `title` is free.
  EXPECT_EQ(ranges(props[1]->value()), (Ranges{{115, 119}}));
  EXPECT_EQ(ranges(props[2]->value()), (Ranges{{49, 54}, {92, 97}, {126, 131}, {140, 145}}));
  const Variable* scope_var = scopes->variable_of(props[2]->value());
  // `scope = {}` only writes. `scope.late = 1` assigns to a property, so it reads `scope`.
  EXPECT_TRUE(scope_var->references[2]->write);
  EXPECT_FALSE(scope_var->references[2]->read);
  EXPECT_TRUE(scope_var->references[0]->read);
  EXPECT_EQ(unresolved(source),
            (std::vector<Occurrence>{{"$component", 0, 10}, {"Object", 78, 84}, {"title", 108, 113}}));
}

TEST(Scope, ReadAndWriteFlags) {
  auto parsed = parse_module("let a, b, c, d; a = 1; b += 1; c++; [d] = [a]; d ?\?= b;");
  ASSERT_TRUE(parsed.has_value());
  auto scopes = analyze_scopes(parsed->program());
  ASSERT_TRUE(scopes.has_value());
  std::string flags;
  for (const Variable* v : scopes->root().children[0]->variables) {
    for (const Reference* r : v->references) {
      flags += std::string(v->name) + (r->read ? "r" : "") + (r->write ? "w" : "") + " ";
    }
  }
  // Variables appear in declaration order, with each variable's references in source order.
  // Compound assignments and `++` both read and write, plain assignment and destructuring only
  // write, and uses only read.
  EXPECT_EQ(flags, "aw ar brw br crw dw drw ");
}

TEST(Scope, ScopeTree) {
  auto parsed = parse_module("function f(p) { { let x } for (let i of p) {} } class C { x = 1; static {} }");
  ASSERT_TRUE(parsed.has_value());
  auto scopes = analyze_scopes(parsed->program());
  ASSERT_TRUE(scopes.has_value());
  const Scope& root = scopes->root();
  EXPECT_EQ(root.kind, ScopeKind::Global);
  ASSERT_EQ(root.children.size(), 1u);
  const Scope* module = root.children[0];
  EXPECT_EQ(module->kind, ScopeKind::Module);
  ASSERT_EQ(module->children.size(), 2u);
  const Scope* fn = module->children[0];
  EXPECT_EQ(fn->kind, ScopeKind::Function);
  EXPECT_NE(fn->find("p"), nullptr);
  EXPECT_NE(fn->find("arguments"), nullptr);
  ASSERT_EQ(fn->children.size(), 2u);
  EXPECT_EQ(fn->children[0]->kind, ScopeKind::Block);
  // The function holds the plain block and the for loop's scope, which the `let i` opens.
  EXPECT_EQ(fn->children[1]->kind, ScopeKind::For);
  const Scope* cls = module->children[1];
  EXPECT_EQ(cls->kind, ScopeKind::Class);
  ASSERT_EQ(cls->children.size(), 2u);
  // The field initialiser `x = 1` and the static block each open a scope inside the class scope.
  EXPECT_EQ(cls->children[0]->kind, ScopeKind::ClassFieldInitializer);
  EXPECT_EQ(cls->children[1]->kind, ScopeKind::ClassStaticBlock);
}

}  // namespace
}  // namespace dravo::javascript

namespace dravo::javascript {
namespace {

// Everything an analysis says, as text: the scope tree with each scope's
// variables and references, the resolutions, the unresolved references and
// the node lookups.
std::string describe(const ScopeAnalysis& analysis) {
  std::string out;
  auto reference_text = [&](const Reference* r) {
    // A reference is rendered as name@start plus its r and w flags.
    std::string text = std::string(r->name) + "@" + std::to_string(r->start) + (r->read ? "r" : "") +
                       (r->write ? "w" : "");
    // A resolution is named by the start of the declaring scope's node rather than by a pointer,
    // so that analyses of different trees compare equal.
    if (r->resolved) text += "->" + std::to_string(r->resolved->scope->block->start);
    // `!lookup` marks a node lookup that does not lead back to the same object.
    if (analysis.reference_of(r->identifier) != r) text += "!lookup";
    return text + " ";
  };
  // The lambda takes itself as `self` because a lambda cannot name itself to recurse.
  auto scope_text = [&](auto& self, const Scope* s, int depth) -> void {
    out += std::string(depth, ' ') + std::to_string(static_cast<int>(s->kind)) + " " +
           std::to_string(s->block->start) + "-" + std::to_string(s->block->end) + ": ";
    if (s->kind != ScopeKind::Global && analysis.scope_of(s->block) != s) out += "!lookup ";
    for (const Variable* v : s->variables) {
      out += std::string(v->name) + ":" + std::to_string(static_cast<int>(v->kind)) + "[";
      for (const Node* id : v->identifiers) {
        out += std::to_string(id->start) + (analysis.variable_of(id) == v ? " " : "!lookup ");
      }
      for (const Reference* r : v->references) out += reference_text(r);
      out += "] ";
    }
    out += "| ";
    for (const Reference* r : s->references) out += reference_text(r);
    out += "\n";
    for (const Scope* child : s->children) self(self, child, depth + 1);
  };
  scope_text(scope_text, &analysis.root(), 0);
  out += "unresolved: ";
  for (const Reference* r : analysis.unresolved_references()) out += reference_text(r);
  return out;
}

// The walk that follows the parse gives the analysis of the walk after it,
// with every option, and for modules of other shapes too.
TEST(Scope, WalkWhileParsingGivesTheSameAnalysis) {
  std::string deep;
  for (int depth = 0; depth < 300; ++depth) deep += "{ let c; a; c; b; ";
  for (int depth = 0; depth < 300; ++depth) deep += "} ";
  const std::string bodies[] = {
      "",
      "'use strict'; return x",
      "f(); function f() {} x; var x; { let y } y; try {} catch (e) {} e",
      "var __dravo = 1; (function self() { self; arguments })(); self; arguments",
      "function g(a = b) { var b; } ({ [k]: v, w } = o); label: q; for (let i of l) i += j",
      "class C extends D { static { E } #p = p; m(p = q) { return [p, ...r] } } new C; await z",
      "switch (s) { case t: let u; default: u } x => x + y; async function* h() { yield h }",
      deep,
  };
  for (const std::string& body : bodies) {
    // A function named `arguments` tests a name that clashes with the implicit binding. The third
    // head does not open a single async function, so the module has another shape and finish() has
    // to fall back to the tree.
    for (std::string head : {"async function wrapper() {\n", "async function arguments() {\n", "let before;\n{\n"}) {
      std::initializer_list<std::string_view> pieces = {head, body, "\n}"};
      for (bool full : {true, false}) {
        ScopeOptions options{.node_lookups = full, .scope_lists = full};
        // The tree is parsed twice, once without an observer for the reference analysis and once
        // feeding `walk`, so the two analyses share no nodes.
        auto after = parse_single_async_function_module(pieces);
        SingleFunctionScopes walk(options);
        auto during = parse_single_async_function_module(pieces, {.body_observer = &walk});
        // Both parses must accept or reject the source alike; a rejected source is skipped.
        ASSERT_EQ(after.has_value(), during.has_value()) << head << body;
        if (!after) continue;
        auto expected = analyze_scopes(after->program(), options);
        auto got = walk.finish(during->program());
        ASSERT_TRUE(expected.has_value());
        ASSERT_TRUE(got.has_value());
        // Only the full options fill the lists and lookups that describe() prints.
        if (full) {
          EXPECT_EQ(describe(*got), describe(*expected)) << head << body;
        }
        std::vector<std::pair<uint32_t, const Variable*>> free_got, free_expected;
        // Unresolved references are compared by start offset and resolution, not by node pointers,
        // because the two analyses come from different trees.
        for (const Reference* r : got->unresolved_references()) free_got.emplace_back(r->start, r->resolved);
        for (const Reference* r : expected->unresolved_references()) free_expected.emplace_back(r->start, r->resolved);
        EXPECT_EQ(free_got, free_expected) << head << body;
      }
    }
  }
}

}  // namespace
}  // namespace dravo::javascript
