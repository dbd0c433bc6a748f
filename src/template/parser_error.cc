/*
 * Builds the parser's failures. A range or offset becomes a grammar error located in the source
 * only when it sits on UTF-8 character boundaries; otherwise it falls back to a bare message. Both
 * kinds render with the "Parse error: " prefix and become a diagnostic whose code tells them
 * apart, with positions only for the located kind.
 */
#include "template/parser_error.h"

#include <limits>

namespace dravo::template_parser {

std::string TemplateParseError::message() const {
  if (is_grammar_error()) return grammar::grammar_error_message(grammar_error());
  return std::get<std::string>(detail_);
}

std::string TemplateParseError::display_text() const {
  if (is_grammar_error()) return "Parse error: " + grammar::fmt_grammar_error(grammar_error());
  return "Parse error: " + std::get<std::string>(detail_);
}

bool is_char_boundary(std::string_view text, std::size_t offset) {
  // Both ends of the text count as boundaries, even in an empty text; an offset past the end never
  // does.
  if (offset == 0 || offset == text.size()) return true;
  if (offset > text.size()) return false;
  // A byte of the form 10xxxxxx continues a sequence: in "a\xC3\xA9z", offset 2 holds 0xA9 and is
  // refused.
  return (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
}

TemplateParseError span_error_in(std::string_view source, std::string message,
                                 std::size_t start, std::size_t end) {
  // A reversed range such as 3..1 also falls back to a message.
  if (start <= end && is_char_boundary(source, start) && is_char_boundary(source, end)) {
    return TemplateParseError::located(
        grammar::grammar_error_at_span(std::move(message), source, start, end));
  }
  return TemplateParseError::message_only(std::move(message));
}

TemplateParseError position_error_in(std::string_view source, std::string message,
                                     std::size_t offset) {
  if (is_char_boundary(source, offset)) {
    return TemplateParseError::located(
        grammar::grammar_error_at_position(std::move(message), source, offset));
  }
  return TemplateParseError::message_only(std::move(message));
}

std::size_t saturating_add(std::size_t a, std::size_t b) {
  std::size_t sum = a + b;
  // Unsigned addition wraps to a value below either operand, so a sum smaller than a marks
  // overflow.
  return sum < a ? std::numeric_limits<std::size_t>::max() : sum;
}

syntax_tree::ParseDiagnostic parse_diagnostic_from_error(const TemplateParseError& error) {
  syntax_tree::ParseDiagnostic diagnostic;
  diagnostic.message = error.display_text();
  if (!error.is_grammar_error()) {
    diagnostic.code = "dravo.parse.value";
    return diagnostic;
  }
  const grammar::GrammarError& located = error.grammar_error();
  diagnostic.code = "dravo.parse.syntax";
  diagnostic.start_index = located.start;
  // A grammar error without an end is reported as an empty range at its start.
  diagnostic.end_index = located.end.value_or(located.start);
  diagnostic.start_line = located.start_position.line;
  diagnostic.start_column = located.start_position.column;
  diagnostic.end_line = located.end_position.line;
  diagnostic.end_column = located.end_position.column;
  return diagnostic;
}

}  // namespace dravo::template_parser
