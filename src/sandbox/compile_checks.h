// The checks that CPython makes after parsing an expression, made before the
// sandbox rewrites it.
//
// The parser takes what CPython's `ast.parse` takes; some of that CPython's
// compiler then refuses (a parameter named twice, a repeated keyword
// argument, a binding of __debug__, an assignment expression in a
// comprehension's iterable, a starred replacement field). The sandbox's
// output keeps those constructs, so the host's compile of it would fail late
// or, for the assignment expression, quietly allow what Python forbids. The
// sandbox refuses them itself, with CPython's message at the construct.
//
// Two more refusals keep the output compilable: an assignment expression
// whose target is a parenthesised name (which CPython's parser refuses, and
// ours takes as a name), and a parameter, keyword argument or comprehension
// variable written in compatibility characters that normalise to a keyword
// (`lambda ｉｆ: 1`), which the output would have to write as the keyword.
#ifndef DRAVO_SANDBOX_COMPILE_CHECKS_H_
#define DRAVO_SANDBOX_COMPILE_CHECKS_H_

#include <optional>

#include "python_syntax/ast.h"
#include "python_syntax/syntax_error.h"

namespace dravo::sandbox {

// The failure CPython would report first for `expr` (its parser's, then its
// symbol table's, then its compiler's), or, when CPython accepts it, a
// keyword written in other characters where the output needs a name; none
// when the expression compiles. Ranges are those of the parsed text.
std::optional<python_syntax::SyntaxError> find_compile_error(const python_syntax::Expr& expr);

}  // namespace dravo::sandbox

#endif  // DRAVO_SANDBOX_COMPILE_CHECKS_H_
