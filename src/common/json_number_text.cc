#include "common/json_number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace dravo::json {
namespace {

// The decimal exponent of the first significant digit of a lexeme that is
// not zero (1 for "12", -1 for "0.5", 3 for "1e3"... counted so that a value
// >= 1 gives a positive number), or 0 when every digit is zero.
long significant_exponent(std::string_view lexeme) {
  size_t i = lexeme.front() == '-' ? 1 : 0;
  long integer_digits = 0;
  long position = 0;  // exponent of the first non-zero digit, plus one
  bool found = false;
  for (; i < lexeme.size() && lexeme[i] >= '0' && lexeme[i] <= '9'; ++i) {
    if (!found && lexeme[i] != '0') found = true, position = -integer_digits;
    ++integer_digits;
  }
  if (found) position += integer_digits;
  if (i < lexeme.size() && lexeme[i] == '.') {
    long fraction_digits = 0;
    for (++i; i < lexeme.size() && lexeme[i] >= '0' && lexeme[i] <= '9'; ++i) {
      ++fraction_digits;
      if (!found && lexeme[i] != '0') found = true, position = 1 - fraction_digits;
    }
  }
  if (!found) return 0;
  if (i < lexeme.size()) {  // exponent part
    long exponent = 0;
    auto [ptr, ec] = std::from_chars(lexeme.data() + i + 1 + (lexeme[i + 1] == '+'),
                                     lexeme.data() + lexeme.size(), exponent);
    (void)ptr;
    if (ec != std::errc()) return lexeme[i + 1] == '-' ? -100000 : 100000;
    position += exponent;
  }
  return position;
}

}  // namespace

std::optional<double> lexeme_to_double(std::string_view lexeme) {
  double value = 0;
  auto [ptr, ec] = std::from_chars(lexeme.data(), lexeme.data() + lexeme.size(), value);
  (void)ptr;
  if (ec == std::errc::result_out_of_range) {
    if (significant_exponent(lexeme) > 0) return std::nullopt;
    return lexeme.front() == '-' ? -0.0 : 0.0;
  }
  if (ec != std::errc() || std::isinf(value)) return std::nullopt;
  return value;
}

std::string shortest_float_text(double value) {
  if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  (void)ec;
  // buffer holds "-d.ddde+XX": split it into sign, digits and exponent.
  std::string_view text(buffer, end - buffer);
  std::string out;
  if (text.front() == '-') out.push_back('-'), text.remove_prefix(1);
  const size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
  const int length = static_cast<int>(digits.size());
  const int point = exponent + 1;  // digits before the decimal point
  if (point >= length && point <= 16) {
    out += digits;
    out.append(point - length, '0');
    out += ".0";
  } else if (point > 0 && point <= 16) {
    out += digits.substr(0, point);
    out.push_back('.');
    out += digits.substr(point);
  } else if (point > -5 && point <= 0) {
    out += "0.";
    out.append(-point, '0');
    out += digits;
  } else {
    out.push_back(digits[0]);
    if (length > 1) {
      out.push_back('.');
      out += digits.substr(1);
    }
    out.push_back('e');
    out += std::to_string(point - 1);
  }
  return out;
}

}  // namespace dravo::json
