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
  effect.chars = static_cast<uint32_t>(
      count_chars(effect.breaks ? replacement.substr(last_break + 1) : replacement));
  record(start, end, effect);
}

void OutputColumns::expect_break(uint32_t start, uint32_t end, uint32_t indent) {
  record(start, end, Effect{true, indent});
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
    column_ = 0;
  }
  column_ += static_cast<uint32_t>(index_.chars(from, to));
  position_ = to;
}

uint32_t OutputColumns::column(uint32_t position, uint32_t measured) {
  if (position < position_) return measured;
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
    column_ = effect.breaks ? effect.chars : column_ + effect.chars;
    position_ = end;
  }
  if (position < position_) return column_;
  advance_text(position);
  return column_;
}

}  // namespace dravo::formatter
