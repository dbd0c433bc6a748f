// In-process formatting of the Python expressions that templates embed.
//
// `format_python_expression` wraps the expression into a one-statement
// module, formats it within the width budget, cuts the expression back out
// and proves that only layout changed: the result parses as one expression,
// its comparable form equals that of the expression as written, and its
// comments are the same comments between the same tokens. An expression
// holding a formatter suppression comment is returned unchanged, and so is
// a text that reads as an expression only inside the parentheses that the
// template parser puts around it ("a) + (b"): it has no layout of its own.
#ifndef DRAVO_FORMATTER_PYTHON_EXPRESSION_H_
#define DRAVO_FORMATTER_PYTHON_EXPRESSION_H_

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <deque>
#include <functional>
#include <optional>
#include <unordered_map>

#include "formatter/format_error.h"
#include "formatter/line_width.h"
#include "formatter/projection.h"
#include "python_syntax/parser.h"
#include "python_syntax/syntax_error.h"
#include "python_syntax/token.h"

namespace dravo::formatter {

// The facts kept for one comment of an expression.
struct PythonComment {
  std::string text;                   // without one leading "#", trimmed
  std::optional<std::string> before;  // nearest significant token before: "KIND:text"
  std::optional<std::string> after;   // nearest significant token after
  bool same_line = false;             // `before` exists and ends on the comment's line
  bool operator==(const PythonComment&) const = default;
};

// The formatted expression: "\n" line breaks only, no surrounding
// whitespace, the formatter's two-space indentation relative to the first
// line. `budget` is the width left for it; `newline` is the document's.
std::expected<std::string, FormatError> format_python_expression(std::string_view expression,
                                                                 size_t budget,
                                                                 std::string_view newline);
// The same for an expression that `parse_expression_leniently` has already
// read as `parsed`, which is then not read again.
std::expected<std::string, FormatError> format_python_expression(
    std::string_view expression, const python_syntax::ParsedExpression& parsed, size_t budget,
    std::string_view newline);

// The expression laid out as a piece of the layout at `at` with `around`
// characters of its own on its one line (lay_out_value, line_width.h): its
// one-line layout when that fits, else its layout within `broken_width`.
// A value too wide for its place is formatted once, for its broken layout:
// what its characters show too wide needs no formatting to tell, and for
// one written over lines the width of its one line is read off its tree
// (flat_expression_layout), with a reading shared with the formatting.
std::expected<std::string, FormatError> lay_out_python_expression(std::string_view expression,
                                                                  PieceIndent at, size_t around,
                                                                  size_t broken_width,
                                                                  std::string_view newline);

// The most recent answers of one function, by key; the oldest goes first.
template <typename Answer>
class RecentAnswers {
 public:
  explicit RecentAnswers(size_t capacity) : capacity_(capacity) {}
  const Answer* find(std::string_view key) const {
    const auto it = answers_.find(key);
    return it == answers_.end() ? nullptr : &it->second;
  }
  // The answer kept for `key`, or `compute()`'s, which is then kept. The
  // key is copied before `compute` runs, so it may lie in a buffer that
  // `compute` fills again.
  template <typename F>
  Answer remember(std::string_view key, F&& compute) {
    if (const Answer* known = find(key)) return *known;
    std::string owned(key);
    Answer answer = compute();
    keep(std::move(owned), answer);
    return answer;
  }
  void keep(std::string key, Answer answer) {
    if (order_.size() == capacity_) {
      answers_.erase(answers_.find(*order_.front()));
      order_.pop_front();
    }
    const auto [kept, added] = answers_.try_emplace(std::move(key), std::move(answer));
    if (added) order_.push_back(&kept->first);
  }

 private:
  // Looks keys up by view, without a copy.
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };
  size_t capacity_;
  std::unordered_map<std::string, Answer, KeyHash, std::equal_to<>> answers_;
  // The keys in the order they were kept; a map's keys stay where they are
  // while it grows.
  std::deque<const std::string*> order_;
};

