// The plural rules of one locale as conditions over exact operands.
//
// Read from CLDR's plural rule text, written either as CLDR's data files write
// it or as ICU prints it:
//
//   one: i = 1 and v = 0 @integer 1; few: n % 10 = 2..4 and n % 100 != 12..14
//   one: i is 1 and v is 0; few: n  mod 10 in 2..4 and n  mod 100 not in 12..14
//
// Each rule is a keyword and a condition: relations joined by "and", the
// "and" groups joined by "or"; an empty condition always holds. A relation
// compares an operand (plural_operands.h), or its remainder modulo a
// number, with a list of values and ranges:
//   "=", "is", "in"       some value or range holds the operand, which must
//                          then be an integer (n = 1 is false for 1.5);
//   "within"              some range holds it, integer or not;
//   "!=", "is not", "not in", "not within"   the negation.
// Samples ("@integer ...", "@decimal ...") are skipped.
//
// select gives the keyword of the first rule whose condition holds, or
// "other" (whose own rule, if the text has one, is not consulted).
#ifndef DRAVO_LOCALE_PLURAL_RULE_SET_H_
#define DRAVO_LOCALE_PLURAL_RULE_SET_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "locale/plural_operands.h"

namespace dravo::i18n {

class PluralRuleSet {
 public:
  // Nothing when the text does not follow the syntax above, or a value
  // does not fit 32 bits.
  static std::optional<PluralRuleSet> parse(std::string_view text);

  std::string_view select(const PluralOperands& operands) const;

 private:
  struct Range {
    uint32_t low;
    uint32_t high;
  };
  struct Relation {
    PluralOperand operand;
    uint32_t modulus;   // 0: none
    bool negated;
    bool within;        // a non-integer may lie in a range
    bool ends_group;    // the last relation of an "and" group
    uint32_t first_range;
    uint32_t range_count;
  };
  struct Rule {
    std::string keyword;
    uint32_t first_relation;
    uint32_t relation_count;  // 0: the rule always holds
  };
  class Parser;

  bool holds(const Relation& relation, const PluralOperands& operands) const;

  std::vector<Rule> rules_;
  std::vector<Relation> relations_;
  std::vector<Range> ranges_;
};

}  // namespace dravo::i18n

#endif  // DRAVO_LOCALE_PLURAL_RULE_SET_H_
