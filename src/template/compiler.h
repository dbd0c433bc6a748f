// The template compiler: a syntax tree to the Python list of its values.
//
//   std::string list;
//   CompileResult<void> done = compile_template_python(tree, list);
//
// or, as one CompiledValue per item of that list,
//
//   CompileResult<CompiledValues> values = compile_template_nodes(tree);
//   std::string source = generate_python_code(std::move(*values));
//
// Static markup becomes text blocks (adjacent ones merged, across element
// boundaries too) and every dynamic construct a call of a runtime node
// constructor whose first argument is the name `source`:
//
//   ExprNode(source, span, expression text, used names)
//   IfNode / ForNode(source, branches, used names)
//   ComponentNode(source, span, attribute calls, body, used names, name,
//                 contains_fills[, metadata])
//   SlotNode / FillNode(source, span, attribute calls, body, used names,
//                       introduced names)
//
// and HTML elements with dynamic attributes an ElementAttrsNode call between
// their "<name" and ">". Control-flow attributes (`<li d-for="x in xs">`)
// are rewritten into the equivalent control-flow tag first.
//
// Only `elements` of the tree is read, in place: the tree is not changed
// (nor copied) and must not change during the call. Comments, the summaries
// and end tag details are dropped. Nothing is evaluated or parsed. Bodies are compiled by
// recursion; a tree nested deeper than kMaxCompileDepth levels (counting the
// tags that control-flow attributes stand for) fails with a Value error
// instead of exhausting the stack.
#ifndef DRAVO_TEMPLATE_COMPILER_H_
#define DRAVO_TEMPLATE_COMPILER_H_

#include <cstddef>
#include <string>

#include "syntax_tree/template.h"
#include "template/compile_error.h"
#include "template/compiled_value.h"

namespace dravo::template_compiler {

inline constexpr std::size_t kMaxCompileDepth = 512;

// Appends "[" + the compiled values + ",]" (or "[]") to `out`, written in one
// pass. On failure `out` holds a partial list. When `nesting` is given it
// receives a bound on how deep the list's brackets nest: never below the
// truth, and close to it (PythonWriter::kNestingBelowList above its deepest
// body list).
CompileResult<void> compile_template_python(const syntax_tree::Template& tree, std::string& out,
                                            std::size_t* nesting = nullptr);

// The same values, each item of the list as a Code value holding its
// rendering: render_python_list() of the result is the list above.
CompileResult<CompiledValues> compile_template_nodes(const syntax_tree::Template& tree);

}  // namespace dravo::template_compiler

#endif  // DRAVO_TEMPLATE_COMPILER_H_
