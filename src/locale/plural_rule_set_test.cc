#include "locale/plural_rule_set.h"

#include <gtest/gtest.h>

#include <string>

namespace dravo::i18n {
namespace {

std::string select(const PluralRuleSet& rules, std::string_view value) {
  const auto operands = PluralOperands::of_plain(value);
  EXPECT_TRUE(operands) << value;
  return operands ? std::string(rules.select(*operands)) : "";
}

// The same rules written as CLDR's data files write them and as ICU prints
// them read alike.
TEST(PluralRuleSetTest, BothSyntaxesReadAlike) {
  const std::string_view texts[] = {
      "one: v = 0 and i % 10 = 1 and i % 100 != 11 @integer 1, 21, 31, 41, 51, 61, 71, 81, "
      "101, 1001, …; few: v = 0 and i % 10 = 2..4 and i % 100 != 12..14 @integer 2~4; "
      "many: v = 0 and i % 10 = 0 or v = 0 and i % 10 = 5..9 or v = 0 and i % 100 = 11..14; "
      "other: @decimal 0.0~1.5",
      "few: v  in 0..0 and i mod 10 in 2..4 and i mod 100 not in 12..14; many: v  in 0..0 and "
      "i mod 10 in 0..0 or v  in 0..0 and i mod 10 in 5..9 or v  in 0..0 and i mod 100 in "
      "11..14; one: v  in 0..0 and i mod 10 in 1..1 and i mod 100 not in 11..11; other: ",
  };
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"1", "one"},   {"21", "one"},   {"11", "many"},  {"2", "few"},    {"12", "many"},
      {"5", "many"},  {"0", "many"},   {"1.5", "other"}, {"22", "few"},  {"111", "many"},
      {"12345678901234567891", "one"}, {"12345678901234567811", "many"},
  };
  for (const std::string_view text : texts) {
    const auto rules = PluralRuleSet::parse(text);
    ASSERT_TRUE(rules) << text;
    for (const auto& [value, expected] : cases) {
      EXPECT_EQ(select(*rules, value), expected) << text.substr(0, 20) << " " << value;
    }
  }
}

TEST(PluralRuleSetTest, Relations) {
  struct Case {
    std::string_view rule, value, expected;
  };
  const Case cases[] = {
      // "=" and "in" hold integers only; "within" holds what lies between.
      {"one: n = 1", "1", "one"},
      {"one: n = 1", "1.0", "one"},
      {"one: n = 1", "1.5", "other"},
      {"one: n in 0..2", "1.5", "other"},
      {"one: n within 0..2", "1.5", "one"},
      {"one: n within 0..2", "2.5", "other"},
      {"one: n within 0..2", "2", "one"},
      {"one: n not within 0..2", "2.5", "one"},
      {"one: n != 1", "1.5", "one"},
      {"one: n is not 1", "1", "other"},
      {"one: n is 1", "1.5", "other"},
      // The fraction stays with a remainder of n.
      {"one: n % 10 = 1", "21", "one"},
      {"one: n % 10 = 1", "21.5", "other"},
      {"one: n % 10 within 1..2", "21.5", "one"},
      // Lists of values and ranges; huge numbers lie in no range.
      {"few: i = 2,3,5..7", "6", "few"},
      {"few: i = 2,3,5..7", "4", "other"},
      {"few: i != 0..4294967295", "99999999999999999999", "few"},
      {"few: i = 0..4294967295", "99999999999999999999", "other"},
      // "and" binds tighter than "or"; the first rule that holds wins.
      {"one: i = 1 and v = 0 or i = 0 and v != 0", "0.5", "one"},
      {"one: i = 1 and v = 0 or i = 0 and v != 0", "1.5", "other"},
      {"one: i = 1; two: i = 1", "1", "one"},
      // The compact exponent of a plain decimal is 0.
      {"many: e = 0 and i != 0 and i % 1000000 = 0 and v = 0 or e != 0..5", "3000000", "many"},
      {"many: c != 0..5", "3000000", "other"},
      // An "other" rule is never consulted, even first.
      {"other: ; one: n = 1", "1", "one"},
      {"one: ", "7", "one"},
  };
  for (const Case& c : cases) {
    const auto rules = PluralRuleSet::parse(c.rule);
    ASSERT_TRUE(rules) << c.rule;
    EXPECT_EQ(select(*rules, c.value), c.expected) << c.rule << " / " << c.value;
  }
}

TEST(PluralRuleSetTest, MalformedTextIsRefused) {
  for (const std::string_view text :
       {"one", "one n = 1", "one: x = 1", "one: n = ", "one: n = 1..", "one: n = 2..1",
        "one: n % 0 = 1", "one: n = 1 and", "one: n = 4294967296", "one: n 1", "one: n = 1 ;;",
        "One: n = 1", "one: n = 1 two: n = 2", "one: nn = 1", "one: not n = 1"}) {
    EXPECT_FALSE(PluralRuleSet::parse(text)) << text;
  }
  EXPECT_TRUE(PluralRuleSet::parse(""));
  EXPECT_TRUE(PluralRuleSet::parse("other: @integer 0~15"));
}

}  // namespace
}  // namespace dravo::i18n
