// The error of the template grammar.
//
// A GrammarError is either the lists of rules that were expected and that were
// unexpected where the parse got furthest, or a custom message; it is located
// at one byte offset or at a byte span. It carries the text of the line (or
// lines) involved, prepared for display, so that it can be rendered without
// the input:
//
//    --> 1:5
//     |
//   1 | <div
//     |     ^---
//     |
//     = expected template_comment

#ifndef DRAVO_GRAMMAR_GRAMMAR_ERROR_H_
#define DRAVO_GRAMMAR_GRAMMAR_ERROR_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "grammar/rule.h"
#include "grammar/text_position.h"

namespace dravo::grammar {

struct GrammarError {
  // Variant: rule lists when `custom_message` is empty.
  std::vector<Rule> expected;
  std::vector<Rule> unexpected;
  std::optional<std::string> custom_message;

  // Location: a position when `end` is empty, else the span [start, end).
  std::size_t start = 0;
  std::optional<std::size_t> end;
  LineColumn start_position;
  LineColumn end_position;  // of the span's end, adjusted; else = start_position

  // The line of `start`, its line breaks shown or removed for display, and for
  // a span that touches more than one line, the last line it touches.
  std::string line_text;
  std::optional<std::string> continued_line_text;

  bool is_span() const { return end.has_value(); }
  friend bool operator==(const GrammarError&, const GrammarError&) = default;
};

// An error with the rule lists, located at `offset` of `text`. The lists are
// taken as given (the parse sorts them and removes repeated entries).
GrammarError grammar_error_with_rules(std::vector<Rule> expected, std::vector<Rule> unexpected,
                                      std::string_view text, std::size_t offset);

// An error with a custom message at `offset` of `text`. The offset must lie on
// a character boundary within the text.
GrammarError grammar_error_at_position(std::string message, std::string_view text,
                                       std::size_t offset);

// An error with a custom message over [start, end) of `text`. Both offsets
// must lie on character boundaries within the text, start not after end.
GrammarError grammar_error_at_span(std::string message, std::string_view text, std::size_t start,
                                   std::size_t end);

// The message: the custom text, or e.g. "unexpected a; expected b, c, or d".
std::string grammar_error_message(const GrammarError& error);

// The rendered form shown above (lines joined by LF, no final LF).
std::string fmt_grammar_error(const GrammarError& error);

}  // namespace dravo::grammar

#endif  // DRAVO_GRAMMAR_GRAMMAR_ERROR_H_
