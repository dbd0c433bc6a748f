#include "template/compiler_languages.h"

#include <string_view>
#include <variant>
#include <utility>

#include "template/compiler.h"

namespace dravo::template_compiler {
namespace {

constexpr std::string_view kHeader = "def generate_template():\n    body = ";
constexpr std::string_view kFooter = "\n    return body\n";

}  // namespace

std::string generate_python_code(CompiledValues values) {
  // Rendered straight after the header: the body can be megabytes, and
  // joining the pieces afterwards would copy it once more.
  std::string out(kHeader);
  // Room for the items that are code already (a compile's are), so that
  // the buffer grows once.
  std::size_t size = out.size() + kFooter.size() + 3;
  for (const CompiledValue& value : values) {
    if (const auto* code = std::get_if<CompiledValue::Code>(&value.variant)) {
      size += code->text.size() + 2;
    }
  }
  out.reserve(size);
  append_python_value(out, list(std::move(values)));
  out += kFooter;
  return out;
}

CompileResult<std::string> compile_python_source(const syntax_tree::Template& tree) {
  std::string out(kHeader);
  DRAVO_COMPILE_TRY(compile_template_python(tree, out));
  out += kFooter;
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
