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

// FNV-1a: names are short, and this beats the standard hash on them.
inline size_t hash_name(std::string_view name) {
  uint64_t h = 14695981039346656037ull;
  for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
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
