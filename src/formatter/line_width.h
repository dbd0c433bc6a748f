// The one rule by which the layout decides how wide a piece may be.
//
// A piece is what the formatter may lay out over several lines: a template
// expression, an attribute value that holds Python (an expression, a loop
// clause, fill data) and a start tag. Broken, a piece puts its lines at the
// indentation of the line it starts on plus its own nesting, and it never
// moves the text around it: `{{ f(a) }}` leaves "{{" where it stood, its
// value two columns deeper than the line and "}}" back at the line's
// indentation, with the rest of the line after it; a start tag leaves its
// name, puts its attributes two columns deeper and its ">" back at the
// line's indentation. So breaking a piece never makes its line shorter: it
// only spreads the piece over lines.
//
// Hence one test for every piece, asked where its broken lines would go: it
// stays on one line when its one-line form fits the width from there. The
// text before and after it on its line does not count, and the line is as
// long as its text makes it. A piece that breaks has its content laid out
// within the width left where those lines go, never within what is left of
// the line it started on. For example, on a line indented by 4 that holds
// 90 characters of text before `{{ f(a) }} and more</p>`, the expression is
// 10 characters wide; from column 4 it fits, so it stays whole however far
// along its line it stands. A value too wide for its place breaks and is
// laid out within 100 - (4 + 2) columns, however little was left of the
// line where it began.
//
// As Prettier asks every group the same fits() question, every construct
// asks this one: the body walk for template expressions, the clause
// formatter for attribute values and fill data, the start tag layout for
// tags.
#ifndef DRAVO_FORMATTER_LINE_WIDTH_H_
#define DRAVO_FORMATTER_LINE_WIDTH_H_

#include <cstddef>
#include <optional>
#include <string_view>

namespace dravo::formatter {

inline constexpr size_t kLineWidth = 100;
inline constexpr size_t kIndentStep = 2;

// The width given to the Python formatter for a value's one-line form: it
// then breaks the value only where an author's trailing comma or a comment
// asks for it.
inline constexpr size_t kUnboundedWidth = size_t{1} << 24;

// Where the broken lines of a piece go: the indentation of the line the
// piece stands on, plus its nesting (an attribute is nested in its tag, the
// value of `{{ }}` in its braces).
class PieceIndent {
 public:
  explicit constexpr PieceIndent(size_t line_indentation) : column_(line_indentation) {}

  // One level deeper.
  constexpr PieceIndent nested() const { return PieceIndent(column_ + kIndentStep); }
  constexpr size_t column() const { return column_; }

  // Whether a one-line form `chars` characters wide fits from here.
  constexpr bool fits(size_t chars) const { return chars <= width_after(0); }

  // The width left from here after `taken` characters of the piece's own,
  // 0 when there is none.
  constexpr size_t width_after(size_t taken) const {
    return column_ + taken >= kLineWidth ? 0 : kLineWidth - column_ - taken;
  }

  // Whether `content`, laid out, is a one-line form that fits from here
  // with `around` characters of the piece's own beside it (delimiters, a
  // key and its quotes).
  bool fits_laid_out(std::string_view content, size_t around) const;

 private:
  size_t column_;
};

// The layout of a value that the Python formatter lays out, as a piece at
// `at` with `around` characters of its own on its one line. `format(width)`
// lays the value out within a width and gives an expected text, or an
// expected optional text whose absence leaves the value as written. The
// result is the one-line layout when that fits, else the layout within
// `broken_width`, the width left where the broken lines go: the value
// breaks only where the one-line layout does not fit, and however far along
// its line it stands, it never breaks into the remainder of that line.
// `one_line_width`, when known, is the width of the one-line layout: a value
// that it shows too wide is formatted once, for its broken layout.
template <typename Format>
auto lay_out_value(PieceIndent at, size_t around, size_t broken_width, Format&& format,
                   std::optional<size_t> one_line_width = std::nullopt)
    -> decltype(format(size_t{})) {
  if (one_line_width && !at.fits(*one_line_width + around)) return format(broken_width);
  auto one_line = format(kUnboundedWidth);
  if (!one_line) return one_line;
  if constexpr (requires { one_line->has_value(); }) {
    if (!one_line->has_value() || at.fits_laid_out(**one_line, around)) return one_line;
  } else {
    if (at.fits_laid_out(*one_line, around)) return one_line;
  }
  return format(broken_width);
}

}  // namespace dravo::formatter

#endif  // DRAVO_FORMATTER_LINE_WIDTH_H_
