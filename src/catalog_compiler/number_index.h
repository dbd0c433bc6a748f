// An index of dense numbers by hash.
//
// The walks of a compile number what they meet (output nodes, patterns) in
// the order they meet it, and keep what they know of each in vectors by that
// number. NumberIndex finds the number of a key: the caller hashes the key
// and says which number stands for it. It is one flat array of slots, open
// addressing with linear probing, so a lookup reads a slot or two instead of
// a bucket and a node, and adding a key allocates only when the array grows.
#ifndef DRAVO_CATALOG_COMPILER_NUMBER_INDEX_H_
#define DRAVO_CATALOG_COMPILER_NUMBER_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dravo::i18n {

class NumberIndex {
 public:
  static constexpr uint32_t kNone = static_cast<uint32_t>(-1);

  // The number, among those added under `hash`, for which `same(number)`
  // holds, or kNone.
  template <typename Same>
  uint32_t find(size_t hash, Same same) const {
    if (slots_.empty()) return kNone;
    const uint32_t low = low_half(hash);
    const size_t mask = slots_.size() - 1;
    for (size_t at = low & mask;; at = (at + 1) & mask) {
      const Slot& slot = slots_[at];
      if (slot.number == kNone) return kNone;
      if (slot.low == low && same(slot.number)) return slot.number;
    }
  }

  // Adds `number` under `hash`; the caller found no number for its key.
  void add(size_t hash, uint32_t number) {
    if (2 * (count_ + 1) > slots_.size()) grow(count_ + 1);
    place(low_half(hash), number);
    ++count_;
  }

  // Makes room for `count` numbers in all without growing again.
  void reserve(size_t count) {
    if (2 * count > slots_.size()) grow(count);
  }

  size_t size() const { return count_; }

  void clear() {
    slots_.clear();
    count_ = 0;
  }

 private:
  // A slot keeps its number and the low half of its hash (mixed), which
  // places the number, in this table and in every larger one, and which
  // the probe compares before asking the caller: beyond the bits that
  // place a slot, it tells apart all but one in 2^16 of the numbers a
  // probe meets in a table of 65536 slots. Eight bytes a slot, the table
  // of tens of thousands of numbers stays small enough for the caches.
  struct Slot {
    uint32_t number = kNone;
    uint32_t low = 0;
  };

  // Spreads every bit of the caller's hash over the low half, which places
  // the slot and tells it apart: pointers, hashed as themselves, differ in
  // their middle bits alone.
  static uint32_t low_half(size_t hash) {
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdULL;
    hash ^= hash >> 33;
    return static_cast<uint32_t>(hash);
  }

  void place(uint32_t low, uint32_t number) {
    const size_t mask = slots_.size() - 1;
    size_t at = low & mask;
    while (slots_[at].number != kNone) at = (at + 1) & mask;
    slots_[at] = Slot{number, low};
  }

  // At most half the slots are taken, so that probes stay short.
  void grow(size_t count) {
    size_t size = 16;
    while (size < 2 * count) size *= 2;
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(size, Slot{});
    for (const Slot& slot : old)
      if (slot.number != kNone) place(slot.low, slot.number);
  }

  std::vector<Slot> slots_;
  size_t count_ = 0;
};

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_COMPILER_NUMBER_INDEX_H_
