// Renders a syntax tree back into Python source.
//
// The output is canonical and one line long: nodes are printed from the tree
// (never copied from the source), with blanks around binary operators and
// the fewest parentheses that keep the tree's structure, much like
// `ast.unparse`. The differences: the expression at the top gets no
// parentheses of its own (a top-level tuple is written without them); string
// and bytes literals keep the quote character of their first source piece
// where the value allows it; number literals are written as in the source
// (so they read back to the same value); the self-documenting text of an
// f-string field ("{x = }") is written as it stood.
#ifndef DRAVO_PYTHON_SYNTAX_GENERATOR_H_
#define DRAVO_PYTHON_SYNTAX_GENERATOR_H_

#include <string>

#include "python_syntax/ast.h"

namespace dravo::python_syntax {

std::string generate_source(const Expr& expr);

// A formatting-insensitive comparable form: two expressions have equal forms
// when their trees are the same apart from layout, redundant parentheses,
// quote characters and prefixes of string literals, the split of implicitly
// concatenated strings, and the spelling of numbers (letter case,
// underscores). Not meant to be parsed.
std::string comparable_form(const Expr& expr);

// A Python string literal for `value` (WTF-8): quoted with `preferred_quote`
// unless the value contains it and not the other quote, with the escapes of
// Python's `repr`. With `bytes`, `value` holds raw bytes and the result is a
// bytes literal.
std::string quote_string(std::string_view value, char preferred_quote, bool bytes);

}  // namespace dravo::python_syntax

#endif  // DRAVO_PYTHON_SYNTAX_GENERATOR_H_
