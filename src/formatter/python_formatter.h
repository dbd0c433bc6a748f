// An in-process formatter of Python source made of expression statements.
//
// The layout follows the common style of Python formatters: a bracketed
// construct stays on one line when it fits and otherwise puts each element
// on its own line, one indentation level deeper, with a trailing comma; a
// trailing comma written in the source keeps its collection expanded;
// binary operators, conditional expressions and comprehension clauses break
// before their keywords and operators; string literals and numbers are kept
// exactly as written; parentheses written in the source are kept. Comments
// stay between the same two tokens: a comment that ended a line still ends
// the line of the token before it, and one on a line of its own keeps a line
// of its own.
#ifndef DRAVO_FORMATTER_PYTHON_FORMATTER_H_
#define DRAVO_FORMATTER_PYTHON_FORMATTER_H_

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "python_syntax/parser.h"

namespace dravo::formatter {

struct PythonFormatOptions {
  size_t line_width = 88;
  size_t indent_width = 2;            // spaces per level
  std::string line_ending = "\n";     // "\n", "\r\n" or "\r"
  bool magic_trailing_comma = true;   // a written trailing comma keeps a collection expanded
};

// Formats `source`, a module of expression statements. Each statement ends
// with the line ending. Fails with a message when the source does not parse
// or nests too deeply to format.
std::expected<std::string, std::string> format_python_module(std::string_view source,
                                                             const PythonFormatOptions& options);

// The same for a module already parsed from `source`.
std::expected<std::string, std::string> format_parsed_module(std::string_view source,
                                                             const python_syntax::ParsedStatements& parsed,
                                                             const PythonFormatOptions& options);

// The same as `format_parsed_module` of "x((" newline `source` newline "))"
// newline, for an expression `source` that `parse_expression_leniently`
// read as `parsed`, without reading that module: the call and its
// parentheses are laid out around the expression's own tokens. None when
// the expression is not one whose module reads as that call around it
// (a bare tuple, a starred item), holds comments, or is too long or deep
// for the answer to be sure; the module is then formatted itself.
std::optional<std::string> format_wrapped_expression(std::string_view source,
                                                     const python_syntax::ParsedExpression& parsed,
                                                     const PythonFormatOptions& options);

// The text that the layout prints for `e`, an expression read from
// `source`, when all of it lies on one line: every token as written, one
// space where a space or a line break may go, none elsewhere. None for the
// constructs it does not cover (lambdas, await, yield, async comprehensions,
// string literals over several lines), for a written trailing comma that
// keeps a collection expanded, and for trees deeper than a small bound.
// Comments are not looked at: the caller makes sure that there are none.
std::optional<std::string> flat_expression_text(std::string_view source,
                                                const python_syntax::Expr& e);

// What flat_expression_text finds, and when it finds no text because a
// written trailing comma keeps a collection, a call or a subscript
// expanded, that fact: the layout then breaks the expression at any width.
struct FlatLayout {
  std::optional<std::string> text;
  bool expanded = false;
};
FlatLayout flat_expression_layout(std::string_view source, const python_syntax::Expr& e);

// Expression mode as the formatter reads it: like `parse_expression`, except
// that indentation before the first line of code (after blank and comment
// lines) and blanks after the last line break are not errors. Template
// attribute values and block-form template expressions ("{{", a line break,
// the expression, a line break, the indentation of "}}") routinely start or
// end that way, and the language's rules about indentation have no meaning
// inside a template. Byte offsets are those of `text`.
std::expected<python_syntax::ParsedExpression, python_syntax::SyntaxError> parse_expression_leniently(
    std::string_view text);
std::expected<python_syntax::ParsedStatements, python_syntax::SyntaxError> parse_statements_leniently(
    std::string_view text);

// An expression as the template parser reads one: like
// `parse_expression_leniently`, and otherwise as the parser itself does,
// between parentheses on lines of their own. That admits an unparenthesised
// assignment expression ("x := 1") and an expression continued on an
// indented line after a comment. The wrapper's tokens are left out and the
// other tokens' offsets are those of `text`; a failure is the error of the
// lenient reading. A text that closes the parser's parentheses (below) is
// refused. `needed_wrapper`, when given, tells whether the lenient reading
// failed and the wrapper was needed.
std::expected<python_syntax::ParsedExpression, python_syntax::SyntaxError> parse_template_expression(
    std::string_view text, bool* needed_wrapper = nullptr);

// Whether the template parser reads `text` as an expression only because
// the parentheses that it puts around the text pair with brackets that the
// text closes without opening them ("a) + (b", "f)(x"). Such a text is no
// expression of its own: `parse_template_expression` refuses it, and the
// formatter leaves it exactly as written.
bool closes_template_wrapper(std::string_view text);

// The quick part of that test: false only when `text` surely closes no
// bracket that it did not open, by a scan of its brackets that skips
// comments and string literals. Where the scan cannot be sure (the fields
// of an f- or t-string hold brackets of their own; a literal that does not
// end) it answers true.
bool may_close_template_wrapper(std::string_view text);

// `text` with the indentation before its first line of code and the blanks
// after its last line break turned into line feeds (the same length, so
// every offset stays valid).
std::string blank_leading_indentation(std::string_view text);

// Whether a comment ("#" included) is a formatter suppression directive:
// "fmt: off", "fmt: on" and "fmt: skip" (spaces after the colon optional),
// "yapf: disable" and "yapf: enable".
bool is_suppression_comment(std::string_view comment);

}  // namespace dravo::formatter

#endif  // DRAVO_FORMATTER_PYTHON_FORMATTER_H_
