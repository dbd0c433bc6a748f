// Fuzzes the Python expression parser: any input must give a tree or a
// syntax error (no crash, no unbounded recursion), and a tree's generated
// source must parse again to the same generated source.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "python_syntax/ast.h"
#include "python_syntax/generator.h"
#include "python_syntax/line_index.h"
#include "python_syntax/parser.h"

namespace ps = dravo::python_syntax;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  auto parsed = ps::parse_expression(source);
  if (!parsed) {
    const ps::SyntaxError& e = parsed.error();
    if (e.range.start > e.range.end || e.range.end > size) std::abort();
    if (e.description.find("byte range") != std::string::npos) std::abort();
    return 0;
  }
  for (const ps::Token& t : parsed->tokens) {
    if (t.range.start > t.range.end || t.range.end > size) std::abort();
  }
  ps::LineIndex index(source);
  (void)index.line_column(parsed->expression.range.start);
  (void)ps::debug_string(parsed->expression);

  // A top-level assignment or yield expression is printed without
  // parentheses, which eval mode refuses; the wrapper gives them back. The generator may add
  // parentheses the source did not have, so near the nesting limit the
  // output may be refused for its depth alone.
  const std::string generated = ps::generate_source(parsed->expression);
  const ps::ExprKind kind = parsed->expression.kind();
  const bool wrap = kind == ps::ExprKind::kNamedExpr || kind == ps::ExprKind::kYield ||
                    kind == ps::ExprKind::kYieldFrom;
  auto again = ps::parse_expression(wrap ? "(\n" + generated + "\n)" : generated);
  if (!again && again.error().description.find("nested") != std::string::npos) return 0;
  if (!again) std::abort();
  if (ps::generate_source(again->expression) != generated) std::abort();
  return 0;
}
