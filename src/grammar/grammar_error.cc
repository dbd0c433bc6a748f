/*
 * Builds GrammarError values and renders them as text. The constructors clamp offsets into the
 * text, work out line and column positions and copy the affected line, and for a span the last
 * line it reaches, with line breaks shown as visible symbols or dropped, so rendering needs no
 * input. grammar_error_message picks the custom message or a sentence built from the expected and
 * unexpected rule lists. fmt_grammar_error lays out a location header, a numbered gutter, the line
 * text, an underline of carets and dashes, and the message last.
 */
#include "grammar/grammar_error.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace dravo::grammar {
namespace {

constexpr std::string_view kShownCr = "\u240D";  // ␍
constexpr std::string_view kShownLf = "\u240A";  // ␊

// The line that contains `offset`: from after the last LF before it up to and
// including the first LF at or after it.
std::string_view line_around(std::string_view text, std::size_t offset) {
  // At offset 0 there is no earlier byte, and offset - 1 would wrap, so the search is skipped and
  // the line begins at 0. For "ab\ncd" at 4: the LF at 2 gives begin 3, no later LF gives end 5,
  // so the line is "cd".
  std::size_t begin = offset == 0 ? std::string_view::npos : text.rfind('\n', offset - 1);
  begin = begin == std::string_view::npos ? 0 : begin + 1;
  std::size_t lf = text.find('\n', offset);
  std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
  return text.substr(begin, end - begin);
}

// Line breaks either shown as visible symbols or dropped.
std::string prepare_line(std::string_view line, bool show_breaks) {
  std::string out;
  out.reserve(line.size());
  for (char c : line) {
    if (c == '\r' || c == '\n') {
      // A CRLF pair becomes two symbols.
      if (show_breaks) out += c == '\r' ? kShownCr : kShownLf;
    } else {
      out += c;
    }
  }
  return out;
}

bool is_break(char c) { return c == '\r' || c == '\n'; }

// Two rules are joined by " or "; three or more by commas with ", or " before the last, e.g. "EOI,
// html_tag, or text".
std::string join_rules(const std::vector<Rule>& rules) {
  std::string out;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    if (i > 0) {
      if (rules.size() == 2) {
        out += " or ";
      } else {
        out += i + 1 == rules.size() ? ", or " : ", ";
      }
    }
    out += fmt_rule(rules[i]);
  }
  return out;
}

// Zero counts as one digit; 10 gives 2.
std::size_t digit_count(std::size_t n) {
  std::size_t digits = 1;
  while (n >= 10) {
    n /= 10;
    ++digits;
  }
  return digits;
}

// A number wider than the width is returned whole, without padding.
std::string right_aligned(std::size_t n, std::size_t width) {
  std::string digits = std::to_string(n);
  return std::string(width > digits.size() ? width - digits.size() : 0, ' ') + digits;
}

// Columns are 1-based. The indent copies a tab for each tab before the start column and a space
// for anything else, stepping by whole characters, so the caret lines up under tabs and multibyte
// characters.
std::string underline(const GrammarError& error) {
  auto c1 = static_cast<std::int64_t>(error.start_position.column);
  auto c2 = static_cast<std::int64_t>(error.end_position.column);
  // When a span's end column lies left of its start column, the two are swapped and widened by one
  // on each side.
  if (error.is_span() && c1 > c2) {
    std::swap(c1, c2);
    c1 -= 1;
    c2 += 1;
  }
  std::string out;
  std::int64_t indent = c1 - 1;
  std::string_view line = error.line_text;
  for (std::size_t offset = 0; indent > 0 && offset < line.size();
       offset += char_length_at(line, offset), --indent) {
    out += line[offset] == '\t' ? '\t' : ' ';
  }
  // A position error is marked by a caret and three dashes.
  if (!error.is_span()) return out + "^---";
  out += '^';
  // The gap sets the shape: columns 2 and 5 give "^-^", 2 and 4 give "^^", 2 and 3 or an empty
  // span give a single "^".
  if (c2 - c1 > 1) {
    out.append(static_cast<std::size_t>(c2 - c1 - 2), '-');
    out += '^';
  }
  return out;
}

}  // namespace

GrammarError grammar_error_with_rules(std::vector<Rule> expected, std::vector<Rule> unexpected,
                                      std::string_view text, std::size_t offset) {
  // Built through the position constructor so location and line text are filled the same way;
  // clearing the message then makes grammar_error_message use the rule lists.
  GrammarError error = grammar_error_at_position("", text, offset);
  error.custom_message.reset();
  error.expected = std::move(expected);
  error.unexpected = std::move(unexpected);
  return error;
}

