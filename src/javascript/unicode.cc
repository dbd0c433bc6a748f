/*
 * Classifies code points for the lexer and converts between code points and UTF-8. ASCII is
 * decided by direct comparisons. Above it, identifier classes come from the unicode17 tables and
 * space separators from ICU's general category. decode_utf8 reads one sequence,
 * is_well_formed_utf8 repeats it over a whole string, and append_utf8 encodes in the other
 * direction.
 */
#include "javascript/unicode.h"

#include <unicode/uchar.h>

#include "common/unicode17.h"

namespace dravo::javascript {

bool is_identifier_start(uint32_t cp) {
  if (cp < 128) {
    return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || cp == '$' || cp == '_';
  }
  return unicode17::is_id_start(cp);
}

bool is_identifier_part(uint32_t cp) {
  if (cp < 128) {
    return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9') ||
           cp == '$' || cp == '_';
  }
  // ZWNJ and ZWJ are accepted here without consulting the tables.
  if (cp == 0x200C || cp == 0x200D) return true;
  return unicode17::is_id_continue(cp);
}

bool is_whitespace(uint32_t cp) {
  if (cp == '\t' || cp == 0x0B || cp == 0x0C || cp == ' ' || cp == 0xA0 || cp == 0xFEFF) {
    return true;
  }
  // Below U+1680 the only Zs characters are space and no-break space, which are matched above, so
  // ICU is skipped there.
  if (cp < 0x1680) return false;
  return u_charType(static_cast<UChar32>(cp)) == U_SPACE_SEPARATOR;
}

uint32_t decode_utf8(std::string_view text, size_t pos, size_t& length) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  uint8_t b0 = byte(pos);
  length = 1;
  if (b0 < 0x80) return b0;
  size_t need;
  uint32_t cp;
  uint32_t min;
  // The lead byte's high bits give the number of continuation bytes and the payload bits to keep.
  // A stray continuation byte, or a byte of 0xF8 and up, falls to the error branch.
  if ((b0 & 0xE0) == 0xC0) {
    need = 1, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    need = 2, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    need = 3, cp = b0 & 0x07, min = 0x10000;
  } else {
    return UINT32_MAX;
  }
  // Rejects a sequence cut off by the end of the text. A 2-byte lead at the last index has pos + 1
  // == size.
  if (pos + need >= text.size()) return UINT32_MAX;
  for (size_t i = 1; i <= need; ++i) {
    uint8_t b = byte(pos + i);
    if ((b & 0xC0) != 0x80) return UINT32_MAX;
    cp = (cp << 6) | (b & 0x3F);
  }
  // The minimum rejects overlong forms, since C0 80 decodes to 0, which is below 0x80. Surrogates
  // and values past U+10FFFF are also refused.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return UINT32_MAX;
  length = need + 1;
  return cp;
}

// No range check is made, so surrogates take the 3-byte branch like any other code point below
// 0x10000.
void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool is_well_formed_utf8(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t length;
    // Stops at the first malformed sequence. A failed decode leaves length at 1, but it is never
    // used.
    if (decode_utf8(text, pos, length) == UINT32_MAX) return false;
    pos += length;
  }
  return true;
}

}  // namespace dravo::javascript
