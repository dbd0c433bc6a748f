#include "template/expression_memo.h"

#include <algorithm>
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

void ExpressionMemo::reserve_for(std::size_t bytes) {
  // About one distinct expression per 200 bytes of a page, and a loop
  // clause per 2 KB; bounded, as the tables grow on their own past it.
  expressions_.reserve(std::min<std::size_t>(bytes / 200, 4096));
  loops_.reserve(std::min<std::size_t>(bytes / 2048, 512));
}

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
