#include "grammar/rule.h"

#include <array>

namespace dravo::grammar {
namespace {

constexpr RuleKind N = RuleKind::kNormal;
constexpr RuleKind A = RuleKind::kAtomic;
constexpr RuleKind C = RuleKind::kCompoundAtomic;
constexpr RuleKind S = RuleKind::kSilent;

struct RuleInfo {
  std::string_view name;
  RuleKind kind;
};

constexpr std::array<RuleInfo, kRuleCount> kRules = {{
#define DRAVO_GRAMMAR_RULE_INFO(id, name, kind) {name, kind},
    DRAVO_GRAMMAR_RULES(DRAVO_GRAMMAR_RULE_INFO)
#undef DRAVO_GRAMMAR_RULE_INFO
}};

static_assert(static_cast<std::size_t>(Rule::WHITESPACE) + 1 == kRuleCount);

}  // namespace

std::string_view fmt_rule(Rule rule) {
  auto index = static_cast<std::size_t>(rule);
  return index < kRuleCount ? kRules[index].name : std::string_view("?");
}

RuleKind rule_kind(Rule rule) {
  auto index = static_cast<std::size_t>(rule);
  return index < kRuleCount ? kRules[index].kind : RuleKind::kSilent;
}

}  // namespace dravo::grammar
