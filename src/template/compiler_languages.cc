#include "template/compiler_languages.h"

#include <utility>

namespace dravo::template_compiler {

std::optional<CodeLanguage> code_language_from_name(std::string_view name) {
  if (name == "python") return CodeLanguage::Python;
  if (name == "js" || name == "javascript") return CodeLanguage::JavaScript;
  if (name == "php") return CodeLanguage::Php;
  if (name == "go") return CodeLanguage::Go;
  if (name == "rust") return CodeLanguage::Rust;
  return std::nullopt;
}

std::string unknown_language_message(std::string_view name) {
  return "Unknown language: '" + std::string(name) + "'. Supported: python, js, php, go, rust";
}

std::string generate_python_code(CompiledValues values) {
  return "def generate_template():\n    body = " + render_python_list(values) +
         "\n    return body\n";
}

std::expected<std::string, std::string> generate_code(CodeLanguage language,
                                                      CompiledValues values) {
  switch (language) {
    case CodeLanguage::Python: return generate_python_code(std::move(values));
    case CodeLanguage::JavaScript:
      return std::unexpected("JavaScript code generation is not yet implemented");
    case CodeLanguage::Php: return std::unexpected("PHP code generation is not yet implemented");
    case CodeLanguage::Go: return std::unexpected("Go code generation is not yet implemented");
    case CodeLanguage::Rust: return std::unexpected("Rust code generation is not yet implemented");
  }
  return std::unexpected("unknown code language");
}

}  // namespace dravo::template_compiler
