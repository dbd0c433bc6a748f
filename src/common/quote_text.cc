#include "common/quote_text.h"

#include <unicode/uchar.h>

#include "common/json_utf8.h"

namespace dravo {
namespace {

// The two character classes of the quoted form. They come from ICU for now;
// they are kept behind these two functions so that generated tables of a
// newer Unicode version can take their place.
bool is_printable(char32_t c) {
  if (c == U' ') return true;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return false;
    default:
      return true;
  }
}

bool is_grapheme_extend(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND);
}

void append_brace_escape(std::string& out, char32_t c) {
  static constexpr char kHex[] = "0123456789abcdef";
  char digits[8];
  int n = 0;
  do {
    digits[n++] = kHex[c & 0xF];
    c >>= 4;
  } while (c != 0);
  out += "\\u{";
  while (n > 0) out.push_back(digits[--n]);
  out.push_back('}');
}

}  // namespace

void append_quoted_text(std::string& out, std::string_view text) {
  out.push_back('"');
  size_t pos = 0;
  while (pos < text.size()) {
    const json::DecodedChar d = json::decode_utf8(text, pos);
    // A length of zero means the byte at pos starts no valid character.
    if (d.length == 0) {
      append_brace_escape(out, 0xFFFD);
      ++pos;
      continue;
    }
    const char32_t c = d.code_point;
    switch (c) {
      case U'\\': out += "\\\\"; break;
      case U'"': out += "\\\""; break;
      case U'\0': out += "\\0"; break;
      case U'\t': out += "\\t"; break;
      case U'\r': out += "\\r"; break;
      case U'\n': out += "\\n"; break;
      default:
        if (c < 0x80 && c >= 0x20 && c != 0x7F) {
          out.push_back(static_cast<char>(c));
        } else if ((c >= 0x300 && is_grapheme_extend(c)) || !is_printable(c)) {
          append_brace_escape(out, c);
        } else {
          // The original bytes are copied, not re-encoded from the code point.
          out.append(text.substr(pos, d.length));
        }
    }
    pos += d.length;
  }
  out.push_back('"');
}

std::string quote_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  append_quoted_text(out, text);
  return out;
}

}  // namespace dravo
