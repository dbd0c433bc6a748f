// Character classes of the JavaScript lexical grammar and UTF-8 helpers.
#ifndef DRAVO_JAVASCRIPT_UNICODE_H_
#define DRAVO_JAVASCRIPT_UNICODE_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace dravo::javascript {

// IdentifierStartChar: ID_Start, '$' or '_'. ID_Start and ID_Continue are
// those of Unicode 17.0, from the tables that the template grammar's
// identifiers use too (common/unicode17.h), not the older ones of ICU.
bool is_identifier_start(uint32_t cp);
// IdentifierPartChar: ID_Continue, '$', ZWNJ or ZWJ.
bool is_identifier_part(uint32_t cp);
// WhiteSpace other than the line terminators (tab, VT, FF, ZWNBSP, Zs).
bool is_whitespace(uint32_t cp);
// LF, CR, LINE SEPARATOR, PARAGRAPH SEPARATOR.
inline bool is_line_terminator(uint32_t cp) {
  return cp == '\n' || cp == '\r' || cp == 0x2028 || cp == 0x2029;
}

// Decodes one UTF-8 sequence at `text[pos]`. Returns the code point and sets
// `length`; returns UINT32_MAX (length 1) on a malformed sequence.
uint32_t decode_utf8(std::string_view text, size_t pos, size_t& length);

// Appends `cp` in UTF-8. Surrogate code points (from escapes such as
// "\uD800") are written in the 3-byte generalised form, so that every string
// value of the language has a byte representation.
void append_utf8(std::string& out, uint32_t cp);

// True when `text` is well-formed UTF-8 without encoded surrogates.
bool is_well_formed_utf8(std::string_view text);

}  // namespace dravo::javascript

#endif  // DRAVO_JAVASCRIPT_UNICODE_H_
