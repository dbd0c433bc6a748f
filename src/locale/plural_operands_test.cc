/*
 * Checks PluralOperands against expected operand strings for short and very long decimals, with
 * and without a modulus. It also checks the texts of_plain rejects and the lookup of operand
 * letters.
 */
#include "locale/plural_operands.h"

#include <gtest/gtest.h>

#include <string>

namespace dravo::i18n {
namespace {

// "n=1234.5(huge) i=1234 v=2 w=1 f=50 t=5 e=0": each operand's integer,
// "(fraction)" where a non-zero fraction follows, "huge" for more than 19
// digits.
std::string operands_text(const PluralOperands& operands, uint32_t modulus = 0) {
  // Each operand is written as name=value, with "huge" for an integer part longer than 19 digits
  // and a trailing "+" when has_fraction is set, which only n sets.
  std::string out;
  for (const auto& [name, operand] :
       {std::pair{"n", PluralOperand::kN}, {"i", PluralOperand::kI}, {"v", PluralOperand::kV},
        {"w", PluralOperand::kW}, {"f", PluralOperand::kF}, {"t", PluralOperand::kT},
        {"e", PluralOperand::kE}}) {
    const OperandValue value = operands.value(operand, modulus);
    if (!out.empty()) out += " ";
    out += std::string(name) + "=" + (value.huge ? "huge" : std::to_string(value.integer));
    if (value.has_fraction) out += "+";
  }
  return out;
}

TEST(PluralOperandsTest, OperandsOfTheText) {
  // Trailing fraction zeros count in v and f but not in w and t, so "0.0500" gives v 4, f 500, w 2
  // and t 5. Thirty fraction digits make f and t huge.
  const std::pair<std::string, std::string> cases[] = {
      {"0", "n=0 i=0 v=0 w=0 f=0 t=0 e=0"},
      {"-0", "n=0 i=0 v=0 w=0 f=0 t=0 e=0"},
      {"1", "n=1 i=1 v=0 w=0 f=0 t=0 e=0"},
      {"+007", "n=7 i=7 v=0 w=0 f=0 t=0 e=0"},
      {"1.0", "n=1 i=1 v=1 w=0 f=0 t=0 e=0"},
      {"1.5", "n=1+ i=1 v=1 w=1 f=5 t=5 e=0"},
      {"-1234.50", "n=1234+ i=1234 v=2 w=1 f=50 t=5 e=0"},
      {"0.05", "n=0+ i=0 v=2 w=2 f=5 t=5 e=0"},
      {"0.0500", "n=0+ i=0 v=4 w=2 f=500 t=5 e=0"},
      // The largest integer of 19 digits, and the first that is huge.
      {"9999999999999999999", "n=9999999999999999999 i=9999999999999999999 v=0 w=0 f=0 t=0 e=0"},
      {"10000000000000000000", "n=huge i=huge v=0 w=0 f=0 t=0 e=0"},
      {"0000000000000000000000001", "n=1 i=1 v=0 w=0 f=0 t=0 e=0"},
      {"1.00000000000000000000000001", "n=1+ i=1 v=26 w=26 f=1 t=1 e=0"},
      {"2." + std::string(30, '1'), "n=2+ i=2 v=30 w=30 f=huge t=huge e=0"},
  };
  for (const auto& [text, expected] : cases) {
    const auto operands = PluralOperands::of_plain(text);
    ASSERT_TRUE(operands) << text;
    EXPECT_EQ(operands_text(*operands), expected) << text;
  }
}

TEST(PluralOperandsTest, RemaindersOfLongNumbers) {
  // With modulus 100 each digit operand keeps its last two digits: the 20-digit integer gives 91
  // and 5000 nines give 99. The counts are reduced too, so v of 5003 becomes 3.
  const std::pair<std::string, std::string> cases[] = {
      {"1000000000000000001", "n=1 i=1 v=0 w=0 f=0 t=0 e=0"},
      {"12345678901234567891.25", "n=91+ i=91 v=2 w=2 f=25 t=25 e=0"},
      {"7." + std::string(5000, '0') + "112", "n=7+ i=7 v=3 w=3 f=12 t=12 e=0"},  // v = 5003
      {std::string(5000, '9') + ".10", "n=99+ i=99 v=2 w=1 f=10 t=1 e=0"},
  };
  for (const auto& [text, expected] : cases) {
    const auto operands = PluralOperands::of_plain(text);
    ASSERT_TRUE(operands) << text.substr(0, 30);
    EXPECT_EQ(operands_text(*operands, 100), expected) << text.substr(0, 30);
  }
  // Remainders by numbers other than powers of ten too.
  EXPECT_EQ(PluralOperands::of_plain("100000000000000000003")->value(PluralOperand::kI, 7).integer,
            5u);
  // 1000 is a power of ten, so only "891" is read.
  EXPECT_EQ(PluralOperands::of_plain("12345678901234567891")->value(PluralOperand::kN, 1000).integer,
            891u);
  // Remainders modulo a million keep six digits.
  EXPECT_EQ(PluralOperands::of_plain("123" + std::string(40, '0') + "654321")
                ->value(PluralOperand::kI, 1000000)
                .integer,
            654321u);
}

TEST(PluralOperandsTest, OnlyPlainDecimals) {
  // Rejected forms are empty parts, signs alone or doubled, exponents, separators, spaces and
  // non-ASCII bytes.
  for (const std::string_view text : {"", "-", "+", ".5", "5.", "1e3", "1.2.3", " 1", "1,000",
                                      "--1", "1.-5", "\xd9\xa1"}) {
    EXPECT_FALSE(PluralOperands::of_plain(text)) << text;
  }
}

TEST(PluralOperandsTest, OperandLetters) {
  EXPECT_EQ(plural_operand_named('n'), PluralOperand::kN);
  EXPECT_EQ(plural_operand_named('t'), PluralOperand::kT);
  EXPECT_EQ(plural_operand_named('c'), PluralOperand::kE);  // a synonym
  EXPECT_EQ(plural_operand_named('x'), std::nullopt);
}

}  // namespace
}  // namespace dravo::i18n
