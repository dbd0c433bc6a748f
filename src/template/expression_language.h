// The expression languages of templates.
//
// Everything the parser needs to know about the language of `{{ }}`
// expressions, expression-valued attributes and loop clauses goes through an
// ExpressionLanguage. Only Python is implemented; the other four languages
// fail every operation with a fixed message, so a template written for them
// parses only while nothing in it needs an expression analysed.
//
//   auto language = create_expression_language(TemplateLanguage::kPython);
//   auto analysis = language->parse_expression("user.name  # shown");
//   // analysis->variable_references: user (0..4, line 1, column 1)
//
// Positions in the results are relative to the analysed text: offset 0 is
// its first byte, line 1 its first line; lines end at LF only (a CR is an
// ordinary character) and columns count characters.
#ifndef DRAVO_TEMPLATE_EXPRESSION_LANGUAGE_H_
#define DRAVO_TEMPLATE_EXPRESSION_LANGUAGE_H_

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "grammar/text_position.h"
#include "syntax_tree/list.h"
#include "syntax_tree/text_store.h"
#include "syntax_tree/token.h"

namespace dravo::template_parser {

enum class TemplateLanguage : std::uint8_t {
  kPython = 0,
  kPhp = 1,
  kJavaScript = 2,
  kGo = 3,
  kRust = 4,
  kAbsent = 5,  // no language given: treated as Python
};

// None gives Python; otherwise the exact (case-sensitive) names "python",
// "php", "js", "javascript", "go" and "rust". Anything else is the message
// "Unknown language: '{}'. Supported: python, js, php, go, rust".
std::expected<TemplateLanguage, std::string> parse_language_name(
    std::optional<std::string_view> name);

// The tokens of an analysis view the analysed text, which the caller keeps
// alive while it uses them; a token text that is not a slice of it (none in
// practice) is a copy in `kept`, shared by the copies of the analysis.
struct ExpressionAnalysis {
  syntax_tree::List<syntax_tree::Token> variable_references;  // free reads, by start
  syntax_tree::List<syntax_tree::Token> assigned_names;       // `:=` targets
  syntax_tree::List<syntax_tree::Comment> comments;           // `#` comments, in order
  std::shared_ptr<syntax_tree::TextStore> kept;         // usually null
};

struct LoopAnalysis {
  syntax_tree::List<syntax_tree::Token> loop_variables;  // bound by the `for` targets
  syntax_tree::List<syntax_tree::Token> used_variables;  // read by iterables and conditions
  std::shared_ptr<syntax_tree::TextStore> kept;    // usually null
};

class ExpressionLanguage {
 public:
  virtual ~ExpressionLanguage() = default;
  // The names an expression reads and assigns and its comments, or a message.
  virtual std::expected<ExpressionAnalysis, std::string> parse_expression(
      std::string_view text) const = 0;
  // The loop clause of a `d-for` ("item in items"), or a message.
  virtual std::expected<LoopAnalysis, std::string> extract_loop_variables(
      std::string_view each) const = 0;
  // The failure of code generation for a language that has none; absent for
  // a language that generates code (Python).
  virtual std::optional<std::string_view> code_generation_failure() const = 0;
};

// The stateless language object of a parse or compile: Python for kPython
// and kAbsent (and any value outside the enumeration).
std::shared_ptr<const ExpressionLanguage> create_expression_language(TemplateLanguage language);

// 1-based line and column of `offset` (clamped to the text) with lines ending
// at LF only and columns counting characters.
grammar::LineColumn line_column_at(std::string_view text, std::size_t offset);

}  // namespace dravo::template_parser

#endif  // DRAVO_TEMPLATE_EXPRESSION_LANGUAGE_H_
