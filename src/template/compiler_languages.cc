#include "template/compiler_languages.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "template/compiler.h"
#include "template/python_nesting.h"

namespace dravo::template_compiler {
namespace {

constexpr std::string_view kHeader = "def generate_template():\n    body = ";
constexpr std::string_view kFooter = "\n    return body\n";

// Takes the deepest values of the body out into names assigned before it
// when the body nests deeper than Python parses (template/python_nesting.h).
void keep_nesting_parsable(std::string& out) {
  const std::string_view body =
      std::string_view(out).substr(kHeader.size(), out.size() - kHeader.size() - kFooter.size());
  std::optional<FlatExpression> flat = flatten_python_nesting(body);
  if (!flat) return;
  constexpr std::string_view kDefinition = "def generate_template():\n";
  std::string flattened(kDefinition);
  flattened += flat->assignments;
  flattened += kHeader.substr(kDefinition.size());
  flattened += flat->expression;
  flattened += kFooter;
  out = std::move(flattened);
}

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
  keep_nesting_parsable(out);
  return out;
}

CompileResult<std::string> compile_python_source(const syntax_tree::Template& tree) {
  std::string out(kHeader);
  std::size_t nesting = 0;
  DRAVO_COMPILE_TRY(compile_template_python(tree, out, &nesting));
  out += kFooter;
  // Nearly every template nests a few levels: the exact count is taken only
  // for one that may be too deep.
  if (nesting > kMaxPythonNesting) keep_nesting_parsable(out);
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
