// The Python expression language: expressions are analysed by the sandbox,
// which reports the free names an expression reads, the names it assigns and
// its comments. Only those facts are kept, never the rewritten expression.
//
//   PythonLanguage python;
//   python.extract_loop_variables("x in range(3) for y in range(x) if x > y");
//   // loop variables x, y; used variables range, range
#ifndef DRAVO_TEMPLATE_PYTHON_ADAPTER_H_
#define DRAVO_TEMPLATE_PYTHON_ADAPTER_H_

#include "template/expression_language.h"

namespace dravo::template_parser {

class PythonLanguage final : public ExpressionLanguage {
 public:
  // The sandbox's positions are passed on as it counted them (lines end at
  // LF, CR LF and a lone CR), and its message unchanged ("Parse error: ..."
  // or "Validation Error: ..."). A text that holds no expression (empty,
  // blank or only comments) is refused as the sandbox refuses it: "Parse
  // error: expected an expression at byte range N..N".
  std::expected<ExpressionAnalysis, std::string> parse_expression(
      std::string_view text) const override;

  // `each` is read as the clauses of a generator expression, "(None for "
  // each ")": the targets of every clause are the loop variables; the
  // iterables and conditions are analysed like expressions, each seeing the
  // names bound by the clauses before it (a condition also its own).
  std::expected<LoopAnalysis, std::string> extract_loop_variables(
      std::string_view each) const override;

  std::optional<std::string_view> code_generation_failure() const override {
    return std::nullopt;
  }
};

}  // namespace dravo::template_parser

#endif  // DRAVO_TEMPLATE_PYTHON_ADAPTER_H_
