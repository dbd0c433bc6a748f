// The operands that CLDR plural rules read, taken from the exact text of a
// decimal, never from a binary floating-point value.
//
// For the absolute value of a plain decimal ("-1234.50"):
//   n  the value itself                          1234.5
//   i  its integer digits                        1234
//   v  the number of visible fraction digits     2
//   w  the same without trailing zeros           1
//   f  the visible fraction digits as a number   50
//   t  the same without trailing zeros           5
//   e  the exponent of compact notation          0 (c is the same operand)
// A plain decimal has no compact exponent, so e and c are always 0.
//
// The numbers may have thousands of digits. The rules compare an operand,
// or its remainder modulo a small number, with small numbers; an
// OperandValue carries exactly what those comparisons need: the integer
// part when it has at most 19 digits (else only that it is larger), and
// whether a non-zero fraction follows (n alone has one).
#ifndef DRAVO_LOCALE_PLURAL_OPERANDS_H_
#define DRAVO_LOCALE_PLURAL_OPERANDS_H_

#include <cstdint>
#include <optional>
#include <string_view>

namespace dravo::i18n {

enum class PluralOperand : uint8_t { kN, kI, kV, kW, kF, kT, kE };

// The operand a rule names by its letter ("n", ..., "e"; "c" is e).
std::optional<PluralOperand> plural_operand_named(char letter);

struct OperandValue {
  uint64_t integer = 0;       // the integer part, when not huge
  bool huge = false;          // the integer part exceeds 19 digits
  bool has_fraction = false;  // a non-zero fraction follows the integer part
};

class PluralOperands {
 public:
  // The operands of a plain decimal: an optional sign, one or more ASCII
  // digits, then optionally "." and one or more digits. Nothing for any
  // other text. The views point into `text`, which must outlive the result.
  static std::optional<PluralOperands> of_plain(std::string_view text);

  // The operand, or its remainder modulo `modulus` when that is not 0.
  OperandValue value(PluralOperand operand, uint32_t modulus) const;

 private:
  std::string_view integer_;   // without leading zeros ("" for zero)
  std::string_view fraction_;  // as written
  size_t visible_without_trailing_zeros_ = 0;
};

}  // namespace dravo::i18n

#endif  // DRAVO_LOCALE_PLURAL_OPERANDS_H_
