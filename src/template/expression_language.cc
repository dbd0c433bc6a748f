/*
 * Turns a user-given language name into a TemplateLanguage, and a TemplateLanguage into the
 * ExpressionLanguage object a parse uses. Python gets a PythonLanguage. PHP, JavaScript, Go and
 * Rust each get an UnimplementedLanguage built from three fixed messages, which it returns as the
 * error of parse_expression and extract_loop_variables and as its code generation failure. The
 * usual order is parse_language_name, then create_expression_language on its result;
 * line_column_at forwards position lookups to the grammar.
 */
#include "template/expression_language.h"

#include "template/python_adapter.h"

namespace dravo::template_parser {
namespace {

// A language whose operations are not built: each fails with its message.
class UnimplementedLanguage final : public ExpressionLanguage {
 public:
  // Takes views, not copies: every call below passes string literals, whose static storage
  // outlives the object.
  constexpr UnimplementedLanguage(std::string_view parse, std::string_view loop,
                                  std::string_view generate)
      : parse_(parse), loop_(loop), generate_(generate) {}

  std::expected<ExpressionAnalysis, std::string> parse_expression(
      std::string_view /*text*/) const override {
    // Each call copies the message into a fresh std::string, so every caller owns its error text.
    return std::unexpected(std::string(parse_));
  }
  std::expected<LoopAnalysis, std::string> extract_loop_variables(
      std::string_view /*each*/) const override {
    return std::unexpected(std::string(loop_));
  }
  // A present value tells callers that this language cannot generate code.
  std::optional<std::string_view> code_generation_failure() const override { return generate_; }

 private:
  std::string_view parse_;
  std::string_view loop_;
  std::string_view generate_;
};

std::shared_ptr<const ExpressionLanguage> php_language() {
  return std::make_shared<UnimplementedLanguage>(
      "PHP expression parsing is not yet implemented",
      "PHP foreach loop variable extraction is not yet implemented",
      "PHP code generation is not yet implemented");
}

std::shared_ptr<const ExpressionLanguage> javascript_language() {
  return std::make_shared<UnimplementedLanguage>(
      "JavaScript/TypeScript expression parsing is not yet implemented",
      "JavaScript for-loop variable extraction is not yet implemented",
      "JavaScript code generation is not yet implemented");
}

std::shared_ptr<const ExpressionLanguage> go_language() {
  return std::make_shared<UnimplementedLanguage>(
      "Go expression parsing is not yet implemented. Expressions use Expr or CEL-Go syntax, "
      "not raw Go code.",
      "Go for-loop variable extraction is not yet implemented. Expressions use Expr or CEL-Go "
      "syntax, not raw Go code.",
      "Go code generation is not yet implemented");
}

std::shared_ptr<const ExpressionLanguage> rust_language() {
  return std::make_shared<UnimplementedLanguage>(
      "Rust expression parsing is not yet implemented. Expressions use CEL-Rust, fasteval, or "
      "evalexpr syntax, not raw Rust code.",
      "Rust for-loop variable extraction is not yet implemented. Expressions use CEL-Rust, "
      "fasteval, or evalexpr syntax, not raw Rust code.",
      "Rust code generation is not yet implemented");
}

}  // namespace

std::expected<TemplateLanguage, std::string> parse_language_name(
    std::optional<std::string_view> name) {
  // The absent check comes first, so *name below is read only when a name is present; an absent
  // name and "python" both give Python, while "Python" falls through to the error.
  if (!name || *name == "python") return TemplateLanguage::kPython;
  if (*name == "php") return TemplateLanguage::kPhp;
  if (*name == "js" || *name == "javascript") return TemplateLanguage::kJavaScript;
  if (*name == "go") return TemplateLanguage::kGo;
  if (*name == "rust") return TemplateLanguage::kRust;
  return std::unexpected("Unknown language: '" + std::string(*name) +
                         "'. Supported: python, js, php, go, rust");
}

std::shared_ptr<const ExpressionLanguage> create_expression_language(TemplateLanguage language) {
  switch (language) {
    case TemplateLanguage::kPhp:
      return php_language();
    case TemplateLanguage::kJavaScript:
      return javascript_language();
    case TemplateLanguage::kGo:
      return go_language();
    case TemplateLanguage::kRust:
      return rust_language();
    // Covers kPython, kAbsent and any out-of-range value cast to the enumeration, so every value
    // yields a language; each call makes a new PythonLanguage.
    default:
      return std::make_shared<PythonLanguage>();
  }
}

grammar::LineColumn line_column_at(std::string_view text, std::size_t offset) {
  // Only forwards, so the clamping and the LF-only line rule are those of grammar::line_column.
  return grammar::line_column(text, offset);
}

}  // namespace dravo::template_parser
