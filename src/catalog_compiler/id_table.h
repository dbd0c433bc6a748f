// IdTable: the definitions of a parsed catalog (its messages, or its terms)
// by id, as one sorted array of (id, value) pairs.
//
// A catalog is built once and then only read: looked up by id many times
// and walked in id order by several checks. A sorted array serves both with
// one block, where a node map puts every definition in a heap block of its
// own; freeing a large catalog node by node is what made destruction grow
// faster than the catalog (each node freed beside an already free stretch
// of the heap makes glibc consolidate its free lists).
//
// Filling: add() every entry, in any order, then sort() once:
//
//   IdTable<fluent::Message> messages;
//   messages.reserve(count);
//   for (...) messages.add(std::string(id), std::move(message));
//   messages.sort();
//
// Of several entries added with one id, sort() keeps the last added, as
// assigning each entry to a map would. Reading before sort() is a bug.
//
// Once sorted, the table is not changed: the address of every value stays
// the same for as long as the table lives, moves of the table included, so
// other tables may key on `const Value*`.
#ifndef DRAVO_CATALOG_COMPILER_ID_TABLE_H_
#define DRAVO_CATALOG_COMPILER_ID_TABLE_H_

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dravo::i18n {

template <typename Value>
class IdTable {
 public:
  using key_type = std::string;
  using mapped_type = Value;
  using value_type = std::pair<std::string, Value>;
  using const_iterator = typename std::vector<value_type>::const_iterator;
  using iterator = const_iterator;

  void reserve(size_t count) { entries_.reserve(count); }
  void add(std::string id, Value value) {
    entries_.emplace_back(std::move(id), std::move(value));
  }
  void sort();

  // In id order (bytewise, as std::string compares).
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  // The entry of `id`, or end().
  const_iterator find(std::string_view id) const {
    auto found = std::lower_bound(
        entries_.begin(), entries_.end(), id,
        [](const value_type& entry, std::string_view key) { return entry.first < key; });
    return found != entries_.end() && found->first == id ? found : entries_.end();
  }
  bool contains(std::string_view id) const { return find(id) != end(); }
  // The value of `id`, which the caller knows to be defined; throws
  // std::out_of_range otherwise, as std::map::at does.
  const Value& at(std::string_view id) const {
    auto found = find(id);
    if (found == end()) throw std::out_of_range("IdTable::at");
    return found->second;
  }

 private:
  std::vector<value_type> entries_;
};

template <typename Value>
void IdTable<Value>::sort() {
  auto by_id = [](const value_type& a, const value_type& b) { return a.first < b.first; };
  // A catalog's parse adds its entries in id order already.
  if (!std::is_sorted(entries_.begin(), entries_.end(), by_id))
    std::stable_sort(entries_.begin(), entries_.end(), by_id);
  // Keeps the last of each run of one id: a run is written over by its
  // last entry, then the rest of the run is dropped.
  auto kept = entries_.begin();
  for (auto it = entries_.begin(); it != entries_.end();) {
    auto run_end = std::find_if(it, entries_.end(),
                                [&](const value_type& entry) { return entry.first != it->first; });
    if (kept != run_end - 1) *kept = std::move(*(run_end - 1));
    ++kept;
    it = run_end;
  }
  entries_.erase(kept, entries_.end());
}

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_COMPILER_ID_TABLE_H_
