// The quoted form in which messages cite names and values.
//
// quote_text("a\"b") is "\"a\\\"b\"": the text between double quotes, with a
// backslash before the double quote and the backslash, \0 \t \r \n for those
// four controls, and \u{hex} for every other character that is not printable
// (general categories Cc, Cf, Cs, Co, Cn, Zl, Zp, and Zs other than SPACE) and
// for every Grapheme_Extend character, so that combining marks and invisible
// characters stay visible in a message. Everything else, the single quote
// included, is copied unchanged. Both the JSON reader's "string ..."
// descriptions and the i18n messages use this form.
#ifndef DRAVO_COMMON_QUOTE_TEXT_H_
#define DRAVO_COMMON_QUOTE_TEXT_H_

#include <string>
#include <string_view>

namespace dravo {

// Returns the quoted form of `text`. Bytes that are not valid UTF-8 are
// written as \u{fffd}.
std::string quote_text(std::string_view text);

// Appends the quoted form of `text` to `out`.
void append_quoted_text(std::string& out, std::string_view text);

}  // namespace dravo

#endif  // DRAVO_COMMON_QUOTE_TEXT_H_
