/*
 * Decodes and encodes UTF-8 by hand, and answers identifier, printability, normalisation and
 * character-name questions mostly through ICU. One private decoder serves both strict UTF-8 and
 * WTF-8; the only difference is whether encoded surrogates are let through. The identifier and
 * printability checks answer ASCII directly and only ask ICU about other code points.
 */
#include "python_syntax/unicode.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <string>

#include "common/unicode17.h"

namespace dravo::python_syntax {
namespace {

// Reads the lead byte to choose the sequence length and its payload bits, then folds in six bits
// for each continuation byte. Lead bytes C0, C1 and F5 and above are refused at once. Every
// failure leaves *length at 1, so a caller can step past a single bad byte.
int32_t decode(std::string_view text, size_t pos, size_t* length, bool allow_surrogates) {
  *length = 1;
  const auto b0 = static_cast<unsigned char>(text[pos]);
  if (b0 < 0x80) return b0;
  int n;
  int32_t cp;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    cp = b0 & 0x07;
  } else {
    return -1;
  }
  // A sequence cut off by the end of the text fails here, before any continuation byte is read.
  if (pos + n > text.size()) return -1;
  for (int i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(text[pos + i]);
    if ((b & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong three- and four-byte forms are refused here: E0 80 80 folds to 0, which is below
  // 0x800. Two-byte overlongs were already excluded by the C2 floor on the lead byte.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return -1;
  if (!allow_surrogates && cp >= 0xD800 && cp <= 0xDFFF) return -1;
  *length = n;
  return cp;
}

}  // namespace

int32_t decode_utf8(std::string_view text, size_t pos, size_t* length) {
  return decode(text, pos, length, false);
}

int32_t decode_wtf8(std::string_view text, size_t pos, size_t* length) {
  return decode(text, pos, length, true);
}

// Picks the byte count from the code point's range without validating it, so a surrogate such as
// 0xD800 takes the three-byte path.
void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool is_identifier_start(int32_t cp) {
  if (cp < 0x80) {
    return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || cp == '_';
  }
  return u_hasBinaryProperty(cp, UCHAR_XID_START);
}

bool is_identifier_continue(int32_t cp) {
  if (cp < 0x80) {
    return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') ||
           (cp >= '0' && cp <= '9') || cp == '_';
  }
  return u_hasBinaryProperty(cp, UCHAR_XID_CONTINUE);
}

// Converts the text to ICU's UTF-16 string, normalises it and converts it back. A failure either
// to get the NFKC instance or to normalise returns the input unchanged.
std::string nfkc(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFKCInstance(status);
  if (U_FAILURE(status)) return std::string(text);
  icu::UnicodeString input = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  icu::UnicodeString output = normalizer->normalize(input, status);
  if (U_FAILURE(status)) return std::string(text);
  std::string result;
  output.toUTF8String(result);
  return result;
}

// A space is printable, but the other ASCII controls and DEL are not. Above ASCII, control,
// format, surrogate, private-use, unassigned and separator categories are refused, so U+00A0 (a
// space separator) is not printable while U+00E9 is.
bool is_printable(int32_t cp) {
  if (cp == ' ') return true;
  if (cp < 0x20 || cp == 0x7F) return false;
  if (cp < 0x7F) return true;
  switch (u_charType(cp)) {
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

int32_t char_from_name(std::string_view name) { return unicode17::code_point_of_name(name); }

}  // namespace dravo::python_syntax
