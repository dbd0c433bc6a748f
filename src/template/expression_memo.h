// An expression language that remembers its answers for the length of one
// parse.
//
// Templates repeat their expressions: `item.id`, `row.label` or a loop
// clause such as "row in rows" come back in every section of a page. The
// answers of a language depend on the text alone, so a parse asks the
// language once per distinct text and copies the remembered facts for every
// repetition. Only successes are remembered: a failure ends the parse.
//
//   auto memo = std::make_shared<MemoizedLanguage>(
//       create_expression_language(TemplateLanguage::kPython));
//   memo->parse_expression("item.id");  // analysed
//   memo->parse_expression("item.id");  // copied
//
// One object serves one parse (and the templates nested in its attribute
// values) on one thread; its memory grows with the distinct texts of that
// parse and is released with it.
#ifndef DRAVO_TEMPLATE_EXPRESSION_MEMO_H_
#define DRAVO_TEMPLATE_EXPRESSION_MEMO_H_

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "template/expression_language.h"

namespace dravo::template_parser {

class MemoizedLanguage final : public ExpressionLanguage {
 public:
  explicit MemoizedLanguage(std::shared_ptr<const ExpressionLanguage> language)
      : language_(std::move(language)) {}

  std::expected<ExpressionAnalysis, std::string> parse_expression(
      std::string_view text) const override;
  std::expected<LoopAnalysis, std::string> extract_loop_variables(
      std::string_view each) const override;
  std::optional<std::string_view> code_generation_failure() const override {
    return language_->code_generation_failure();
  }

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
  mutable Memo<ExpressionAnalysis> expressions_;
  mutable Memo<LoopAnalysis> loops_;
};

}  // namespace dravo::template_parser

#endif  // DRAVO_TEMPLATE_EXPRESSION_MEMO_H_
