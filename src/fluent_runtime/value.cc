/*
 * Builds Values and turns them into text. Numbers are written by shortest_decimal_text in plain
 * decimal notation, then padded with zeros up to the count of fraction digits they were written
 * with. Borrowed text is read through a view instead of being copied, so a borrowing value depends
 * on the value it was taken from.
 */
#include "fluent_runtime/value.h"

#include <charconv>
#include <cmath>

namespace dravo::fluent_runtime {

Value Value::number(double value, std::size_t fraction_digits) {
  Value result(Kind::kNumber, {});
  result.number_ = value;
  result.fraction_digits_ = fraction_digits;
  return result;
}

Value Value::borrowed_text(std::string_view text) {
  Value result(Kind::kText, {});
  result.borrowed_ = text;
  return result;
}

Value Value::borrow(const Value& other) {
  auto text = other.text_if();
  // A value that is not text is copied whole, number and fraction digits included.
  return text ? borrowed_text(*text) : other;
}

std::string shortest_decimal_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  // Negative zero compares equal to 0, and assigning 0 makes it positive so that it prints "0".
  if (value == 0) value = 0;  // no "-0"
  char buffer[400];  // the longest fixed form of a double is 309 digits and a sign
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (ec != std::errc()) return "NaN";
  return std::string(buffer, end);
}

std::optional<std::string> Value::argument_text() const {
  switch (kind_) {
    case Kind::kText:
      return std::string(*text_if());
    case Kind::kNumber:
      return shortest_decimal_text(number_);
    default:
      return std::nullopt;
  }
}

void Value::append_shown(std::string& out) const {
  if (kind_ == Kind::kText) {
    out += *text_if();
  } else if (kind_ == Kind::kError) {
    out += text_;
  } else {
    out += shown_text();
  }
}

std::string Value::shown_text() const {
  switch (kind_) {
    case Kind::kText:
      return std::string(*text_if());
    case Kind::kError:
      return text_;
    case Kind::kNone:
      return "???";
    case Kind::kNumber:
      break;
  }
  std::string text = shortest_decimal_text(number_);
  // Infinite and NaN numbers, and numbers written without a fraction, are shown as the plain
  // decimal text with no padding.
  if (fraction_digits_ == 0 || !std::isfinite(number_)) return text;
  std::size_t point = text.find('.');
  std::size_t have = point == std::string::npos ? 0 : text.size() - point - 1;
  if (point == std::string::npos) text += '.';
  // Zeros are only added, never cut: 1.5 with 2 digits gives "1.50", 3 with 2 gives "3.00", and
  // 0.125 with 1 digit stays "0.125".
  if (have < fraction_digits_) text.append(fraction_digits_ - have, '0');
  return text;
}

}  // namespace dravo::fluent_runtime
