// A map from object addresses to values, for tables of tens of thousands
// of entries that live as long as what they describe.
//
// The slots lie side by side in one array, probed in order from the
// address's hash: a lookup reads one slot or a few neighbours, where a
// node-based map reads a bucket and then a node of its own, and filling
// or dropping the map is one allocation, not one per entry. Growing moves
// the values: a reference that at() gave holds only until the next
// insertion.
//
//   PointerMap<fluent::Message, Plans> plans;
//   plans.reserve(count);
//   Plans& made = plans.at(&message);           // default-made when absent
//   const Plans* found = plans.find(&message);  // null when absent
#ifndef DRAVO_CATALOG_POINTER_MAP_H_
#define DRAVO_CATALOG_POINTER_MAP_H_

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace dravo::i18n {

// The place of an address among 2^bits slots (0 < bits < 64). Addresses
// share their low bits (alignment) and their high bits (one heap): the
// multiply spreads the bits between into the top, which pick the place.
inline size_t address_place(const void* address, int bits) {
  const uint64_t hash = reinterpret_cast<uintptr_t>(address) * 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(hash >> (64 - bits));
}

template <typename Key, typename Value>
class PointerMap {
 public:
  size_t size() const { return size_; }

  // The value of `key`, or null.
  const Value* find(const Key* key) const {
    if (slots_.empty()) return nullptr;
    for (size_t at = place_of(key);; at = (at + 1) & mask()) {
      const Slot& slot = slots_[at];
      if (slot.key == key) return &slot.value;
      if (!slot.key) return nullptr;
    }
  }

  // The value of `key` (not null), default-made when absent.
  Value& at(const Key* key) {
    reserve(size_ + 1);
    for (size_t at = place_of(key);; at = (at + 1) & mask()) {
      Slot& slot = slots_[at];
      if (slot.key == key) return slot.value;
      if (!slot.key) {
        slot.key = key;
        ++size_;
        return slot.value;
      }
    }
  }

  // Room for `count` entries without growing again.
  void reserve(size_t count) {
    // At most half the slots are full, so a probe meets an empty slot soon.
    if (count * 2 <= slots_.size()) return;
    std::vector<Slot> old = std::move(slots_);
    slots_ = std::vector<Slot>(std::bit_ceil(std::max<size_t>(count * 2, 8)));
    for (Slot& slot : old) {
      if (!slot.key) continue;
      size_t at = place_of(slot.key);
      while (slots_[at].key) at = (at + 1) & mask();
      slots_[at] = std::move(slot);
    }
  }

 private:
  struct Slot {
    const Key* key = nullptr;  // null: empty
    Value value{};
  };

  size_t mask() const { return slots_.size() - 1; }
  size_t place_of(const Key* key) const {
    return address_place(key, std::countr_zero(slots_.size())) & mask();
  }

  std::vector<Slot> slots_;  // a power of two of them, or none
  size_t size_ = 0;
};

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_POINTER_MAP_H_
