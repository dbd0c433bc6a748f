#include "template/expression_memo.h"

#include <utility>

#include "template/python_adapter.h"

namespace dravo::template_parser {
namespace {

// The remembered facts of `text`, or those `analyse` finds, remembered when
// it succeeds.
template <class Facts, class Memo, class Analyse>
std::expected<const Facts*, std::string> remembered(Memo& memo, std::string_view text,
                                                    Analyse&& analyse) {
  if (auto found = memo.find(text); found != memo.end()) return &found->second;
  std::expected<Facts, std::string> facts = analyse(text);
  if (!facts) return std::unexpected(std::move(facts).error());
  return &memo.emplace(std::string(text), std::move(*facts)).first->second;
}

}  // namespace

ExpressionMemo::ExpressionMemo(std::shared_ptr<const ExpressionLanguage> language)
    : language_(std::move(language)), python_(std::make_shared<PythonLanguage>()) {}

std::expected<const ExpressionAnalysis*, std::string> ExpressionMemo::parse_expression(
    std::string_view text) {
  return remembered<ExpressionAnalysis>(
      expressions_, text, [&](std::string_view t) { return language_->parse_expression(t); });
}

std::expected<const LoopAnalysis*, std::string> ExpressionMemo::extract_loop_variables(
    std::string_view each) {
  return remembered<LoopAnalysis>(
      loops_, each, [&](std::string_view t) { return language_->extract_loop_variables(t); });
}

std::expected<const ExpressionAnalysis*, std::string> ExpressionMemo::parse_python_expression(
    std::string_view text) {
  return remembered<ExpressionAnalysis>(
      python_expressions_, text, [&](std::string_view t) { return python_->parse_expression(t); });
}

}  // namespace dravo::template_parser
