// Template expressions with their embedded Python, template comments and
// text.

#include <algorithm>

#include "grammar/byte_class.h"
#include "grammar/recognizer.h"
#include "grammar/template_grammar.h"
#include "grammar/text_position.h"

namespace dravo::grammar::internal {

bool Recognizer::template_expression() {
  if (!at("{{") && failed_quickly(Rule::template_expression)) return false;
  return rule(Rule::template_expression, [&] {
    if (!literal("{{")) return false;
    while (whitespace_char()) {
    }
    if (!python_expr()) return false;
    while (whitespace_char()) {
    }
    return literal("}}");
  });
}

bool Recognizer::simple_expression(bool as_element) {
  // "{{", whitespace, runs of ASCII characters that only python_other_char
  // takes and closed one-quote strings, "}}". The furthest attempt is the
  // first "}": every alternative of python_expr fails there, and no rule is
  // entered beyond it.
  const std::string_view text = text_;
  const std::size_t size = text.size();
  const std::size_t from = pos_;
  const std::size_t attempt = attempt_pos_;
  std::size_t expr = from + 2;
  while (expr < size && is_whitespace(text[expr])) ++expr;
  const std::size_t first = spans_.size();
  if (as_element) spans_.push(Rule::template_element, from, from, 0);
  const std::size_t expression = spans_.push(Rule::template_expression, from, from, 0);
  spans_.push(Rule::python_expr, expr, expr, 0);
  std::size_t p = expr;
  for (;;) {
    std::size_t run = p;
    while (run < size && (byte_class(text[run]) & kPlainPythonAscii)) ++run;
    if (spans_.size() + (run - p) + 8 > max_spans_) break;
    spans_.push_byte_spans(Rule::python_other_char, p, run);
    p = run;
    if (p + 1 < size && text[p] == '}') {
      if (text[p + 1] != '}') break;
      for (std::size_t i = first; i <= expression + 1; ++i) {
        spans_[i].end = i == expression + 1 ? p : p + 2;
        spans_[i].after = static_cast<std::uint32_t>(spans_.size());
      }
      pos_ = p + 2;
      attempt_pos_ = std::max(attempt_pos_, p);
      return true;
    }
    if (p >= size || (text[p] != '"' && text[p] != '\'')) break;
    pos_ = p;
    if (!closed_quote_string(text[p])) break;
    p = pos_;
  }
  spans_.truncate(first);
  pos_ = from;
  attempt_pos_ = attempt;
  return false;
}

bool Recognizer::simple_comment(bool as_element) {
  // The expression fails at "{{" before it; the comment's rule is atomic,
  // so nothing inside it is noted or recorded.
  const std::size_t from = pos_;
  pos_ = from + 2;
  search(kSearchHashBrace, "#}");
  if (pos_ == text_.size()) {
    pos_ = from;
    return false;
  }
  pos_ += 2;
  if (as_element) spans_.push(Rule::template_element, from, pos_, spans_.size() + 2);
  spans_.push(Rule::template_comment, from, pos_, spans_.size() + 1);
  attempt_pos_ = std::max(attempt_pos_, from);
  return true;
}

bool Recognizer::template_comment() {
  if (!at("{#") && failed_quickly(Rule::template_comment)) return false;
  return rule(Rule::template_comment,
              [&] { return literal("{#") && template_comment_content() && literal("#}"); });
}

bool Recognizer::template_comment_content() {
  return rule(Rule::template_comment_content, [&] {
    search(kSearchHashBrace, "#}");
    return true;
  });
}

bool Recognizer::text() {
  return rule(Rule::text, [&] {
    const std::size_t from = pos_;
    pos_ = text_run_end(from);
    return pos_ > from;
  });
}

std::size_t Recognizer::text_run_end(std::size_t pos) const {
  // Stops before "<" and an ASCII letter, "/", "!" or "?"; before "{{" and
  // "{#". All stops begin with an ASCII byte, so bytes serve as characters.
  const std::string_view text = text_;
  const std::size_t size = text.size();
  while (pos < size) {
    const char c = text[pos];
    if (!(byte_class(c) & kMayEndText)) {
      ++pos;
      continue;
    }
    if (pos + 1 >= size) return size;
    const char next = text[pos + 1];
    if (c == '<' ? is_ascii_letter(next) || next == '/' || next == '!' || next == '?'
                 : next == '{' || next == '#') {
      return pos;
    }
    ++pos;
  }
  return pos;
}

bool Recognizer::python_expr() {
  return rule(Rule::python_expr, [&] {
    // Each alternative that cannot match the next byte is only noted.
    zero_or_more([&] {
      const char c = at_end() ? '\0' : text_[pos_];
      if (!track_lists_ && lookahead_ == Lookahead::kNone && !at_end() && is_plain_python_char(c)) {
        return python_other_run();
      }
      // At the "}" that closes the expression every alternative fails
      // there, python_other_char last, at its lookahead.
      if (c == '}' && fast_path_open()) return noted_failure_at(pos_);
      if ((c == '"' || c == '\'') && fast_path_open() && closed_quote_string(c)) return true;
      const bool double_quote = c == '"', single_quote = c == '\'';
      return (c == '#' ? python_comment() : fails_at_entry(Rule::python_comment)) ||
             (double_quote ? python_str_triple_double()
                           : fails_at_entry(Rule::python_str_triple_double)) ||
             (single_quote ? python_str_triple_single()
                           : fails_at_entry(Rule::python_str_triple_single)) ||
             (double_quote ? python_str_double() : fails_at_entry(Rule::python_str_double)) ||
             (single_quote ? python_str_single() : fails_at_entry(Rule::python_str_single)) ||
             (c == '{' && python_nested_curly()) || python_other_char();
    });
    return true;
  });
}

// What the alternatives of python_expr do at a run of characters that only
// python_other_char takes, when no error lists are kept and spans are
// recorded: the other alternatives fail at once (moving the furthest attempt
// offset to the character), and python_other_char records one span per
// character.
bool Recognizer::python_other_run() {
  const std::size_t size = text_.size();
  std::size_t last = pos_;
  do {
    // A run of ASCII characters in bulk, as far as the span limit allows.
    std::size_t ascii_end = pos_;
    while (ascii_end < size && (byte_class(text_[ascii_end]) & kPlainPythonAscii)) ++ascii_end;
    if (ascii_end > pos_) {
      const std::size_t end = std::min(ascii_end, pos_ + (max_spans_ - spans_.size()));
      spans_.push_byte_spans(Rule::python_other_char, pos_, end);
      if (end > pos_) last = end - 1;
      pos_ = end;
      if (end < ascii_end) {
        abort_at(pos_, kTooManySpansMessage);
        break;
      }
      continue;
    }
    if (spans_.size() >= max_spans_) {
      abort_at(pos_, kTooManySpansMessage);
      break;
    }
    last = pos_;
    const std::size_t length = char_length_at(text_, pos_);
    spans_.push(Rule::python_other_char, pos_, pos_ + length, spans_.size() + 1);
    pos_ += length;
  } while (pos_ < size && is_plain_python_char(text_[pos_]));
  attempt_pos_ = std::max(attempt_pos_, last);
  return !aborted_;
}

bool Recognizer::python_comment() {
  return rule(Rule::python_comment, [&] {
    if (!literal("#")) return false;
    // Up to the first CR, LF or "}}" (all ASCII), or the end.
    const std::size_t size = text_.size();
    while (pos_ < size) {
      const char c = text_[pos_];
      if (c == '\r' || c == '\n') break;
      if (c == '}' && pos_ + 1 < size && text_[pos_ + 1] == '}') break;
      ++pos_;
    }
    return true;
  });
}

bool Recognizer::python_str_triple_double() {
  return rule(Rule::python_str_triple_double, [&] {
    if (!literal("\"\"\"")) return false;
    search(kSearchTripleDouble, "\"\"\"");
    return literal("\"\"\"");
  });
}

bool Recognizer::python_str_triple_single() {
  return rule(Rule::python_str_triple_single, [&] {
    if (!literal("'''")) return false;
    search(kSearchTripleSingle, "'''");
    return literal("'''");
  });
}

bool Recognizer::python_str_double() {
  return rule(Rule::python_str_double,
              [&] { return python_one_quote_string('"', double_string_unclosed_from_); });
}

bool Recognizer::python_str_single() {
  return rule(Rule::python_str_single,
              [&] { return python_one_quote_string('\'', single_string_unclosed_from_); });
}

bool Recognizer::closed_quote_string(char quote) {
  // Before a one-quote string every alternative ahead of its rule fails at
  // the quote (the triple-quote rule at its literal); the string's rule
  // records one span. A triple quote or an unclosed string takes the
  // general path.
  const std::size_t open = pos_;
  const char triple[] = {quote, quote, quote};
  if (at(std::string_view(triple, 3))) return false;
  if (!python_one_quote_string(
          quote, quote == '"' ? double_string_unclosed_from_ : single_string_unclosed_from_)) {
    pos_ = open;
    return false;
  }
  spans_.push(quote == '"' ? Rule::python_str_double : Rule::python_str_single, open, pos_,
              spans_.size() + 1);
  attempt_pos_ = std::max(attempt_pos_, open);
  return true;
}

// quote (python_esc / !quote ANY)* quote. Once a string that opens at q never
// closes, neither does one that opens at a later quote: that quote was read
// as escaped by the first string, which then read on from just after it
// exactly as the later one would.
bool Recognizer::python_one_quote_string(char quote, std::size_t& unclosed_from) {
  const std::size_t open = pos_;
  if (!at_char(quote)) return false;
  if (options_.memoize && open >= unclosed_from) return false;
  ++pos_;
  const std::size_t size = text_.size();
  while (pos_ < size) {
    const char c = text_[pos_];
    if (c == quote) {
      ++pos_;
      return true;
    }
    if (c == '\\' && pos_ + 1 < size) {
      pos_ += 1 + char_length_at(text_, pos_ + 1);  // python_esc
    } else {
      ++pos_;  // quotes and backslashes are ASCII: bytes serve as characters
    }
  }
  unclosed_from = std::min(unclosed_from, open);
  return false;
}

bool Recognizer::python_esc() {
  return rule(Rule::python_esc, [&] {
    if (!literal("\\")) return false;
    skip();
    return any();
  });
}

bool Recognizer::python_nested_curly() {
  return rule(Rule::python_nested_curly, [&] {
    if (!literal("{")) return false;
    if (brace_depth_ >= kMaxBraceNesting) {
      abort_at(pos_ - 1, kNestingTooDeepMessage);
      return false;
    }
    ++brace_depth_;
    skip();
    bool matched = python_expr();
    if (matched) {
      skip();
      matched = literal("}");
    }
    --brace_depth_;
    return matched;
  });
}

bool Recognizer::python_other_char() {
  return rule(Rule::python_other_char, [&] {
    if (!lookahead(false, [&] { return literal("}"); })) return false;
    skip();
    if (!lookahead(false, [&] { return literal("{"); })) return false;
    skip();
    return any();
  });
}

}  // namespace dravo::grammar::internal
