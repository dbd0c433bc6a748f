#include "catalog/catalog_values.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace dravo::i18n {
namespace {

// Both tests look at the UTF-8 bytes in one pass: a complete encoding never
// occurs inside another character's encoding, so matching the encoded
// characters at every byte is exact. The characters, by their encodings:
//   bidi controls:        D8 9C (U+061C); E2 80 8E, E2 80 8F (U+200E, U+200F);
//                         E2 80 AA-AE (U+202A-U+202E); E2 81 A6-A9 (U+2066-U+2069)
//   paragraph boundaries: 0A, 0D, 1C, 1D, 1E; C2 85 (U+0085); E2 80 A9 (U+2029)

// The length of the leading run of bytes 0x20 to 0x7F, which neither test
// looks further into; read eight bytes at a time.
size_t plain_ascii_prefix(std::string_view text) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    // A byte below 0x20 borrows when 0x20 is taken from it.
    if (((word - 0x20 * kOnes) | word) & kHigh) break;
  }
  while (i < text.size() && static_cast<unsigned char>(text[i]) >= 0x20 &&
         static_cast<unsigned char>(text[i]) < 0x80) {
    ++i;
  }
  return i;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits without a leading zero unless exactly "0".
bool is_integer_digits(std::string_view digits) {
  return !digits.empty() && std::all_of(digits.begin(), digits.end(), is_digit) &&
         (digits.size() == 1 || digits[0] != '0');
}

}  // namespace

bool contains_bidi_control(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  for (size_t i = plain_ascii_prefix(text); i + 1 < size; ++i) {
    if (bytes[i] < 0xD8) continue;
    if (bytes[i] == 0xD8) {
      if (bytes[i + 1] == 0x9C) return true;
    } else if (bytes[i] == 0xE2 && i + 2 < size) {
      const unsigned char second = bytes[i + 1], third = bytes[i + 2];
      if (second == 0x80 && (third == 0x8E || third == 0x8F || (third >= 0xAA && third <= 0xAE)))
        return true;
      if (second == 0x81 && third >= 0xA6 && third <= 0xA9) return true;
    }
  }
  return false;
}

bool contains_paragraph_boundary(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  for (size_t i = plain_ascii_prefix(text); i < size; ++i) {
    const unsigned char c = bytes[i];
    if (c >= 0x20 && c != 0xC2 && c != 0xE2) continue;
    if (c == 0x0A || c == 0x0D || (c >= 0x1C && c <= 0x1E)) return true;
    if (c == 0xC2 && i + 1 < size && bytes[i + 1] == 0x85) return true;
    if (c == 0xE2 && i + 2 < size && bytes[i + 1] == 0x80 && bytes[i + 2] == 0xA9) return true;
  }
  return false;
}

bool contains_bidi_control_or_paragraph_boundary(std::string_view text) {
  if (plain_ascii_prefix(text) == text.size()) return false;
  return contains_bidi_control(text) || contains_paragraph_boundary(text);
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
