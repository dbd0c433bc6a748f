/*
 * Turns a rule number into its name for messages, from the same list as the enum so names and
 * numbers stay in step; numbers outside the list give "?".
 */
#include "grammar/rule.h"

#include <array>

namespace dravo::grammar {
namespace {

constexpr std::array<std::string_view, kRuleCount> kNames = {
#define DRAVO_GRAMMAR_RULE_NAME(id, name, kind) name,
    DRAVO_GRAMMAR_RULES(DRAVO_GRAMMAR_RULE_NAME)
#undef DRAVO_GRAMMAR_RULE_NAME
};

static_assert(static_cast<std::size_t>(Rule::WHITESPACE) + 1 == kRuleCount);

}  // namespace

std::string_view fmt_rule(Rule rule) {
  auto index = static_cast<std::size_t>(rule);
  return index < kRuleCount ? kNames[index] : std::string_view("?");
}

}  // namespace dravo::grammar
