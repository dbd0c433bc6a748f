#include "syntax_tree/escape.h"

#include <cstdint>

#include "common/unicode17.h"

namespace dravo::syntax_tree {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one scalar value at `pos` and advances past it; an invalid or
// truncated sequence yields U+FFFD and advances by one byte.
char32_t next_scalar(std::string_view s, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const std::uint8_t lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  int length;
  char32_t value;
  char32_t minimum;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    ++pos;
    return kReplacement;
  }
  // A sequence cut short by the end of the text is replaced. For example, a lead byte 0xE2 with
  // only one byte after it gives U+FFFD and moves one byte on, so the remaining byte is decoded on
  // its own.
  if (s.size() - pos < static_cast<std::size_t>(length)) {
    ++pos;
    return kReplacement;
  }
  for (int i = 1; i < length; ++i) {
    const std::uint8_t b = byte(pos + i);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return kReplacement;
    }
    value = (value << 6) | (b & 0x3F);
  }
  // Rejects overlong forms, values past U+10FFFF and surrogates. For example, C0 80 decodes to 0,
  // which is below the minimum of 0x80, so it gives U+FFFD.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++pos;
    return kReplacement;
  }
  pos += length;
  return value;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// "\u{" + lowercase hexadecimal without leading zeros + "}".
void append_code_point_escape(std::string& out, char32_t c) {
  static constexpr char kDigits[] = "0123456789abcdef";
  char buffer[8];
  int n = 0;
  do {
    buffer[n++] = kDigits[c & 0xF];
    c >>= 4;
  } while (c != 0);
  out += "\\u{";
  while (n > 0) out += buffer[--n];
  out += '}';
}

void append_escaped(std::string& out, char32_t c, char32_t delimiter) {
  switch (c) {
    case U'\0': out += "\\0"; return;
    case U'\t': out += "\\t"; return;
    case U'\n': out += "\\n"; return;
    case U'\r': out += "\\r"; return;
    case U'\\': out += "\\\\"; return;
    default: break;
  }
  // The delimiter is always an ASCII quote, so writing it as one byte after a backslash keeps it
  // intact.
  if (c == delimiter) {
    out += '\\';
    out += static_cast<char>(c);
  } else if (c >= 0x20 && c <= 0x7E) {
    out += static_cast<char>(c);
  } else if (unicode17::is_grapheme_extend(c) || !unicode17::is_printable(c)) {
    append_code_point_escape(out, c);
  } else {
    append_utf8(out, c);
  }
}

}  // namespace

void append_quoted_text(std::string& out, std::string_view utf8) {
  out += '"';
  // `next_scalar` advances `pos`, by one byte for each invalid byte, so the loop always ends.
  for (std::size_t pos = 0; pos < utf8.size();) append_escaped(out, next_scalar(utf8, pos), U'"');
  out += '"';
}

void append_quoted_char(std::string& out, char32_t c) {
  out += '\'';
  append_escaped(out, c, U'\'');
  out += '\'';
}

}  // namespace dravo::syntax_tree
