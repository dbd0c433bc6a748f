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
    hash = mix(hash);
    const size_t mask = slots_.size() - 1;
    const uint32_t tag = tag_of(hash);
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
      const Slot& slot = slots_[at];
      if (slot.number == kNone) return kNone;
      if (slot.tag == tag && same(slot.number)) return slot.number;
    }
  }

  // Adds `number` under `hash`; the caller found no number for its key.
  void add(size_t hash, uint32_t number) {
    if (2 * (count_ + 1) > slots_.size()) grow(count_ + 1);
    place(mix(hash), number);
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
  // A slot keeps its number's hash (mixed) and high bits of it, which the probe compares
  // before asking the caller, and which regrowing places the number by.
  struct Slot {
    uint32_t number = kNone;
    uint32_t tag = 0;
    size_t hash = 0;
  };

  // Spreads every bit of the caller's hash over the slot's place and tag:
  // pointers, hashed as themselves, differ in their middle bits alone.
  static size_t mix(size_t hash) {
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdULL;
    hash ^= hash >> 33;
    return hash;
  }

  static uint32_t tag_of(size_t hash) { return static_cast<uint32_t>(hash >> 32) | 1; }

  void place(size_t hash, uint32_t number) {
    const size_t mask = slots_.size() - 1;
    size_t at = hash & mask;
    while (slots_[at].number != kNone) at = (at + 1) & mask;
    slots_[at] = Slot{number, tag_of(hash), hash};
  }

  // At most half the slots are taken, so that probes stay short.
  void grow(size_t count) {
    size_t size = 16;
    while (size < 2 * count) size *= 2;
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(size, Slot{});
    for (const Slot& slot : old)
      if (slot.number != kNone) place(slot.hash, slot.number);
  }

  std::vector<Slot> slots_;
  size_t count_ = 0;
};

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_COMPILER_NUMBER_INDEX_H_
