/*
 * Validates and encodes UTF-8 byte by byte. sequence_length decides from the lead byte how long a
 * sequence must be and which range its second byte may take. The two lookups build on it: one
 * scans for the first bad offset, and the other steps past a single character. append_utf8 goes
 * the other way, from a code point to bytes.
 */
#include "fluent/utf8.h"

namespace dravo::fluent {
namespace {

// Continuation bytes have the bit pattern 10xxxxxx, which is 0x80 to 0xBF.
bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The length of the well-formed sequence at pos, or 0 when there is none.
std::size_t sequence_length(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) {
    return static_cast<unsigned char>(text[pos + i]);
  };
  const unsigned char lead = byte(0);
  std::size_t length;
  // The default 0x80 to 0xBF is the plain continuation range, so the second-byte range test also
  // serves as that byte's continuation test; the branches below narrow it.
  unsigned char min_second = 0x80, max_second = 0xBF;
  if (lead < 0x80) return 1;
  // Leads 0xC0 and 0xC1 could only encode overlong two-byte forms, and leads from 0xF5 up lie
  // beyond U+10FFFF, so both fall to the final branch and return 0.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // E0 80 80 would encode U+0000 in three bytes and is refused, while E0 A0 80, which is U+0800,
    // is accepted.
    if (lead == 0xE0) min_second = 0xA0;  // overlong
    if (lead == 0xED) max_second = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) min_second = 0x90;  // overlong
    if (lead == 0xF4) max_second = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  // Runs before any later byte is read, so a sequence cut off at the end of the text yields 0
  // instead of reading past it.
  if (text.size() - pos < length) return 0;
  if (byte(1) < min_second || byte(1) > max_second) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!is_continuation(byte(i))) return 0;
  }
  return length;
}

}  // namespace

std::size_t find_invalid_utf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t length = sequence_length(text, pos);
    if (length == 0) return pos;
    pos += length;
  }
  return std::string_view::npos;
}

std::size_t utf8_length_at(std::string_view text, std::size_t pos) {
  std::size_t length = sequence_length(text, pos);
  // An invalid byte counts as length one, so a caller stepping through text always advances.
  return length == 0 ? 1 : length;
}

void append_utf8(char32_t code_point, std::string& out) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    // U+20AC gives 0xE0|0x2 = E2, then 0x80|0x02 = 82, then 0x80|0x2C = AC.
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

}  // namespace dravo::fluent
