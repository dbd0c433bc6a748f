// Rendering compiled values as host-language source.
//
// Only Python is generated; for it the result is one function:
//
//   def generate_template():
//       body = [<values>,]
//       return body
//
// which the caller runs in a namespace that supplies `source` and the runtime
// node constructors. The language of a compile is named and made exactly as
// for a parse (template/expression_language.h); the other template languages
// are recognised but fail with their code-generation message.
#ifndef DRAVO_TEMPLATE_COMPILER_LANGUAGES_H_
#define DRAVO_TEMPLATE_COMPILER_LANGUAGES_H_

#include <expected>
#include <string>

#include "syntax_tree/template.h"
#include "template/compile_error.h"
#include "template/compiled_value.h"
#include "template/expression_language.h"

namespace dravo::template_compiler {

// The Python source of generate_template() returning `values`.
std::string generate_python_code(CompiledValues values);

// The same source for the compiled `tree`, written in one pass: equal to
// generate_python_code(*compile_template_nodes(tree)), or its error.
CompileResult<std::string> compile_python_source(const syntax_tree::Template& tree);

// Source in `language`, or the message of a language that cannot generate.
std::expected<std::string, std::string> generate_code(
    const template_parser::ExpressionLanguage& language, CompiledValues values);

}  // namespace dravo::template_compiler

#endif  // DRAVO_TEMPLATE_COMPILER_LANGUAGES_H_
