#include "formatter/text_util.h"

#include <bit>
#include <cstring>

#include "python_syntax/unicode.h"

namespace dravo::formatter {

size_t count_chars(std::string_view text) {
  // Eight bytes at a time: a continuation byte (10xxxxxx) has its top bit
  // set and the next one clear, so it keeps a bit of `word & ~(word << 1)`.
  // Words without one (all of plain ASCII text and of indentation) are
  // passed over without counting.
  constexpr uint64_t kTopBits = 0x8080808080808080ull;
  size_t continuations = 0;
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    // Shifting left by one moves each byte's bit 6 into that same byte's bit 7, so the byte order
    // memcpy produces does not matter; e.g. bytes 0xC3 0xA9 mark only 0xA9, whose top two bits are
    // 10.
    const uint64_t marks = word & ~(word << 1) & kTopBits;
    if (marks != 0) continuations += static_cast<size_t>(std::popcount(marks));
  }
  // The tail of fewer than eight bytes is counted one byte at a time.
  for (; i < text.size(); ++i) continuations += (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
  return text.size() - continuations;
}

bool is_white_space(int32_t cp) {
  switch (cp) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

std::string_view trim_white_space(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t len = 1;
    const int32_t cp = python_syntax::decode_utf8(text, start, &len);
    if (!is_white_space(cp)) break;
    start += len;
  }
  size_t end = text.size();
  while (end > start) {
    // Step back over continuation bytes to the first byte of the last character, never past
    // `start`.
    size_t begin = end - 1;
    while (begin > start && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80) --begin;
    size_t len = 1;
    const int32_t cp = python_syntax::decode_utf8(text, begin, &len);
    // A decoded length that falls short of `end` means malformed or cut-off UTF-8, and trimming
    // stops there.
    if (begin + len != end || !is_white_space(cp)) break;
    end = begin;
  }
  return text.substr(start, end - start);
}

std::string_view trim_html_space(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && is_html_space(text[start])) ++start;
  size_t end = text.size();
  while (end > start && is_html_space(text[end - 1])) --end;
  return text.substr(start, end - start);
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower_char(c);
  return out;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower_char(a[i]) != ascii_lower_char(b[i])) return false;
  }
  return true;
}

std::string normalize_newlines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
    } else {
      out += '\n';
      // A CR followed by LF yields one LF, so "a\r\nb" and "a\rb" both become "a\nb".
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
  }
  return out;
}

size_t find_last_line_break(std::string_view text) {
  const void* lf = memrchr(text.data(), '\n', text.size());
  const size_t after_lf = lf ? static_cast<size_t>(static_cast<const char*>(lf) - text.data()) + 1 : 0;
  // A CR can only be the last break after the last LF.
  const void* cr = memrchr(text.data() + after_lf, '\r', text.size() - after_lf);
  if (cr) return static_cast<size_t>(static_cast<const char*>(cr) - text.data());
  return lf ? after_lf - 1 : std::string_view::npos;
}

size_t find_line_break(std::string_view text) {
  const size_t lf = text.find('\n');
  // Only the bytes before the first LF can hold an earlier CR; with no LF, npos makes substr take
  // the whole text, e.g. "x\r\r\n" gives 1.
  const size_t cr = text.substr(0, lf).find('\r');
  return cr != std::string_view::npos ? cr : lf;
}

}  // namespace dravo::formatter
