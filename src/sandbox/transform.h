// The sandbox's entry points: one Python expression in, its sandboxed
// rewrite and what it reads, assigns and comments out.
//
//   auto out = transform_expression("a + f(b)  # sum");
//   if (!out) return out.error();          // "Parse error: ..." or "Validation Error: ..."
//   out->variable_references;              // a, f, b with positions
//   out->comments;                         // "# sum"
//
//   auto text = sandbox_source("my_var + 1");
//   // "variable(context, source, (0, 6), 'my_var') + 1"
//
// The source is parsed inside the wrapper "(\n" ... "\n)", so a source spread
// over several lines is one expression, and so is "x) + (y". Every position
// reported refers to the source itself.
#ifndef DRAVO_SANDBOX_TRANSFORM_H_
#define DRAVO_SANDBOX_TRANSFORM_H_

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "python_syntax/ast.h"
#include "sandbox/records.h"

namespace dravo::sandbox {

// Bytes of the wrapper before the source.
inline constexpr uint32_t kWrapperPrefixLength = 2;

struct TransformOutput {
  // The rewritten tree; its ranges are in the wrapped text.
  python_syntax::Expr expression;
  // Free variable reads and assignment-expression targets, by start offset.
  std::vector<NameRecord> variable_references;
  std::vector<NameRecord> assigned_names;
  // "#" comments in source order.
  std::vector<CommentRecord> comments;
};

// Parses and rewrites `source`. The error is the whole message: a parse
// failure ("Parse error: ... at byte range S..E[: 'slice']"), which includes
// what CPython refuses only after parsing (compile_checks.h), or the last
// validation message of the rewrite.
std::expected<TransformOutput, std::string> transform_expression(std::string_view source);

// What `transform_expression` finds, without rewriting: the same names,
// comments and failures; `expression` is left empty.
std::expected<TransformOutput, std::string> analyze_expression(std::string_view source);
// The same through the syntax tree alone, for a caller that has already
// found that read_simple_expression refuses `source`.
std::expected<TransformOutput, std::string> analyze_expression_tree(std::string_view source);

// The sandboxed rewrite of `source` as Python source text, or the message of
// `transform_expression`, or "Parse error: too many nested parentheses ..."
// when the rewrite would nest deeper than the 200 brackets CPython compiles
// (each helper call nests its operands one level deeper).
std::expected<std::string, std::string> sandbox_source(std::string_view source);

// The same, written to `out` (replacing what it held) so that a caller can
// keep one buffer for many sources; on failure `out` holds no result.
std::expected<void, std::string> write_sandbox_source(std::string_view source, std::string& out);

}  // namespace dravo::sandbox

#endif  // DRAVO_SANDBOX_TRANSFORM_H_
