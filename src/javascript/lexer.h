// The JavaScript lexer for module code.
//
// The lexer scans one token at a time on demand. Whether a '/' starts a
// regular expression and whether a '}' continues a template depends on the
// syntactic context, so the parser asks for a rescan in those places.
// A lexical error abandons the parse: it is thrown as a SyntaxError, which
// the parser's entry point catches (errors never leave the front end as
// exceptions).
#ifndef DRAVO_JAVASCRIPT_LEXER_H_
#define DRAVO_JAVASCRIPT_LEXER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "javascript/arena.h"
#include "javascript/syntax_error.h"
#include "javascript/token.h"

namespace dravo::javascript {

[[noreturn]] void raise_syntax_error(std::string message, uint32_t start, uint32_t end);

class Lexer {
 public:
  Lexer(std::string_view source, Arena& arena);

  // Scans the token after the current position; a '/' is an operator.
  Token next() {
    Token t;
    next(t);
    return t;
  }
  // The same into `t`, which is overwritten. The parser scans into its
  // current token: a token returned by value lands in a temporary, field by
  // field, and copying that whole right away stalls on the fresh stores.
  void next(Token& t);
  // Rescans the given '/' or '/=' token as a regular-expression literal.
  Token rescan_regexp(const Token& slash);
  // Rescans the given '}' token as the continuation of a template.
  Token rescan_template(const Token& brace);

  // The scan position, for one-token lookahead.
  uint32_t position() const { return pos_; }
  void reset(uint32_t pos) { pos_ = pos; }

  std::string_view source() const { return src_; }

 private:
  // next() for the tokens that its short path leaves.
  void next_general(Token& t);
  bool skip_space_and_comments();
  void scan_name(Token& t, bool private_name);
  void scan_name_slow(Token& t, std::string& out, bool first_seen);
  uint32_t scan_name_escape();
  void scan_number(Token& t);
  void scan_string(Token& t, char quote);
  void scan_template_part(Token& t);
  void scan_punctuator(Token& t);
  // Decodes one escape after a backslash; returns false (with `bad` set)
  // for escapes that a string rejects but a tagged template tolerates.
  bool scan_escape(std::string& out, bool in_template, uint32_t& bad);
  uint32_t scan_hex_digits(uint32_t count, uint32_t& bad_pos);
  uint32_t code_point_at(uint32_t pos, size_t& length) const;
  [[noreturn]] void fail(std::string message, uint32_t start, uint32_t end) const;
  [[noreturn]] void fail_here(std::string message) const;

  std::string_view src_;
  Arena& arena_;
  uint32_t pos_ = 0;
};

}  // namespace dravo::javascript

#endif  // DRAVO_JAVASCRIPT_LEXER_H_
