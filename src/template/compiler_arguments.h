// Argument shapes shared by every runtime call that the compiler emits.
#ifndef DRAVO_TEMPLATE_COMPILER_ARGUMENTS_H_
#define DRAVO_TEMPLATE_COMPILER_ARGUMENTS_H_

#include <cstddef>
#include <span>

#include "syntax_tree/token.h"
#include "template/compiled_value.h"

namespace dravo::template_compiler {

// Code("source"): the first argument of every node and attribute call.
CompiledValue source_argument();

// (start, end,): a byte range of the template text.
CompiledValue span_argument(std::size_t start, std::size_t end);
CompiledValue span_argument(const syntax_tree::Token& token);

// A tuple of one Str per token, as written, duplicates kept.
CompiledValue raw_names(std::span<const syntax_tree::Token> tokens);
// A tuple of one Str per NFKC-normalised name, first occurrence kept.
CompiledValue unique_names(std::span<const syntax_tree::Token> tokens);

}  // namespace dravo::template_compiler

#endif  // DRAVO_TEMPLATE_COMPILER_ARGUMENTS_H_
