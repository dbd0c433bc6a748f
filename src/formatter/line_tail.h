// What stays on a line after a template expression, whatever the formatter
// decides about what follows it.
//
// A template expression broken over lines closes with "}}" at the
// indentation of its line, and the rest of the line follows the "}}". That
// rest ends at a line break of the text, at a break that the walk has
// already decided, or where the formatter may still end the line: after the
// "{{" of the next template expression (which may break), after the name of
// a start tag that holds attributes or comments (which may break there), or
// after the ">" of a block element's start tag (whose body may be laid out).
// Up to the first of these the formatter never moves a character off the
// line, so when that text alone passes the line width, breaking the
// expression cannot bring its line within the width.
//
// For example, after `{{ n }}` in
//   `{{ n }} items in your <b>cart</b>. <a href="/x">Go</a>`
// the fixed tail is ` items in your <b>cart</b>. <a` (the bare `<b>` never
// breaks; the `<a` may).
#ifndef DRAVO_FORMATTER_LINE_TAIL_H_
#define DRAVO_FORMATTER_LINE_TAIL_H_

#include <cstddef>

#include "formatter/span_checks.h"

namespace dravo::formatter {

// The characters of the fixed tail that begins at `position` (a character
// boundary of the indexed text); `stop` is the position of the first break
// already decided after it (or the end of the text). The text from the
// position to its stopping point is read once, so the tails of a line's
// expressions, which end at the next expression, read the line once.
size_t fixed_line_tail(const TextIndex& index, size_t position, size_t stop);

}  // namespace dravo::formatter

#endif  // DRAVO_FORMATTER_LINE_TAIL_H_
