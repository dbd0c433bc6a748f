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
// A lookup searches a second array beside the pairs: the first eight bytes
// of each key, as a big-endian number (zeros past a shorter key's end), so
// that comparing two heads orders their keys wherever the heads differ. The
// search by halves reads only that dense array, which a large table keeps in
// cache where the pairs it skips over would each be a miss. A key of at
// most eight bytes is its head and its length, which a third array holds
// (a byte a key), so finding one such as "m12" reads no pair at all; only
// a longer key that shares its head with the one sought ("nav.menu.open"
// and "nav.menu.close" share "nav.menu") is read and compared in full.
//
// The keys of the pairs must not be changed through an iterator.
#ifndef DRAVO_CATALOG_SORTED_TABLE_H_
#define DRAVO_CATALOG_SORTED_TABLE_H_

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
  void clear() {
    pairs_.clear();
    heads_.clear();
    lengths_.clear();
  }
  void reserve(size_t count) {
    pairs_.reserve(count);
    heads_.reserve(count);
    lengths_.reserve(count);
  }

  iterator find(std::string_view key) { return pairs_.begin() + index_of(key); }
  const_iterator find(std::string_view key) const { return pairs_.begin() + index_of(key); }
  // The first pair whose key is not less than `key`.
  iterator lower_bound(std::string_view key) { return pairs_.begin() + locate(key).at; }
  const_iterator lower_bound(std::string_view key) const { return pairs_.begin() + locate(key).at; }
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
    const Place place = locate(key);
    if (!place.found) return enter(place.at, std::string(key), Value{})->second;
    return pairs_[place.at].second;
  }

  // Enters the pair, or gives `key` the value when it is held already.
  std::pair<iterator, bool> insert_or_assign(std::string key, Value value) {
    if (pairs_.empty() || pairs_.back().first < key)
      return {enter(pairs_.size(), std::move(key), std::move(value)), true};
    const Place place = locate(key);
    if (place.found) {
      pairs_[place.at].second = std::move(value);
      return {pairs_.begin() + place.at, false};
    }
    return {enter(place.at, std::move(key), std::move(value)), true};
  }

  // Enters the pair unless `key` is held already.
  std::pair<iterator, bool> emplace(std::string key, Value value) {
    const Place place = locate(key);
    if (place.found) return {pairs_.begin() + place.at, false};
    return {enter(place.at, std::move(key), std::move(value)), true};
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
    sort_keeping_last();
    heads_.resize(pairs_.size());
    lengths_.resize(pairs_.size());
    for (size_t i = 0; i < pairs_.size(); ++i) {
      heads_[i] = head_of(pairs_[i].first);
      lengths_[i] = length_of(pairs_[i].first);
    }
  }

  // The heads and lengths follow from the keys, so the pairs alone decide.
  bool operator==(const SortedTable& other) const { return pairs_ == other.pairs_; }

 private:
  // The first eight bytes of `key` as a big-endian number, zeros past its
  // end: a < b between heads means a < b between their keys, by bytes.
  static uint64_t head_of(std::string_view key) {
    unsigned char bytes[8] = {};
    if (!key.empty()) std::memcpy(bytes, key.data(), std::min(key.size(), sizeof bytes));
    uint64_t head;
    std::memcpy(&head, bytes, sizeof head);
    return std::endian::native == std::endian::little ? std::byteswap(head) : head;
  }
  // The length of a key that its head holds whole, or kLongKey.
  static constexpr uint8_t kLongKey = 9;
  static uint8_t length_of(std::string_view key) {
    return key.size() < kLongKey ? uint8_t(key.size()) : kLongKey;
  }

  // Puts the pair at `place` and its head and length beside it. Room for
  // those is made first, so that a failed allocation leaves the three
  // arrays as they were.
  iterator enter(size_t place, std::string key, Value value) {
    heads_.reserve(heads_.size() + 1);
    lengths_.reserve(lengths_.size() + 1);
    const uint64_t head = head_of(key);
    const uint8_t length = length_of(key);
    auto entered = pairs_.emplace(pairs_.begin() + place, std::move(key), std::move(value));
    heads_.insert(heads_.begin() + place, head);
    lengths_.insert(lengths_.begin() + place, length);
    return entered;
  }

  // Sorts the pairs by key; of equal keys only the last one stays.
  void sort_keeping_last() {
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

  // Where `key` is or would go, and whether it is there.
  struct Place {
    size_t at;
    bool found;
  };
  // One search by halves over the heads. Among keys of equal heads, those
  // of at most eight bytes come first, each the one before it and a zero
  // byte ("m1", "m1\0"), so lengths order them; only two longer keys are
  // ordered by reading their pairs.
  Place locate(std::string_view key) const {
    const uint64_t head = head_of(key);
    const uint8_t length = length_of(key);
    auto before = [&](size_t i) {
      if (heads_[i] != head) return heads_[i] < head;
      if (lengths_[i] != kLongKey || length != kLongKey) return lengths_[i] < length;
      return pairs_[i].first < key;
    };
    size_t at = 0;
    for (size_t count = pairs_.size(); count > 0;) {
      const size_t half = count / 2;
      if (before(at + half)) {
        at += half + 1;
        count -= half + 1;
      } else {
        count = half;
      }
    }
    const bool found = at < pairs_.size() && heads_[at] == head && lengths_[at] == length &&
                       (length != kLongKey || pairs_[at].first == key);
    return {at, found};
  }

  // The index of `key`, or size() when it is missing.
  size_t index_of(std::string_view key) const {
    const Place place = locate(key);
    return place.found ? place.at : pairs_.size();
  }

  std::vector<value_type> pairs_;
  std::vector<uint64_t> heads_;    // heads_[i] is the head of pairs_[i].first
  std::vector<uint8_t> lengths_;  // and lengths_[i] its length_of
};

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_SORTED_TABLE_H_
