/*
 * Parses plural rule text into three flat arrays and evaluates them against exact operands. Ranges
 * are appended before the relation that points to them by first index and count, and relations
 * before the rule that points to them the same way. A relation marked ends_group closes an "and"
 * group. select tries rules in text order and returns a keyword as soon as a closed group holds.
 */
#include "locale/plural_rule_set.h"

#include <charconv>

namespace dravo::i18n {

// A recursive-descent reader of the rule text; every method returns false
// at the first thing the syntax does not allow.
class PluralRuleSet::Parser {
 public:
  Parser(std::string_view text, PluralRuleSet& out) : text_(text), out_(out) {}

  bool rules() {
    skip_space();
    // An empty text reads as no rules. A ";" at the very end stops the loop just as the end of
    // text does; two in a row make rule fail on an empty keyword.
    while (pos_ < text_.size()) {
      if (!rule()) return false;
      if (!symbol(";")) break;
    }
    skip_space();
    return pos_ == text_.size();
  }

 private:
  bool rule() {
    // word takes only lowercase letters, so "One:" yields an empty keyword and is refused.
    Rule rule{std::string(word()), uint32_t(out_.relations_.size()), 0};
    if (rule.keyword.empty() || !symbol(":")) return false;
    if (!at_condition_end()) {
      do {
        do {
          if (!relation()) return false;
        } while (keyword("and"));
        // Each "and" chain ends here, so the last relation of every non-empty condition closes a
        // group, and select always reaches a group end.
        out_.relations_.back().ends_group = true;
      } while (keyword("or"));
    }
    rule.relation_count = uint32_t(out_.relations_.size()) - rule.first_relation;
    // "other" is what no rule chose, whatever its condition says.
    if (rule.keyword != "other") out_.rules_.push_back(std::move(rule));
    if (symbol("@")) {  // samples, up to the next rule
      while (pos_ < text_.size() && text_[pos_] != ';') ++pos_;
    }
    // Refuses a rule followed by anything other than ";", "@" or the end, such as a second rule
    // with no ";" before it.
    return at_condition_end();
  }

  bool at_condition_end() {
    skip_space();
    return pos_ == text_.size() || text_[pos_] == ';' || text_[pos_] == '@';
  }

  bool relation() {
    const std::string_view name = word();
    const auto operand = name.size() == 1 ? plural_operand_named(name[0]) : std::nullopt;
    if (!operand) return false;
    Relation relation{*operand, 0, false, false, false, uint32_t(out_.ranges_.size()), 0};
    if (keyword("mod") || symbol("%")) {
      auto modulus = number();
      if (!modulus || *modulus == 0) return false;
      relation.modulus = *modulus;
    }
    if (keyword("is")) {
      relation.negated = keyword("not");
      auto value = number();
      if (!value) return false;
      out_.ranges_.push_back({*value, *value});
    } else {
      if (symbol("!=")) {
        relation.negated = true;
      } else if (!symbol("=")) {
        relation.negated = keyword("not");
        relation.within = keyword("within");
        if (!relation.within && !keyword("in")) return false;
      }
      if (!range_list()) return false;
    }
    relation.range_count = uint32_t(out_.ranges_.size()) - relation.first_range;
    out_.relations_.push_back(relation);
    return true;
  }

  bool range_list() {
    do {
      auto low = number();
      if (!low) return false;
      auto high = low;
      if (symbol("..")) high = number();
      // A missing high end ("1..") or one below the low end ("2..1") refuses the text.
      if (!high || *high < *low) return false;
      out_.ranges_.push_back({*low, *high});
    } while (symbol(","));
    return true;
  }

  void skip_space() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n')) {
      ++pos_;
    }
  }

  std::string_view word() {
    skip_space();
    const size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] >= 'a' && text_[pos_] <= 'z') ++pos_;
    return text_.substr(start, pos_ - start);
  }

  // Consumes the word when it comes next.
  bool keyword(std::string_view expected) {
    const size_t start = pos_;
    if (word() == expected) return true;
    // The position is restored, skipped spaces included, when the word differs. Whole words are
    // compared, so "in" never matches the start of "within".
    pos_ = start;
    return false;
  }

  bool symbol(std::string_view expected) {
    skip_space();
    if (!text_.substr(pos_).starts_with(expected)) return false;
    pos_ += expected.size();
    return true;
  }

  std::optional<uint32_t> number() {
    skip_space();
    uint32_t value = 0;
    const char* begin = text_.data() + pos_;
    const auto [end, error] = std::from_chars(begin, text_.data() + text_.size(), value);
    // from_chars fails on values beyond 4294967295 just as on no digits at all, so either refuses
    // the text.
    if (error != std::errc() || end == begin) return std::nullopt;
    pos_ += size_t(end - begin);
    return value;
  }

  std::string_view text_;
  size_t pos_ = 0;
  PluralRuleSet& out_;
};

std::optional<PluralRuleSet> PluralRuleSet::parse(std::string_view text) {
  PluralRuleSet out;
  if (!Parser(text, out).rules()) return std::nullopt;
  return out;
}

bool PluralRuleSet::holds(const Relation& relation, const PluralOperands& operands) const {
  const OperandValue value = operands.value(relation.operand, relation.modulus);
  bool in = false;
  // A fraction lies in a range only for "within"; a huge integer in none.
  if (!value.huge && (relation.within || !value.has_fraction)) {
    // A value with a fraction is in a range only when its integer field is strictly below the high
    // end: under "within 0..2", 1.5 holds and 2.5 does not.
    for (uint32_t k = 0; k < relation.range_count && !in; ++k) {
      const Range& range = ranges_[relation.first_range + k];
      in = value.integer >= range.low &&
           (value.integer < range.high || (value.integer == range.high && !value.has_fraction));
    }
  }
  // Negation flips the result, so a huge value, or a fraction under "=", satisfies "!=" and "not
  // in".
  return in != relation.negated;
}

std::string_view PluralRuleSet::select(const PluralOperands& operands) const {
  for (const Rule& rule : rules_) {
    if (rule.relation_count == 0) return rule.keyword;
    bool group_holds = true;
    for (uint32_t k = 0; k < rule.relation_count; ++k) {
      const Relation& relation = relations_[rule.first_relation + k];
      // Once one relation of a group fails, && skips holds for the rest of that group.
      group_holds = group_holds && holds(relation, operands);
      if (!relation.ends_group) continue;
      // Example: "one: i = 1 and v = 0 or i = 0 and v != 0" with 0.5. The first group fails at i =
      // 1 and resets at v = 0; the second group holds, so the result is "one".
      if (group_holds) return rule.keyword;
      group_holds = true;
    }
  }
  return "other";
}

}  // namespace dravo::i18n
