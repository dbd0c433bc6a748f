// Columns as they will read once the edits already decided in a pass apply.
//
// A pass decides every layout from columns, and its own edits move the
// columns of whatever follows them on a line: a start tag broken over lines
// leaves its ">" at the tag's column, a rewritten expression changes width.
// Measured in the pass's input, each pass would settle only the first of
// the many tags of a long line, and a line of n tags would take n passes.
// The body walk decides in document order, so it asks for each column after
// every edit before that position is known; the answer is the column in the
// text that the pass produces, and one pass settles a whole line.
//
// The same holds for the indentation of the line a position stands on,
// from which a start tag broken inside a line lays out its attributes.
//
// A text that no edit changes reads the same either way, so a text that a
// pass leaves alone is a fixed point with or without this anticipation.
#ifndef DRAVO_FORMATTER_OUTPUT_COLUMNS_H_
#define DRAVO_FORMATTER_OUTPUT_COLUMNS_H_

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "formatter/source_edit.h"
#include "formatter/span_checks.h"

namespace dravo::formatter {

class OutputColumns {
 public:
  // `protect` is the list of protected ranges that the walk keeps adding
  // to; an edit that touches one of them when the reading reaches it is
  // not made by the pass and moves no column.
  OutputColumns(const TextIndex& index, const std::vector<ProtectedRange>& protect)
      : index_(index), protect_(protect) {}

  // The pass will replace [start, end) of the text by `replacement`.
  void expect(uint32_t start, uint32_t end, std::string_view replacement);
  // The same for a line break followed by `indent` spaces.
  void expect_break(uint32_t start, uint32_t end, uint32_t indent);

  // Where a position will stand: its column, and the indentation of its
  // line (the HTML whitespace that begins the line, up to the position).
  struct Place {
    uint32_t column = 0;
    uint32_t indentation = 0;
  };

  // The place that `position` will have, given `measured`, its column in
  // the text. Positions are asked in document order; a position behind an
  // earlier one is answered as it stands in the text.
  Place place(uint32_t position, uint32_t measured);

 private:
  struct Effect {
    bool breaks = false;  // the replacement holds a line break
    uint32_t chars = 0;   // characters after its last line break, or all of them
    uint32_t indent = 0;  // of those, the whitespace that begins them
    bool blank = false;   // all of them are whitespace
  };
  // Reads the text from position_ to `to`, which holds no edit.
  void advance_text(uint32_t to);
  // Begins an output line.
  void start_line();
  // Goes on along the output line with `chars` characters, of which the
  // first `indent` are whitespace, and all of them when `blank`.
  void extend_line(uint32_t chars, uint32_t indent, bool blank);
  void record(uint32_t start, uint32_t end, Effect effect);

  const TextIndex& index_;
  const std::vector<ProtectedRange>& protect_;
  // An edit not yet passed; of edits with the same span the first
  // expected counts.
  struct Pending {
    uint32_t start;
    uint32_t end;
    uint32_t order;  // of expectation
    Effect effect;
  };
  // Edits not yet passed, a heap with the first by (start, end, order) on
  // top: a page expects thousands, mostly in order.
  std::vector<Pending> pending_;
  uint32_t expected_ = 0;
  uint32_t position_ = 0;  // how far the text has been read
  uint32_t column_ = 0;    // the output column at `position_`
  uint32_t indentation_ = 0;  // of the output line at `position_`
  bool in_indentation_ = true;  // only whitespace precedes `position_` on its line
};

}  // namespace dravo::formatter

#endif  // DRAVO_FORMATTER_OUTPUT_COLUMNS_H_
