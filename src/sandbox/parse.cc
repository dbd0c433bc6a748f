/*
 * Parses a caller's text embedded in a wrapper, and on failure rewrites the error's byte ranges
 * into offsets within the caller's text. The two parse entry points differ only in where the
 * tokens are stored. Both send a failure to parse_error_message, which renders it and passes it
 * through shift_byte_ranges, a left-to-right scan that rewrites each "byte range S..E" and quotes
 * the slice where possible.
 */
#include "sandbox/parse.h"

#include <charconv>

namespace dravo::sandbox {
namespace {

constexpr std::string_view kByteRange = "byte range ";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Length of the run of ASCII digits at `pos`.
size_t digits_at(std::string_view text, size_t pos) {
  size_t n = 0;
  while (pos + n < text.size() && is_digit(text[pos + n])) ++n;
  return n;
}

// digits_at has already confirmed the text is all digits, so a failure here means overflow; for
// example, "4294967296" gives 0.
uint32_t parse_u32_or_zero(std::string_view digits) {
  uint32_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) return 0;
  return value;
}

// A position counts as a boundary when it is at or past the end, or when its byte is not a
// continuation byte (10xxxxxx). This keeps a quoted slice from splitting a character.
bool is_char_boundary(std::string_view text, uint32_t pos) {
  return pos >= text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80;
}

// Matches "byte range <digits>..<digits>" at `pos`; returns the match length
// (0 for none) and the two numbers.
size_t match_byte_range(std::string_view text, size_t pos, std::string_view* first,
                        std::string_view* second) {
  // For "byte range 12..15" the match length is 11 + 2 + 2 + 2 = 17 bytes.
  if (text.substr(pos, kByteRange.size()) != kByteRange) return 0;
  size_t i = pos + kByteRange.size();
  const size_t n1 = digits_at(text, i);
  // Each side of ".." needs at least one digit, so "byte range 3.." does not match and is copied
  // byte by byte.
  if (n1 == 0 || text.substr(i + n1, 2) != "..") return 0;
  const size_t n2 = digits_at(text, i + n1 + 2);
  if (n2 == 0) return 0;
  *first = text.substr(i, n1);
  *second = text.substr(i + n1 + 2, n2);
  return i + n1 + 2 + n2 - pos;
}

// Offsets that fall inside the wrapper's prefix clamp to 0 instead of wrapping around as unsigned
// values.
uint32_t shift(uint32_t value, uint32_t prefix_len) {
  return value > prefix_len ? value - prefix_len : 0;
}

}  // namespace

std::string shift_byte_ranges(std::string_view message, std::string_view inner,
                              uint32_t prefix_len) {
  std::string out;
  out.reserve(message.size() + 16);
  size_t i = 0;
  // Unmatched bytes are copied one at a time, and a match is consumed whole, so rewritten numbers
  // are never scanned again.
  while (i < message.size()) {
    std::string_view first, second;
    const size_t length = match_byte_range(message, i, &first, &second);
    if (length == 0) {
      out += message[i++];
      continue;
    }
    // With wrapper "(\nab+cd\n)", prefix_len 2 and inner "ab+cd", "byte range 4..6" becomes "byte
    // range 2..4: '+c'".
    const uint32_t start = shift(parse_u32_or_zero(first), prefix_len);
    const uint32_t end = shift(parse_u32_or_zero(second), prefix_len);
    out += kByteRange;
    out += std::to_string(start);
    out += "..";
    out += std::to_string(end);
    if (start < end && end <= inner.size() && is_char_boundary(inner, start) &&
        is_char_boundary(inner, end)) {
      out += ": '";
      out += inner.substr(start, end - start);
      out += '\'';
    }
    i += length;
  }
  return out;
}

std::string parse_error_message(const python_syntax::SyntaxError& error, std::string_view inner,
                                uint32_t prefix_len) {
  return shift_byte_ranges("Parse error: " + error.render(), inner, prefix_len);
}

std::expected<python_syntax::ParsedExpression, std::string> parse_python_expression(
    std::string_view wrapped, std::string_view inner, uint32_t prefix_len) {
  auto parsed = python_syntax::parse_expression(wrapped);
  if (parsed) return std::move(*parsed);
  return std::unexpected(parse_error_message(parsed.error(), inner, prefix_len));
}

std::expected<python_syntax::Expr, std::string> parse_python_expression_into(
    std::string_view wrapped, std::string_view inner, uint32_t prefix_len,
    std::vector<python_syntax::Token>& tokens) {
  auto parsed = python_syntax::parse_expression_into(wrapped, tokens);
  if (parsed) return std::move(*parsed);
  return std::unexpected(parse_error_message(parsed.error(), inner, prefix_len));
}

}  // namespace dravo::sandbox
