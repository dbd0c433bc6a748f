// A map from names to values, in insertion order, for the declarations of
// one scope while the parser checks them.
//
// Most scopes declare a handful of names, and a flat list searched from the
// front beats any hash table on them; from kIndexFrom names on, an
// open-addressing index over the list keeps each lookup constant time in a
// module's large top-level scope. The memory comes from the caller's
// arena (the parse arena), so a small scope costs no heap allocation.
#ifndef DRAVO_JAVASCRIPT_NAME_TABLE_H_
#define DRAVO_JAVASCRIPT_NAME_TABLE_H_

#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "javascript/arena.h"

namespace dravo::javascript {

// Names are short: a name of up to 16 bytes is hashed from two loads that
// between them cover it (overlapping when it is shorter), a longer one
// eight bytes at a time, each step a multiply, where a byte-wise hash
// takes a multiply per byte. Only the places in the tables depend on it.
inline size_t hash_name(std::string_view name) {
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  const char* p = name.data();
  size_t n = name.size();
  auto load8 = [](const char* at) {
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
  };
  auto load4 = [](const char* at) {
    uint32_t word;
    std::memcpy(&word, at, sizeof word);
    return uint64_t{word};
  };
  uint64_t h = (n + 1) * kMul;
  uint64_t low, high;
  if (n >= 8) {
    for (; n > 16; p += 8, n -= 8) h = (h ^ load8(p)) * kMul;
    low = load8(p);
    high = load8(p + n - 8);
  } else if (n >= 4) {
    low = load4(p);
    high = load4(p + n - 4);
  } else {
    low = 0;
    high = 0;
    if (n > 0) {
      low = static_cast<unsigned char>(p[0]) | uint64_t{static_cast<unsigned char>(p[n / 2])} << 8 |
            uint64_t{static_cast<unsigned char>(p[n - 1])} << 16;
    }
  }
  h = (h ^ low) * kMul;
  h = (h ^ high ^ (h >> 29)) * kMul;
  return static_cast<size_t>(h ^ (h >> 32));
}

// Whether two names are equal. Most names in a scope differ in their first
// byte or their length (minified code names everything with a letter or
// two), which this tells without a call to memcmp.
inline bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  if (a[0] != b[0]) return false;
  return std::memcmp(a.data() + 1, b.data() + 1, a.size() - 1) == 0;
}

template <typename V>
class NameTable {
 public:
  using Entry = std::pair<std::string_view, V>;

  explicit NameTable(Arena* memory) : entries_(memory), index_(memory) {}

  bool empty() const { return entries_.empty(); }
  bool contains(std::string_view name) const { return find(name) != nullptr; }
  const Entry* begin() const { return entries_.data(); }
  const Entry* end() const { return entries_.data() + entries_.size(); }

  // The value of `name`, or null.
  const V* find(std::string_view name) const {
    if (index_.empty()) {
      for (const Entry& entry : entries_) {
        if (same_name(entry.first, name)) return &entry.second;
      }
      return nullptr;
    }
    uint32_t at = index_[slot_of(name)];
    return at == 0 ? nullptr : &entries_[at - 1].second;
  }
  V* find(std::string_view name) { return const_cast<V*>(std::as_const(*this).find(name)); }

  // Adds `name` with `value` unless it is present; a present name keeps
  // its value.
  void insert(std::string_view name, V value) {
    if (!find(name)) add(name, std::move(value));
  }

  // Adds `name`, which the caller has just found absent, with `value`.
  void insert_absent(std::string_view name, V value) { add(name, std::move(value)); }

  // Sets the value of `name`, adding it when absent.
  void assign(std::string_view name, V value) {
    if (V* present = find(name)) {
      *present = std::move(value);
    } else {
      add(name, std::move(value));
    }
  }

 private:
  static constexpr size_t kIndexFrom = 8;

  // The slot of `name` in the index: the one holding it, or the empty one
  // where it would go.
  size_t slot_of(std::string_view name) const {
    size_t mask = index_.size() - 1;
    size_t i = hash_name(name) & mask;
    while (index_[i] != 0 && !same_name(entries_[index_[i] - 1].first, name)) i = (i + 1) & mask;
    return i;
  }

  void add(std::string_view name, V value) {
    entries_.emplace_back(name, std::move(value));
    if (entries_.size() < kIndexFrom) return;
    if (entries_.size() * 2 > index_.size()) {
      // Rebuilt at twice the size: every entry is placed again.
      index_.assign(index_.empty() ? 32 : index_.size() * 2, 0);
      for (size_t k = 0; k < entries_.size(); ++k) index_[slot_of(entries_[k].first)] = static_cast<uint32_t>(k + 1);
    } else {
      index_[slot_of(name)] = static_cast<uint32_t>(entries_.size());
    }
  }

  ArenaVector<Entry> entries_;
  ArenaVector<uint32_t> index_;  // entry position + 1, or 0 for an empty slot
};

}  // namespace dravo::javascript

#endif  // DRAVO_JAVASCRIPT_NAME_TABLE_H_
