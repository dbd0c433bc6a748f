#include "formatter/output_columns.h"

#include <algorithm>

#include "formatter/text_util.h"

namespace dravo::formatter {
namespace {

// The heap's order: the edit that comes later is below.
struct Later {
  template <typename P>
  bool operator()(const P& a, const P& b) const {
    if (a.start != b.start) return a.start > b.start;
    if (a.end != b.end) return a.end > b.end;
    return a.order > b.order;
  }
};

}  // namespace

void OutputColumns::record(uint32_t start, uint32_t end, Effect effect) {
  // An edit behind the reading position can no longer move any column that
  // is still to be asked for.
  if (start < position_ || end < start) return;
  pending_.push_back({start, end, expected_++, effect});
  std::push_heap(pending_.begin(), pending_.end(), Later{});
}

void OutputColumns::expect(uint32_t start, uint32_t end, std::string_view replacement) {
  const size_t last_break = find_last_line_break(replacement);
  Effect effect;
  effect.breaks = last_break != std::string_view::npos;
  const std::string_view last_line = effect.breaks ? replacement.substr(last_break + 1) : replacement;
  effect.chars = static_cast<uint32_t>(count_chars(last_line));
  const size_t indent = leading_indentation(last_line);
  effect.indent = static_cast<uint32_t>(indent);
  effect.blank = indent == last_line.size();
  record(start, end, effect);
}

void OutputColumns::expect_break(uint32_t start, uint32_t end, uint32_t indent) {
  record(start, end, Effect{true, indent, indent, true});
}

void OutputColumns::start_line() {
  column_ = 0;
  indentation_ = 0;
  in_indentation_ = true;
}

void OutputColumns::extend_line(uint32_t chars, uint32_t indent, bool blank) {
  column_ += chars;
  if (in_indentation_) {
    indentation_ += indent;
    in_indentation_ = blank;
  }
}

void OutputColumns::advance_text(uint32_t to) {
  const std::string_view text = index_.text();
  if (to > text.size()) to = static_cast<uint32_t>(text.size());
  if (to <= position_) return;
  // The last line break of [position_, to), looked for from the end.
  uint32_t from = position_;
  const size_t last_break = find_last_line_break(text.substr(position_, to - position_));
  if (last_break != std::string_view::npos) {
    from = position_ + static_cast<uint32_t>(last_break) + 1;
    start_line();
  }
  // Only the start of a line is read for its indentation.
  const std::string_view rest = text.substr(from, to - from);
  const size_t indent = in_indentation_ ? leading_indentation(rest) : 0;
  extend_line(static_cast<uint32_t>(index_.chars(from, to)), static_cast<uint32_t>(indent),
              indent == rest.size());
  position_ = to;
}

OutputColumns::Place OutputColumns::place(uint32_t position, uint32_t measured) {
  if (position < position_) return {measured, index_.indentation(position)};
  while (!pending_.empty()) {
    const auto [start, end, order, effect] = pending_.front();
    // An edit that starts at the position replaces what begins there; one
    // that inserts there comes before it.
    if (start > position || (start == position && end > position)) break;
    // Later expectations of the same span are dropped with it.
    do {
      std::pop_heap(pending_.begin(), pending_.end(), Later{});
      pending_.pop_back();
    } while (!pending_.empty() && pending_.front().start == start && pending_.front().end == end);
    if (start < position_ || span_touches_any(start, end, protect_)) continue;
    advance_text(start);
    if (effect.breaks) start_line();
    extend_line(effect.chars, effect.indent, effect.blank);
    position_ = end;
  }
  advance_text(position);
  return {column_, indentation_};
}

}  // namespace dravo::formatter
