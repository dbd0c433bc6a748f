// The expression analyses of one parse, each distinct text analysed once.
//
// Templates repeat their expressions: `item.id`, `row.label` or a loop
// clause such as "row in rows" come back in every section of a page. The
// answers of a language depend on the text alone, so a parse asks the
// language once per distinct text and reads the remembered facts for every
// repetition. Only successes are remembered: a failure ends the parse.
//
//   ExpressionMemo memo(create_expression_language(TemplateLanguage::kPython));
//   memo.parse_expression("item.id");  // analysed
//   memo.parse_expression("item.id");  // the same facts, not analysed again
//
// One memo serves one parse (and the templates nested in its attribute
// values) on one thread; its memory grows with the distinct texts of that
// parse and is released with it. The facts it hands out stay where they are
// for its lifetime.
#ifndef DRAVO_TEMPLATE_EXPRESSION_MEMO_H_
#define DRAVO_TEMPLATE_EXPRESSION_MEMO_H_

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "template/expression_language.h"

namespace dravo::template_parser {

class ExpressionMemo {
 public:
  explicit ExpressionMemo(std::shared_ptr<const ExpressionLanguage> language);

  // Room for the distinct texts of a template of `bytes` bytes, so that the
  // tables are not rebuilt as they fill.
  void reserve_for(std::size_t bytes);

  // The language's parse_expression and extract_loop_variables of `text`.
  std::expected<const ExpressionAnalysis*, std::string> parse_expression(std::string_view text);
  std::expected<const LoopAnalysis*, std::string> extract_loop_variables(std::string_view each);
  // Python's parse_expression of `text`, whatever the language of the parse
  // (fill-data names are Python names in every language).
  std::expected<const ExpressionAnalysis*, std::string> parse_python_expression(
      std::string_view text);

 private:
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>()(text);
    }
  };
  template <class Facts>
  using Memo = std::unordered_map<std::string, Facts, TextHash, std::equal_to<>>;

  std::shared_ptr<const ExpressionLanguage> language_;
  std::shared_ptr<const ExpressionLanguage> python_;
  Memo<ExpressionAnalysis> expressions_;
  Memo<LoopAnalysis> loops_;
  Memo<ExpressionAnalysis> python_expressions_;
};

}  // namespace dravo::template_parser

#endif  // DRAVO_TEMPLATE_EXPRESSION_MEMO_H_
