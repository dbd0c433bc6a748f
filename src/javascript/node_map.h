// A map from tree nodes to values, with open addressing: the scope analysis
// annotates most identifiers, so this is much cheaper than a node-based map.
// The table takes its memory from the given arena (the analysis arena).
#ifndef DRAVO_JAVASCRIPT_NODE_MAP_H_
#define DRAVO_JAVASCRIPT_NODE_MAP_H_

#include <cstdint>
#include <utility>
#include <vector>

#include "javascript/arena.h"
#include "javascript/ast.h"

namespace dravo::javascript {

template <typename V>
class NodeMap {
 public:
  explicit NodeMap(Arena* memory) : slots_(memory) {}

  // Sets the value of `key` (which must not be null).
  void set(const Node* key, V value) {
    if ((count_ + 1) * 4 > slots_.size() * 3) grow();
    size_t i = find_slot(key);
    if (!slots_[i].first) ++count_;
    slots_[i] = {key, value};
  }

  // The value of `key`, or `fallback` when it has none.
  V get(const Node* key, V fallback = V()) const {
    if (slots_.empty()) return fallback;
    const auto& slot = slots_[find_slot(key)];
    return slot.first ? slot.second : fallback;
  }

 private:
  size_t find_slot(const Node* key) const {
    size_t mask = slots_.size() - 1;
    size_t i = (reinterpret_cast<uintptr_t>(key) >> 4) * 0x9E3779B97F4A7C15ull >> 20 & mask;
    while (slots_[i].first && slots_[i].first != key) i = (i + 1) & mask;
    return i;
  }

  void grow() {
    ArenaVector<std::pair<const Node*, V>> old = std::move(slots_);
    slots_ = ArenaVector<std::pair<const Node*, V>>(old.empty() ? 64 : old.size() * 2, {nullptr, V()},
                                                         old.get_allocator());
    count_ = 0;
    for (const auto& [key, value] : old) {
      if (key) set(key, value);
    }
  }

  ArenaVector<std::pair<const Node*, V>> slots_;
  size_t count_ = 0;
};

}  // namespace dravo::javascript

#endif  // DRAVO_JAVASCRIPT_NODE_MAP_H_