// While one lives, the Python formatting of expressions and loop clauses on
// its thread remembers its answers: one formatting call formats the same
// expressions in every run and model of verification, and a page repeats
// many of them. The answers depend only on the text, the width and the
// newline; the most recent 4096 of each kind are kept. The projections
// that verification compares are remembered the same way.
class PythonFormatMemo {
 public:
  PythonFormatMemo();
  ~PythonFormatMemo();
  PythonFormatMemo(const PythonFormatMemo&) = delete;
  PythonFormatMemo& operator=(const PythonFormatMemo&) = delete;

  static PythonFormatMemo* current();
  // The key of one question, the text, the width and the newline, written
  // into this memo's key buffer, which the next key written there replaces.
  std::string_view buffered_key(std::string_view text, size_t budget, std::string_view newline);
  // A key of a label and a text, written into the same buffer.
  std::string_view buffered_key(std::string_view label, std::string_view text);

  RecentAnswers<std::expected<std::string, FormatError>> expressions{kEntries};
  RecentAnswers<std::expected<std::optional<std::string>, FormatError>> clauses{kEntries};
  RecentAnswers<std::expected<AttrValueProjection, ProjectionError>> projections{kEntries};
  // The projections of the expressions formatted above, by their text: the
  // formatting parsed them already.
  RecentAnswers<PythonValue> parsed_projections{kEntries};
  // Whether texts that may close the template parser's parentheses do.
  RecentAnswers<bool> closing_texts{kEntries};
  // The widths of one-line layouts that lay_out_python_expression reads
  // off expressions' trees, none where the tree does not tell.
  RecentAnswers<std::optional<size_t>> one_line_widths{kEntries};
  // The one-line dumps of projections, by label and text: verification
  // dumps every template expression of its input and of its output.
  RecentAnswers<std::expected<std::string, ProjectionError>> projection_dumps{kEntries};
  // The last text that the expression formatter read back from the
  // provider, when `parse_expression_leniently` reads it so: the loop
  // clause formatter reads the same text next.
  std::string last_reading_text;
  std::optional<python_syntax::ParsedExpression> last_reading;

 private:
  static constexpr size_t kEntries = 4096;
  std::string key_buffer_;
  PythonFormatMemo* outer_;
};

// While a memo lives, keeps `projection`, the projection of `text` read off
// the parse that formatting it made, for verification to find.
void keep_parsed_projection(std::string_view text, PythonValue projection);

// True when the text parses as one expression holding a suppression comment.
bool has_python_suppression_comment(std::string_view text);

// True when the formatter leaves the expression exactly as written: it
// holds a suppression comment, or it closes the template parser's
// parentheses (`closes_template_wrapper`).
bool leaves_python_expression_as_written(std::string_view text);

// True when a comment token of `tokens` is a suppression directive.
bool scan_python_comment_directives(std::string_view text,
                                    const std::vector<python_syntax::Token>& tokens);

// One record per comment token, in token order.
std::vector<PythonComment> collect_expression_comments(
    std::string_view text, const std::vector<python_syntax::Token>& tokens);

bool python_comments_equal(const std::vector<PythonComment>& a, const std::vector<PythonComment>& b);

// Line breaks normalised, line feeds at both ends dropped, and the common
// space/tab indentation of the non-blank lines removed.
std::string reindent_provider_output(std::string_view text);

FormatError invalid_provider_syntax_error(const python_syntax::SyntaxError& error);

// Whether one of the tokens is a comment.
bool has_comment_token(const std::vector<python_syntax::Token>& tokens);

// Whether a token kind is trivia (comment, line breaks, indentation, end).
bool is_python_trivia(python_syntax::TokenKind kind);

}  // namespace dravo::formatter

#endif  // DRAVO_FORMATTER_PYTHON_EXPRESSION_H_
