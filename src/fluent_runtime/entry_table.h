// The entries of one kind (messages or terms) of a bundle, by id.
//
// An entry's id is its own identifier, which lives as long as the entry,
// so the table copies no id: each slot holds the hash of an id and the
// entry, side by side in one array probed in order from the hash's place.
// A lookup reads slots that lie together and the entry whose hash matches,
// where a node-based map of tens of thousands of ids reads a bucket, a
// node and the node's copy of the id, each a cache miss of its own; and
// filling or dropping the table is one allocation, not two per id.
//
//   EntryTable<fluent::Message> table;
//   table.reserve(count);
//   table.put(&message);                      // under message.id.name.text()
//   const fluent::Message* found = table.find("hello");
//
// Entries of another shape name their id through `IdOf`, a function object
// from `const Entry*` to the id.
#ifndef DRAVO_FLUENT_RUNTIME_ENTRY_TABLE_H_
#define DRAVO_FLUENT_RUNTIME_ENTRY_TABLE_H_

#include <bit>
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace dravo::fluent_runtime {

// The id of a Fluent entry (a message or a term): its identifier.
struct EntryIdentifier {
  template <typename Entry>
  std::string_view operator()(const Entry* entry) const {
    return entry->id.name.text();
  }
};

template <typename Entry, typename IdOf = EntryIdentifier>
class EntryTable {
 public:
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // The entry under `id`, or null.
  const Entry* find(std::string_view id) const {
    if (slots_.empty()) return nullptr;
    const std::size_t hash = hash_of(id);
    for (std::size_t at = hash & mask();; at = (at + 1) & mask()) {
      const Slot& slot = slots_[at];
      if (!slot.entry) return nullptr;
      if (slot.hash == hash && id_of(slot.entry) == id) return slot.entry;
    }
  }

  // The hash by which the table places an id.
  static std::size_t hash_of(std::string_view id) { return std::hash<std::string_view>{}(id); }
  // Starts bringing into the cache the slot where find() of an id of that
  // hash begins.
  void prefetch_slot(std::size_t hash) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[hash & mask()]);
  }
  // The entry that find() of an id of that hash would compare with the id
  // first, or null: the entry under the id, or, rarely, another whose id
  // has the same hash.
  const Entry* candidate(std::size_t hash) const {
    if (slots_.empty()) return nullptr;
    for (std::size_t at = hash & mask();; at = (at + 1) & mask()) {
      const Slot& slot = slots_[at];
      if (!slot.entry || slot.hash == hash) return slot.entry;
    }
  }

  // Puts the entry under its id, in place of the entry there, if any.
  void put(const Entry* entry) {
    reserve(size_ + 1);
    if (place(entry)) ++size_;
  }

  // Room for `count` entries without growing again.
  void reserve(std::size_t count) {
    // At most half the slots are full, so a probe meets an empty slot soon.
    if (count * 2 <= slots_.size()) return;
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(std::bit_ceil(std::max<std::size_t>(count * 2, 8)), Slot{});
    for (const Slot& slot : old)
      if (slot.entry) place_hashed(slot);
  }

  // Calls `visit` with every entry, in no particular order.
  template <typename Visit>
  void each(Visit&& visit) const {
    for (const Slot& slot : slots_)
      if (slot.entry) visit(slot.entry);
  }

 private:
  struct Slot {
    std::size_t hash = 0;
    const Entry* entry = nullptr;  // null: empty
  };

  static std::string_view id_of(const Entry* entry) { return IdOf()(entry); }
  std::size_t mask() const { return slots_.size() - 1; }

  // Whether the entry took an empty slot (rather than one of its id).
  bool place(const Entry* entry) {
    const std::string_view id = id_of(entry);
    const std::size_t hash = hash_of(id);
    for (std::size_t at = hash & mask();; at = (at + 1) & mask()) {
      Slot& slot = slots_[at];
      if (!slot.entry) {
        slot = Slot{hash, entry};
        return true;
      }
      if (slot.hash == hash && id_of(slot.entry) == id) {
        slot.entry = entry;
        return false;
      }
    }
  }
  // Places a slot of a table whose ids are all different.
  void place_hashed(const Slot& moved) {
    std::size_t at = moved.hash & mask();
    while (slots_[at].entry) at = (at + 1) & mask();
    slots_[at] = moved;
  }

  std::vector<Slot> slots_;  // a power of two of them, or none
  std::size_t size_ = 0;
};

}  // namespace dravo::fluent_runtime

#endif  // DRAVO_FLUENT_RUNTIME_ENTRY_TABLE_H_
