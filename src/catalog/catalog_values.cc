#include "catalog/catalog_values.h"

#include <algorithm>
#include <array>
#include <span>

namespace dravo::i18n {
namespace {

// Searching UTF-8 bytes for the encoded characters is exact: a complete
// encoding never occurs inside another character's encoding.
bool contains_any(std::string_view text, std::span<const std::string_view> needles) {
  return std::any_of(needles.begin(), needles.end(), [&](std::string_view needle) {
    return text.find(needle) != std::string_view::npos;
  });
}

constexpr std::array<std::string_view, 12> kBidiControls = {
    "\u061C", "\u200E", "\u200F", "\u202A", "\u202B", "\u202C",
    "\u202D", "\u202E", "\u2066", "\u2067", "\u2068", "\u2069",
};

constexpr std::array<std::string_view, 7> kParagraphBoundaries = {
    "\n", "\r", "\x1C", "\x1D", "\x1E", "\u0085", "\u2029",
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits without a leading zero unless exactly "0".
bool is_integer_digits(std::string_view digits) {
  return !digits.empty() && std::all_of(digits.begin(), digits.end(), is_digit) &&
         (digits.size() == 1 || digits[0] != '0');
}

}  // namespace

bool contains_bidi_control(std::string_view text) {
  return contains_any(text, kBidiControls);
}

bool contains_paragraph_boundary(std::string_view text) {
  return contains_any(text, kParagraphBoundaries);
}

bool is_integer_literal(std::string_view text) {
  if (text == "-0") return false;
  if (text.starts_with('-')) text.remove_prefix(1);
  return is_integer_digits(text);
}

bool is_decimal_literal(std::string_view text) {
  if (text.starts_with('-')) text.remove_prefix(1);
  std::size_t point = text.find('.');
  if (point == std::string_view::npos) return is_integer_digits(text);
  std::string_view fraction = text.substr(point + 1);
  return is_integer_digits(text.substr(0, point)) && !fraction.empty() &&
         std::all_of(fraction.begin(), fraction.end(), is_digit);
}

std::optional<std::string> canonicalize_decimal_literal(std::string_view text) {
  if (!is_decimal_literal(text)) return std::nullopt;
  const bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  std::size_t point = text.find('.');
  std::string_view integer = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
  while (fraction.ends_with('0')) fraction.remove_suffix(1);
  if (integer == "0" && fraction.empty()) return "0";
  std::string result = negative ? "-" : "";
  result += integer;
  if (!fraction.empty()) {
    result += '.';
    result += fraction;
  }
  return result;
}

bool has_datetime_shape(std::string_view text) {
  if (!std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return false;
  }
  std::size_t t = text.find('T');
  if (t == std::string_view::npos) return false;
  return text.ends_with('Z') || text.find_first_of("+-", t + 1) != std::string_view::npos;
}

bool has_slot_marker_shape(std::string_view text) {
  return text.size() >= 13 && text.starts_with("__DRAVO_SLOT_") && text.ends_with("__");
}

}  // namespace dravo::i18n
