#include "template/compiler_languages.h"

#include <utility>

namespace dravo::template_compiler {

std::string generate_python_code(CompiledValues values) {
  // Rendered straight after the header: the body can be megabytes, and
  // joining the pieces afterwards would copy it once more.
  std::string out = "def generate_template():\n    body = ";
  append_python_value(out, list(std::move(values)));
  out += "\n    return body\n";
  return out;
}

std::expected<std::string, std::string> generate_code(
    const template_parser::ExpressionLanguage& language, CompiledValues values) {
  if (std::optional<std::string_view> failure = language.code_generation_failure()) {
    return std::unexpected(std::string(*failure));
  }
  return generate_python_code(std::move(values));
}

}  // namespace dravo::template_compiler
