// The one failure of the template parser and how callers see it.
//
// A TemplateParseError is either a grammar error located in the complete
// template text (the caller's string) or a plain message without position.
// Every check of the parser locates its failure with span_error, which falls
// back to a message when the range does not fit the text:
//
//   return std::unexpected(span_error(ctx, "Unclosed tag <p>: ...", tag.start_index(),
//                                     tag.end_index()));
//
// Callers outside the parser read a failure through its diagnostic
// (parse_diagnostic_from_error) or its display text ("Parse error: ...").
#ifndef DRAVO_TEMPLATE_PARSER_ERROR_H_
#define DRAVO_TEMPLATE_PARSER_ERROR_H_

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "grammar/grammar_error.h"
#include "syntax_tree/parse_diagnostic.h"

namespace dravo::template_parser {

class TemplateParseError {
 public:
  static TemplateParseError located(grammar::GrammarError error) {
    return TemplateParseError(std::move(error));
  }
  static TemplateParseError message_only(std::string message) {
    return TemplateParseError(std::move(message));
  }

  bool is_grammar_error() const { return std::holds_alternative<grammar::GrammarError>(detail_); }
  const grammar::GrammarError& grammar_error() const {
    return std::get<grammar::GrammarError>(detail_);
  }
  // The message alone: the custom text or rule lists of a grammar error, or
  // the text of a message error.
  std::string message() const;
  // "Parse error: " and the message (message error) or the rendered grammar
  // error (six or more lines).
  std::string display_text() const;

 private:
  explicit TemplateParseError(std::variant<grammar::GrammarError, std::string> detail)
      : detail_(std::move(detail)) {}
  std::variant<grammar::GrammarError, std::string> detail_;
};

template <class T>
using ParseResult = std::expected<T, TemplateParseError>;
using ParseStatus = ParseResult<void>;

inline std::unexpected<TemplateParseError> parse_failure(TemplateParseError error) {
  return std::unexpected(std::move(error));
}

// True for 0, the text's length and every offset inside the text whose byte
// does not continue a UTF-8 sequence.
bool is_char_boundary(std::string_view text, std::size_t offset);

// A grammar error with `message` over [start, end) of `source` when start is
// not after end and both are character boundaries; otherwise a message error.
TemplateParseError span_error_in(std::string_view source, std::string message,
                                 std::size_t start, std::size_t end);

// A grammar error with `message` at `offset` of `source` when it is a
// character boundary; otherwise a message error.
TemplateParseError position_error_in(std::string_view source, std::string message,
                                     std::size_t offset);

// Offsets of a pair plus a context's byte offset, saturating instead of
// wrapping.
std::size_t saturating_add(std::size_t a, std::size_t b);

// The diagnostic of a failure: code "dravo.parse.syntax" with positions for a
// grammar error, "dravo.parse.value" without for a message error; the message
// is the display text.
syntax_tree::ParseDiagnostic parse_diagnostic_from_error(const TemplateParseError& error);

}  // namespace dravo::template_parser

#endif  // DRAVO_TEMPLATE_PARSER_ERROR_H_
