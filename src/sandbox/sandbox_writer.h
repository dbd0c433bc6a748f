// Writes the sandboxed source of a parsed expression in one pass.
//
// The result is exactly what `SandboxTransformer` (rewriter.h) and
// `python_syntax::generate_source` give together: the helper calls are
// written where the nodes they replace stand, straight from the parsed
// tree, without building them as nodes first. That saves the allocations
// and moves of a second tree, which cost more than parsing.
#ifndef DRAVO_SANDBOX_SANDBOX_WRITER_H_
#define DRAVO_SANDBOX_SANDBOX_WRITER_H_

#include <cstdint>
#include <string>

#include "python_syntax/ast.h"

namespace dravo::sandbox {

// Appends the sandboxed source of `expr` to `out`; `offset` is the number of
// bytes of the parsed text before the caller's source. Returns false, with
// `out` unfinished, when the rewrite refuses the expression; the writer does
// not say why (the transformer's message depends on its visiting order).
bool write_sandboxed_source(const python_syntax::Expr& expr, uint32_t offset, std::string& out);

}  // namespace dravo::sandbox

#endif  // DRAVO_SANDBOX_SANDBOX_WRITER_H_
