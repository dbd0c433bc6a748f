#include "formatter/output_columns.h"

#include "formatter/text_util.h"

namespace dravo::formatter {

void OutputColumns::record(uint32_t start, uint32_t end, Effect effect) {
  // An edit behind the reading position can no longer move any column that
  // is still to be asked for.
  if (start < position_ || end < start) return;
  pending_.try_emplace({start, end}, effect);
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
    const auto it = pending_.begin();
    const auto [start, end] = it->first;
    // An edit that starts at the position replaces what begins there; one
    // that inserts there comes before it.
    if (start > position || (start == position && end > position)) break;
    const Effect effect = it->second;
    pending_.erase(it);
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