GrammarError grammar_error_at_position(std::string message, std::string_view text,
                                       std::size_t offset) {
  // An offset past the end is moved to the end of the text.
  offset = std::min(offset, text.size());
  GrammarError error;
  error.custom_message = std::move(message);
  error.start = offset;
  error.start_position = line_column(text, offset);
  error.end_position = error.start_position;
  // Breaks are shown only when the offset falls on a CR or LF, so the caret has a visible
  // character under it: "ab\ncd" at 2 shows "ab␊".
  bool at_break = offset < text.size() && is_break(text[offset]);
  error.line_text = prepare_line(line_around(text, offset), at_break);
  return error;
}

GrammarError grammar_error_at_span(std::string message, std::string_view text, std::size_t start,
                                   std::size_t end) {
  // End is clamped first, then start to end, so start never exceeds end.
  end = std::min(end, text.size());
  start = std::min(start, end);
  GrammarError error;
  error.custom_message = std::move(message);
  error.start = start;
  error.end = end;
  error.start_position = line_column(text, start);
  error.end_position = line_column(text, end);
  if (error.end_position.column == 1) {
    // An end just after an LF is shown on the line that the LF ends.
    error.end_position = line_column(text, previous_char_start(text, end));
    error.end_position.column += 1;
  }

  // The touched lines: the line of start, then each following line that
  // begins at or before end and is not the end of the text.
  std::size_t first_begin = start == 0 ? std::string_view::npos : text.rfind('\n', start - 1);
  first_begin = first_begin == std::string_view::npos ? 0 : first_begin + 1;
  std::size_t last_begin = first_begin;
  // A line counts as touched when it begins at or before end; an LF that ends the text adds no
  // empty last line. For "ab\ncd" over 0..3 the line "cd" starting at 3 counts.
  for (std::size_t lf = text.find('\n', first_begin); lf != std::string_view::npos;
       lf = text.find('\n', lf + 1)) {
    std::size_t next = lf + 1;
    if (next > end || next == text.size()) break;
    last_begin = next;
  }
  auto line_from = [&](std::size_t begin) {
    std::size_t lf = text.find('\n', begin);
    std::size_t stop = lf == std::string_view::npos ? text.size() : lf + 1;
    return text.substr(begin, stop - begin);
  };

  std::string_view spanned = text.substr(start, end - start);
  // Breaks are shown when the span begins or ends on a CR or LF.
  bool marked = !spanned.empty() && (is_break(spanned.front()) || is_break(spanned.back()));
  error.line_text = start == text.size() ? "" : prepare_line(line_from(first_begin), marked);
  if (last_begin != first_begin) {
    std::string_view last = line_from(last_begin);
    // For a marked span the last line is copied as it stands; otherwise its breaks are shown as
    // symbols.
    error.continued_line_text = marked ? std::string(last) : prepare_line(last, true);
  }
  return error;
}

// A custom message takes precedence over the rule lists.
std::string grammar_error_message(const GrammarError& error) {
  if (error.custom_message) return *error.custom_message;
  if (error.expected.empty() && error.unexpected.empty()) return "unknown parsing error";
  if (error.unexpected.empty()) return "expected " + join_rules(error.expected);
  if (error.expected.empty()) return "unexpected " + join_rules(error.unexpected);
  return "unexpected " + join_rules(error.unexpected) + "; expected " +
         join_rules(error.expected);
}

std::string fmt_grammar_error(const GrammarError& error) {
  std::size_t line = error.start_position.line;
  std::size_t end_line = error.end_position.line;
  std::size_t width = digit_count(error.is_span() ? std::max(line, end_line) : line);
  std::string pad(width, ' ');

  std::string out = pad + "--> " + std::to_string(line) + ":" +
                    std::to_string(error.start_position.column) + "\n";
  out += pad + " |\n";
  if (error.continued_line_text) {
    out += right_aligned(line, width) + " | " + error.line_text + "\n";
    // "..." stands for the lines skipped between the first and last.
    if (end_line > line + 1) out += pad + " | ...\n";
    out += right_aligned(end_line, width) + " | " + *error.continued_line_text + "\n";
  } else {
    out += std::to_string(line) + " | " + error.line_text + "\n";
  }
  out += pad + " | " + underline(error) + "\n";
  out += pad + " |\n";
  out += pad + " = " + grammar_error_message(error);
  return out;
}

}  // namespace dravo::grammar
