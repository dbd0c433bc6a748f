/*
 * Turns property keys into the names they denote. number_to_decimal renders a double as plain
 * decimal text, bigint_to_decimal converts the digits of a BigInt literal to base ten, and
 * static_key_name picks a result by the key node's type and literal kind, calling the two
 * converters for numeric literals. Neither converter keeps state between calls.
 */
#include "javascript/static_name.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace dravo::javascript {

std::string number_to_decimal(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  // Handled before to_chars, which would print a negative zero with its sign.
  if (value == 0) return "0";  // also -0
  // The shortest digits that read back as `value` come from the scientific
  // form ("d.ddde+xx"); fixed notation would print the exact binary value of
  // large numbers (1e23 as 99999999999999991611392).
  char buffer[64];
  // Without a precision argument, to_chars gives the shortest digits that round-trip, so 123.456
  // becomes "1.23456e+02".
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view text(buffer, result.ptr);
  std::string out;
  if (text.front() == '-') {
    out.push_back('-');
    text.remove_prefix(1);
  }
  // For "1.23456e+02", e is 7, and digits becomes "123456". For "1e+21", e is 1, there is no
  // fraction to append, and digits is "1".
  size_t e = text.find('e');
  std::string digits(1, text[0]);
  if (e > 2) digits.append(text.substr(2, e - 2));
  // atoi reads the exponent's sign, so "e+02" gives 2 and "e-07" gives -7.
  int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
  long point = exponent + 1L;  // digits before the decimal point
  long count = static_cast<long>(digits.size());
  // 1.5e-7 has digits "15" and point -6, which gives "0." followed by six zeros and "15".
  if (point <= 0) {
    out.append("0.").append(static_cast<size_t>(-point), '0').append(digits);
  } else if (point >= count) {
    out.append(digits).append(static_cast<size_t>(point - count), '0');
  } else {
    out.append(digits, 0, static_cast<size_t>(point)).append(".").append(digits, static_cast<size_t>(point));
  }
  return out;
}

std::optional<std::string> bigint_to_decimal(std::string_view digits) {
  int radix = 10;
  // The size check requires at least one digit after a radix prefix. Setting bit 0x20 lowercases
  // the prefix letter, so "0X1F" is read as hexadecimal.
  if (digits.size() > 2 && digits[0] == '0') {
    char p = static_cast<char>(digits[1] | 0x20);
    radix = p == 'x' ? 16 : p == 'o' ? 8 : p == 'b' ? 2 : 10;
    if (radix != 10) digits.remove_prefix(2);
  }
  if (radix == 10) {
    // Decimal digits are already the answer once leading zeros are dropped; all zeros give "0".
    size_t first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? "0" : std::string(digits.substr(first));
  }
  if (digits.size() > kMaxRadixBigIntDigits) return std::nullopt;
  // Little-endian limbs of 10^9.
  std::vector<uint32_t> limbs{0};
  // Multiplies the whole number by the radix and adds the digit, limb by limb. For "0x1F", '1'
  // gives {1} and 'F' gives 1*16+15 = {31}. Since a limb is below 10^9 and the radix is at most
  // 16, v fits easily in 64 bits.
  for (char c : digits) {
    uint32_t d = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    uint64_t carry = d;
    for (uint32_t& limb : limbs) {
      uint64_t v = static_cast<uint64_t>(limb) * radix + carry;
      limb = static_cast<uint32_t>(v % 1000000000);
      carry = v / 1000000000;
    }
    // The carry out of the top limb is at most 16, so one new limb holds it.
    if (carry) limbs.push_back(static_cast<uint32_t>(carry));
  }
  // Only the top limb goes unpadded. Lower limbs are padded to nine digits, so limbs {0, 1} read
  // "1000000000".
  std::string out = std::to_string(limbs.back());
  for (size_t i = limbs.size() - 1; i-- > 0;) {
    std::string part = std::to_string(limbs[i]);
    out += std::string(9 - part.size(), '0') + part;
  }
  return out;
}

std::optional<std::string> static_key_name(const Node& owner) {
  const Node* key = owner.key();
  if (!key) return std::nullopt;
  switch (key->type) {
    case NodeType::Identifier:
      // A bracketed identifier such as [v] is a variable reference, not a name.
      if (owner.computed) return std::nullopt;
      return std::string(key->name());
    case NodeType::Literal:
      switch (key->literal_kind()) {
        case LiteralKind::String:
          return std::string(key->string_value());
        case LiteralKind::Number:
          return number_to_decimal(key->number);
        case LiteralKind::BigInt:
          return bigint_to_decimal(key->text);
        case LiteralKind::Null:
          return "null";
        case LiteralKind::Boolean:
          return std::nullopt;  // "[true]": a computed key without a static name
        case LiteralKind::RegExp: {
          std::string text = "/";
          text.append(key->regex_pattern()).append("/").append(key->regex_flags());
          return text;
        }
      }
      return std::nullopt;
    case NodeType::TemplateLiteral:
      // Only a bracketed template without substitutions, and with valid cooked text, names a key.
      // [`${u}`] does not.
      if (!owner.computed || !key->expressions().empty() || !key->quasis()[0]->has_cooked) return std::nullopt;
      return std::string(key->quasis()[0]->cooked());
    default:
      return std::nullopt;
  }
}

}  // namespace dravo::javascript
