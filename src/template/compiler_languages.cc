#include "template/compiler_languages.h"

#include <utility>

namespace dravo::template_compiler {

std::string generate_python_code(CompiledValues values) {
  return "def generate_template():\n    body = " + render_python_list(values) +
         "\n    return body\n";
}

std::expected<std::string, std::string> generate_code(
    const template_parser::ExpressionLanguage& language, CompiledValues values) {
  if (std::optional<std::string_view> failure = language.code_generation_failure()) {
    return std::unexpected(std::string(*failure));
  }
  return generate_python_code(std::move(values));
}

}  // namespace dravo::template_compiler
