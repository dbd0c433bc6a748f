#include "template/expression_memo.h"

#include <utility>

namespace dravo::template_parser {
namespace {

// The remembered facts of `text`, or those `analyse` finds, remembered when
// it succeeds.
template <class Facts, class Memo, class Analyse>
std::expected<Facts, std::string> remembered(Memo& memo, std::string_view text,
                                             Analyse&& analyse) {
  if (auto found = memo.find(text); found != memo.end()) return found->second;
  std::expected<Facts, std::string> facts = analyse(text);
  if (facts) memo.emplace(std::string(text), *facts);
  return facts;
}

}  // namespace

std::expected<ExpressionAnalysis, std::string> MemoizedLanguage::parse_expression(
    std::string_view text) const {
  return remembered<ExpressionAnalysis>(
      expressions_, text, [&](std::string_view t) { return language_->parse_expression(t); });
}

std::expected<LoopAnalysis, std::string> MemoizedLanguage::extract_loop_variables(
    std::string_view each) const {
  return remembered<LoopAnalysis>(
      loops_, each, [&](std::string_view t) { return language_->extract_loop_variables(t); });
}

}  // namespace dravo::template_parser
