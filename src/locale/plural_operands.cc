/*
 * Computes CLDR plural operands from the text of a plain decimal without converting it to a binary
 * number. of_plain keeps views of the integer digits (leading zeros dropped) and the fraction
 * digits, plus the number of fraction digits up to the last non-zero one. value derives each
 * operand from these views and reduces by the modulus digit by digit, so very long numbers stay
 * cheap.
 */
#include "locale/plural_operands.h"

namespace dravo::i18n {
namespace {

constexpr size_t kMaxExactDigits = 19;  // every 19-digit number fits 64 bits

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// k when the number is 10^k (k from 1 to 9), else 0.
size_t power_of_ten_digits(uint32_t number) {
  size_t k = 0;
  // The k < 9 bound stops at 10^9, before power would overflow uint32_t. For example, 100 gives 2,
  // while 7 and 250 give 0.
  for (uint32_t power = 10; power <= number && k < 9; power *= 10) {
    ++k;
    if (power == number) return k;
  }
  return 0;
}

// A digit string as a number, or its remainder modulo `modulus` (not 0).
OperandValue digits_value(std::string_view digits, uint32_t modulus) {
  OperandValue out;
  if (modulus != 0) {
    // The rules take remainders by powers of ten: the last digits.
    if (const size_t k = power_of_ten_digits(modulus); k != 0 && digits.size() > k) {
      digits.remove_prefix(digits.size() - k);
    }
    // Reducing after every digit keeps the accumulator below the modulus, so the next multiply by
    // 10 fits in 64 bits. With modulus 7, "100000000000000000003" reduces to 5.
    for (const char c : digits) out.integer = (out.integer * 10 + uint64_t(c - '0')) % modulus;
    return out;
  }
  // Leading zeros are skipped first so that a long run of them does not make a small number huge.
  const size_t first = digits.find_first_not_of('0');
  digits = first == std::string_view::npos ? std::string_view() : digits.substr(first);
  if (digits.size() > kMaxExactDigits) {
    out.huge = true;
    return out;
  }
  for (const char c : digits) out.integer = out.integer * 10 + uint64_t(c - '0');
  return out;
}

OperandValue count_value(size_t count, uint32_t modulus) {
  return {modulus != 0 ? count % modulus : count, false, false};
}

}  // namespace

std::optional<PluralOperand> plural_operand_named(char letter) {
  switch (letter) {
    case 'n':
      return PluralOperand::kN;
    case 'i':
      return PluralOperand::kI;
    case 'v':
      return PluralOperand::kV;
    case 'w':
      return PluralOperand::kW;
    case 'f':
      return PluralOperand::kF;
    case 't':
      return PluralOperand::kT;
    case 'e':
    case 'c':
      return PluralOperand::kE;
    default:
      return std::nullopt;
  }
}

std::optional<PluralOperands> PluralOperands::of_plain(std::string_view text) {
  // Only one sign is removed, since operands describe the absolute value. "--1" fails because its
  // second '-' is not a digit.
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  const size_t point = text.find('.');
  std::string_view integer = text.substr(0, point);
  std::string_view fraction;
  if (point != std::string_view::npos) {
    fraction = text.substr(point + 1);
    // all_digits rejects an empty part, so "5." and ".5" are not plain decimals.
    if (!all_digits(fraction)) return std::nullopt;
  }
  if (!all_digits(integer)) return std::nullopt;
  const size_t first = integer.find_first_not_of('0');
  PluralOperands out;
  out.integer_ = first == std::string_view::npos ? std::string_view() : integer.substr(first);
  out.fraction_ = fraction;
  const size_t last = fraction.find_last_not_of('0');
  // For the fraction "0500" the last non-zero digit is at index 1, which gives 2. A fraction of
  // only zeros gives 0.
  out.visible_without_trailing_zeros_ = last == std::string_view::npos ? 0 : last + 1;
  return out;
}

OperandValue PluralOperands::value(PluralOperand operand, uint32_t modulus) const {
  switch (operand) {
    case PluralOperand::kN: {
      OperandValue out = digits_value(integer_, modulus);
      // n's fraction flag follows w, so "1.0" has n equal to 1 with no fraction, while "1.5" has
      // one.
      out.has_fraction = visible_without_trailing_zeros_ > 0;
      return out;
    }
    case PluralOperand::kI:
      return digits_value(integer_, modulus);
    case PluralOperand::kV:
      return count_value(fraction_.size(), modulus);
    case PluralOperand::kW:
      return count_value(visible_without_trailing_zeros_, modulus);
    case PluralOperand::kF:
      return digits_value(fraction_, modulus);
    case PluralOperand::kT:
      return digits_value(fraction_.substr(0, visible_without_trailing_zeros_), modulus);
    case PluralOperand::kE:
      return {};
  }
  return {};
}

}  // namespace dravo::i18n
