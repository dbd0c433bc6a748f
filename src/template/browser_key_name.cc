#include "template/browser_key_name.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "javascript/static_name.h"

namespace dravo::browser {
namespace {

using javascript::Node;
using javascript::NodeType;

// A number in decimal without exponent, from its shortest round-trip
// digits: 1e23 is "100000000000000000000000" (not the exact value of the
// double, 99999999999999991611392), 5e-324 is "0.000…0005".
std::string plain_decimal(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (value == 0) return "0";
  char buffer[64];
  auto written =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view text(buffer, written.ptr);  // "[-]d[.ddd]e(+|-)dd"
  std::string out;
  if (text.front() == '-') {
    out.push_back('-');
    text.remove_prefix(1);
  }
  size_t e = text.find('e');
  std::string digits(1, text[0]);
  if (e > 1) digits.append(text.substr(2, e - 2));
  std::string_view exponent_text = text.substr(e + 1);
  if (exponent_text.front() == '+') exponent_text.remove_prefix(1);
  int exponent = 0;
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
  // The decimal point goes after the first `point` digits.
  const long point = exponent + 1;
  const long count = static_cast<long>(digits.size());
  if (point <= 0) {
    out.append("0.").append(static_cast<size_t>(-point), '0').append(digits);
  } else if (point >= count) {
    out.append(digits).append(static_cast<size_t>(point - count), '0');
  } else {
    out.append(digits, 0, point).append(".").append(digits, point);
  }
  return out;
}

// True when a decimal literal outside the range of doubles is too large
// (rather than too small): its first significant digit's power of ten plus
// the exponent is positive.
bool decimal_overflows(std::string_view text) {
  size_t e = text.find_first_of("eE");
  std::string_view mantissa = text.substr(0, e);
  long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view digits = text.substr(e + 1);
    bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
      digits.remove_prefix(1);
    }
    // Saturated: any exponent this large decides alone.
    for (char c : digits) exponent = std::min(exponent * 10 + (c - '0'), 1000000000L);
    if (negative) exponent = -exponent;
  }
  size_t point = std::min(mantissa.find('.'), mantissa.size());
  size_t first = mantissa.find_first_not_of("0.");
  if (first == std::string_view::npos) return false;
  long magnitude = first < point ? static_cast<long>(point - first)
                                 : 1 - static_cast<long>(first - point);
  return magnitude + exponent > 0;
}

// Binary or octal digits (1 or 3 bits each) as hexadecimal digits.
std::string as_hex_digits(std::string_view digits, int bits_per_digit) {
  std::string bits;
  for (char c : digits) {
    for (int i = bits_per_digit - 1; i >= 0; --i) bits.push_back(((c - '0') >> i) & 1);
  }
  bits.insert(bits.begin(), (4 - bits.size() % 4) % 4, 0);
  std::string hex;
  for (size_t i = 0; i < bits.size(); i += 4) {
    int nibble = bits[i] << 3 | bits[i + 1] << 2 | bits[i + 2] << 1 | bits[i + 3];
    hex.push_back("0123456789abcdef"[nibble]);
  }
  return hex;
}

// The value of a numeric literal, correctly rounded, from its source text.
// (The parser's own value reads decimals beyond the range of doubles as 0
// and rounds long binary and octal literals at every digit.)
double numeric_literal_value(std::string_view raw) {
  std::string text;
  for (char c : raw) {
    if (c != '_') text.push_back(c);
  }
  const char radix = text.size() > 2 && text[0] == '0' ? static_cast<char>(text[1] | 0x20) : 0;
  if (radix == 'x' || radix == 'o' || radix == 'b') {
    std::string_view digits = std::string_view(text).substr(2);
    std::string hex =
        radix == 'x' ? std::string(digits) : as_hex_digits(digits, radix == 'o' ? 3 : 1);
    double value = 0;
    auto parsed =
        std::from_chars(hex.data(), hex.data() + hex.size(), value, std::chars_format::hex);
    return parsed.ec == std::errc::result_out_of_range ? HUGE_VAL : value;
  }
  double value = 0;
  auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
  if (parsed.ec == std::errc::result_out_of_range) {
    value = decimal_overflows(text) ? HUGE_VAL : 0.0;
  }
  return value;
}

}  // namespace

std::optional<std::string> property_key_name(const Node& property) {
  const Node* key = property.key();
  if (key && key->type == NodeType::Literal) {
    if (key->literal_kind() == javascript::LiteralKind::Boolean) return std::nullopt;
    if (key->literal_kind() == javascript::LiteralKind::Number) {
      return plain_decimal(numeric_literal_value(key->raw()));
    }
  }
  return javascript::static_key_name(property);
}

}  // namespace dravo::browser
