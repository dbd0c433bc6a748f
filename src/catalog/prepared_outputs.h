// The outputs of a loaded catalog, found by requested locale and output id.
//
// Every message call starts here, and a process that formats many catalogs
// (one per page, per package) meets most of them cold: each memory access
// of the lookup is likely a cache miss. The table is built once at load into
// three flat arrays, so a lookup touches one slot (the full 64-bit hash of
// locale and id), one record and the key bytes, which lie side by side in
// one text in insertion order.
#ifndef DRAVO_CATALOG_PREPARED_OUTPUTS_H_
#define DRAVO_CATALOG_PREPARED_OUTPUTS_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/panic.h"

namespace dravo::i18n {

template <typename Record>
class PreparedOutputs {
 public:
  bool empty() const { return records_.empty(); }

  // Every record, in the order added; a record's position here is its index.
  std::span<const Record> records() const { return records_; }
  // The index of a record that find() gave, without reading the record.
  size_t index_of(const Record* record) const { return static_cast<size_t>(record - records_.data()); }

  // A sealed table of the same keys whose records start as copies of
  // these, to be changed in place (record_at): a table that differs in a
  // few records of tens of thousands shares the keys and slots, read-only
  // once sealed, instead of building them again.
  PreparedOutputs same_keys() const {
    PreparedOutputs table;
    table.index_ = index_;
    table.records_ = records_;
    table.bind();
    return table;
  }
  Record& record_at(size_t index) { return records_[index]; }

  // Room for `records` entries whose keys take `key_bytes` in all: tens of
  // thousands of entries grown one at a time would be copied again and again.
  void reserve(size_t records, size_t key_bytes) {
    DRAVO_CHECK(index_.use_count() == 1);  // never the index of same_keys()
    records_.reserve(records);
    pending_.reserve(records);
    index_->keys.reserve(key_bytes);
  }

  // Adds an entry; a (locale, output) pair must be added at most once.
  // Entries become findable after seal().
  void add(std::string_view locale, std::string_view output, Record record) {
    DRAVO_CHECK(index_.use_count() == 1);
    std::string& keys = index_->keys;
    pending_.push_back({keys.size(), locale.size(), output.size()});
    keys += locale;
    keys += output;
    records_.push_back(std::move(record));
  }

  // Builds the slots; call once, after the last add.
  void seal() {
    DRAVO_CHECK(index_.use_count() == 1);
    Index& index = *index_;
    size_t capacity = 16;
    while (capacity < records_.size() * 2) capacity *= 2;
    index.slots.assign(capacity, Slot{});
    index.mask = capacity - 1;
    const std::string& keys = index.keys;
    for (size_t i = 0; i < pending_.size(); ++i) {
      const Pending& p = pending_[i];
      const std::string_view locale(keys.data() + p.offset, p.locale_size);
      const std::string_view output(keys.data() + p.offset + p.locale_size, p.output_size);
      const uint64_t hash = hash_of(locale, output);
      size_t at = hash & index.mask;
      while (index.slots[at].record != 0) at = (at + 1) & index.mask;
      index.slots[at] = Slot{hash, p.offset, static_cast<uint32_t>(p.locale_size),
                             static_cast<uint32_t>(p.output_size), static_cast<uint32_t>(i + 1)};
    }
    pending_.clear();
    pending_.shrink_to_fit();
    bind();
  }

  // The record of (locale, output), compared by exact bytes; null when absent.
  const Record* find(std::string_view locale, std::string_view output) const {
    if (!slots_) return nullptr;
    const uint64_t hash = hash_of(locale, output);
    for (size_t at = hash & mask_;; at = (at + 1) & mask_) {
      const Slot& slot = slots_[at];
      if (slot.record == 0) return nullptr;
      if (slot.hash == hash && slot.locale_size == locale.size() &&
          slot.output_size == output.size() &&
          std::string_view(keys_ + slot.offset, locale.size()) == locale &&
          std::string_view(keys_ + slot.offset + locale.size(), output.size()) == output) {
        return &records_[slot.record - 1];
      }
    }
  }

 private:
  struct Slot {
    uint64_t hash = 0;
    size_t offset = 0;  // of the locale, then the output id, in the keys
    uint32_t locale_size = 0;
    uint32_t output_size = 0;
    uint32_t record = 0;  // index + 1; 0: empty
  };
  struct Pending {
    size_t offset, locale_size, output_size;
  };

  // One pass over both keys, eight bytes a step: ids are short, and a
  // general string hash called twice cost more than the probe. The sizes
  // are mixed in so that ("ab", "c") and ("a", "bc") differ; the final
  // steps spread every input bit into the low bits that pick the slot.
  static uint64_t hash_of(std::string_view locale, std::string_view output) {
    uint64_t hash = mix_in(0x243F6A8885A308D3ull ^ locale.size(), locale);
    hash = mix_in(hash ^ (static_cast<uint64_t>(output.size()) << 32), output);
    hash ^= hash >> 32;
    hash *= 0xD6E8FEB86659FD93ull;
    return hash ^ (hash >> 29);
  }
  static uint64_t mix_in(uint64_t hash, std::string_view text) {
    constexpr uint64_t kMultiplier = 0x517CC1B727220A95ull;
    const char* at = text.data();
    size_t left = text.size();
    for (; left >= 8; at += 8, left -= 8) {
      uint64_t word;
      std::memcpy(&word, at, 8);
      hash = (std::rotl(hash, 5) ^ word) * kMultiplier;
    }
    if (left == 0) return hash;
    uint64_t word = 0;
    for (size_t i = 0; i < left; ++i) word |= static_cast<uint64_t>(static_cast<uint8_t>(at[i])) << (8 * i);
    return (std::rotl(hash, 5) ^ word) * kMultiplier;
  }

  // The keys and slots: built by one table, then shared with the tables
  // made from it (same_keys) and never changed.
  struct Index {
    std::vector<Slot> slots;
    size_t mask = 0;
    std::string keys;
  };

  // The index read in place by find(), without a step through index_.
  void bind() {
    slots_ = index_->slots.data();
    mask_ = index_->mask;
    keys_ = index_->keys.data();
  }

  std::shared_ptr<Index> index_ = std::make_shared<Index>();
  const Slot* slots_ = nullptr;  // null until sealed
  size_t mask_ = 0;
  const char* keys_ = nullptr;
  std::vector<Record> records_;
  std::vector<Pending> pending_;
};

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_PREPARED_OUTPUTS_H_
