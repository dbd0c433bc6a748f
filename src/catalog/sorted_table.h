// A table from text keys to values, ordered by the bytes of the keys, held
// in one array: the pairs lie side by side in key order, so a walk reads
// memory in sequence, a lookup searches by halves, and the table is made
// and freed as one block, not a node per key. It reads as a std::map of the
// same pairs (find, at, contains, ordered iteration, equality).
//
// A table is filled in one of two ways. insert_or_assign appends a key
// greater than every key held at no more than the append's cost, and puts
// any other key in its place by moving the pairs after it. merge takes a
// run of pairs in any order and sorts once, so a table made from pairs
// that are only roughly in order, or from a text a caller wrote by hand,
// costs a sort, whatever the order.
//
//   SortedTable<Entry> table;
//   table.merge(std::move(pairs));  // of equal keys, the last one stays
//   if (auto found = table.find("a.b"); found != table.end()) use(found->second);
//
// The keys of the pairs must not be changed through an iterator.
#ifndef DRAVO_CATALOG_SORTED_TABLE_H_
#define DRAVO_CATALOG_SORTED_TABLE_H_

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dravo::i18n {

template <typename Value>
class SortedTable {
 public:
  using key_type = std::string;
  using mapped_type = Value;
  using value_type = std::pair<std::string, Value>;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  SortedTable() = default;

  iterator begin() { return pairs_.begin(); }
  iterator end() { return pairs_.end(); }
  const_iterator begin() const { return pairs_.begin(); }
  const_iterator end() const { return pairs_.end(); }
  size_t size() const { return pairs_.size(); }
  bool empty() const { return pairs_.empty(); }
  void clear() { pairs_.clear(); }
  void reserve(size_t count) { pairs_.reserve(count); }

  iterator find(std::string_view key) { return pairs_.begin() + index_of(key); }
  const_iterator find(std::string_view key) const { return pairs_.begin() + index_of(key); }
  // The first pair whose key is not less than `key`.
  iterator lower_bound(std::string_view key) { return pairs_.begin() + place_of(key); }
  const_iterator lower_bound(std::string_view key) const { return pairs_.begin() + place_of(key); }
  bool contains(std::string_view key) const { return index_of(key) != pairs_.size(); }
  size_t count(std::string_view key) const { return contains(key) ? 1 : 0; }

  // As std::map::at, which throws std::out_of_range for a missing key.
  const Value& at(std::string_view key) const {
    const size_t at = index_of(key);
    if (at == pairs_.size()) throw std::out_of_range("SortedTable::at");
    return pairs_[at].second;
  }
  Value& at(std::string_view key) {
    return const_cast<Value&>(std::as_const(*this).at(key));
  }

  // The value of `key`, entered with a default value when missing.
  Value& operator[](std::string_view key) {
    auto place = lower_bound(key);
    if (place == pairs_.end() || place->first != key)
      place = pairs_.emplace(place, std::string(key), Value{});
    return place->second;
  }

  // Enters the pair, or gives `key` the value when it is held already.
  std::pair<iterator, bool> insert_or_assign(std::string key, Value value) {
    if (pairs_.empty() || pairs_.back().first < key) {
      pairs_.emplace_back(std::move(key), std::move(value));
      return {std::prev(pairs_.end()), true};
    }
    auto place = lower_bound(key);
    if (place != pairs_.end() && place->first == key) {
      place->second = std::move(value);
      return {place, false};
    }
    return {pairs_.emplace(place, std::move(key), std::move(value)), true};
  }

  // Enters the pair unless `key` is held already.
  std::pair<iterator, bool> emplace(std::string key, Value value) {
    auto place = lower_bound(key);
    if (place != pairs_.end() && place->first == key) return {place, false};
    return {pairs_.emplace(place, std::move(key), std::move(value)), true};
  }

  // Enters `pairs`, in any order, as insert_or_assign would one by one: of
  // equal keys, here or held already, the last one stays.
  void merge(std::vector<value_type> pairs) {
    if (pairs_.empty()) {
      pairs_ = std::move(pairs);
    } else {
      pairs_.reserve(pairs_.size() + pairs.size());
      std::move(pairs.begin(), pairs.end(), std::back_inserter(pairs_));
    }
    // Strictly ascending already (no key twice): nothing to do.
    if (std::adjacent_find(pairs_.begin(), pairs_.end(), [](const value_type& a, const value_type& b) {
          return !(a.first < b.first);
        }) == pairs_.end())
      return;
    std::stable_sort(pairs_.begin(), pairs_.end(),
                     [](const value_type& a, const value_type& b) { return a.first < b.first; });
    // Of each run of equal keys only the last pair stays, moved down over
    // the pairs dropped before it.
    auto kept = pairs_.begin();
    for (auto run = pairs_.begin(); run != pairs_.end();) {
      auto last = run;
      while (std::next(last) != pairs_.end() && std::next(last)->first == run->first) ++last;
      if (kept != last) *kept = std::move(*last);
      ++kept;
      run = std::next(last);
    }
    pairs_.erase(kept, pairs_.end());
  }

  bool operator==(const SortedTable&) const = default;

 private:
  // Where `key` is or would go.
  size_t place_of(std::string_view key) const {
    auto place = std::lower_bound(
        pairs_.begin(), pairs_.end(), key,
        [](const value_type& pair, std::string_view k) { return pair.first < k; });
    return size_t(place - pairs_.begin());
  }
  // The index of `key`, or size() when it is missing.
  size_t index_of(std::string_view key) const {
    const size_t at = place_of(key);
    return at != pairs_.size() && pairs_[at].first == key ? at : pairs_.size();
  }

  std::vector<value_type> pairs_;
};

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_SORTED_TABLE_H_
