#ifndef DRAVO_SYNTAX_TREE_ESCAPE_H_
#define DRAVO_SYNTAX_TREE_ESCAPE_H_

// Escaping of texts and single characters in the record form.
//
// NUL, tab, line feed, carriage return and backslash get backslash escapes;
// the quote that delimits the value is escaped, the other one is not; other
// ASCII characters stay; characters with Grapheme_Extend and characters that
// are not printable (Unicode 17.0, see common/unicode17.h) become
// "\u{hex}"; everything else is written as UTF-8.

#include <string>
#include <string_view>

namespace dravo::syntax_tree {

// Appends `"` + escaped text + `"`. Bytes that are not valid UTF-8 (which
// no record built from Python or the parser holds) are written as U+FFFD.
void append_quoted_text(std::string& out, std::string_view utf8);

// Appends `'` + escaped character + `'`.
void append_quoted_char(std::string& out, char32_t c);

}  // namespace dravo::syntax_tree

#endif  // DRAVO_SYNTAX_TREE_ESCAPE_H_
