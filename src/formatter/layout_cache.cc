#include "formatter/layout_cache.h"

#include <algorithm>
#include <cstdint>

namespace dravo::formatter {
namespace {

// Bodies lie at least a pointer apart; the multiplier spreads their
// addresses over the table's high bits.
size_t slot_of(const void* body, size_t mask) {
  const auto bits = reinterpret_cast<uintptr_t>(body) >> 3;
  return static_cast<size_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

}  // namespace

std::pair<LayoutCache::Entry*, bool> LayoutCache::find_or_add(Body body) {
  // At most half the slots are taken, so every probe ends at a free one.
  if ((entries_.size() + 1) * 2 > slots_.size()) grow();
  const size_t mask = slots_.size() - 1;
  for (size_t i = slot_of(body, mask);; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (slot.body == body) return {&entries_[slot.entry], false};
    if (!slot.body) {
      slot = {body, entries_.size()};
      return {&entries_.emplace_back(), true};
    }
  }
}

void LayoutCache::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(std::max<size_t>(64, old.size() * 2), Slot{});
  const size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (!slot.body) continue;
    size_t i = slot_of(slot.body, mask);
    while (slots_[i].body) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

const std::vector<LayoutRecord>& LayoutCache::records(
    const syntax_tree::List<syntax_tree::TemplateElement>& body, std::optional<std::string_view> parent) {
  auto [found, added] = find_or_add(&body);
  // The entry stays where it is while the analysis below adds the bodies
  // of nested control tags.
  Entry& entry = *found;
  if (added) {
    entry.parent = parent;
    entry.records = analyze_layout(body, parent, this);
  } else if (entry.parent != parent) {
    return others_.emplace_back(analyze_layout(body, parent));
  }
  return entry.records;
}

}  // namespace dravo::formatter
