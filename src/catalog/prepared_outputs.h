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

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dravo::i18n {

template <typename Record>
class PreparedOutputs {
 public:
  bool empty() const { return records_.empty(); }

  // Every record, in the order added; a record's position here is its index.
  std::span<const Record> records() const { return records_; }
  // The index of a record that find() gave, without reading the record.
  size_t index_of(const Record* record) const { return static_cast<size_t>(record - records_.data()); }

  // Adds an entry; a (locale, output) pair must be added at most once.
  // Entries become findable after seal().
  void add(std::string_view locale, std::string_view output, Record record) {
    pending_.push_back({keys_.size(), locale.size(), output.size()});
    keys_ += locale;
    keys_ += output;
    records_.push_back(std::move(record));
  }

  // Builds the slots; call once, after the last add.
  void seal() {
    size_t capacity = 16;
    while (capacity < records_.size() * 2) capacity *= 2;
    slots_.assign(capacity, Slot{});
    mask_ = capacity - 1;
    for (size_t i = 0; i < pending_.size(); ++i) {
      const Pending& p = pending_[i];
      const std::string_view locale(keys_.data() + p.offset, p.locale_size);
      const std::string_view output(keys_.data() + p.offset + p.locale_size, p.output_size);
      const uint64_t hash = hash_of(locale, output);
      size_t at = hash & mask_;
      while (slots_[at].record != 0) at = (at + 1) & mask_;
      slots_[at] = Slot{hash, p.offset, static_cast<uint32_t>(p.locale_size),
                        static_cast<uint32_t>(p.output_size), static_cast<uint32_t>(i + 1)};
    }
    pending_.clear();
    pending_.shrink_to_fit();
  }

  // The record of (locale, output), compared by exact bytes; null when absent.
  const Record* find(std::string_view locale, std::string_view output) const {
    if (slots_.empty()) return nullptr;
    const uint64_t hash = hash_of(locale, output);
    for (size_t at = hash & mask_;; at = (at + 1) & mask_) {
      const Slot& slot = slots_[at];
      if (slot.record == 0) return nullptr;
      if (slot.hash == hash && slot.locale_size == locale.size() &&
          slot.output_size == output.size() &&
          std::string_view(keys_.data() + slot.offset, locale.size()) == locale &&
          std::string_view(keys_.data() + slot.offset + locale.size(), output.size()) == output) {
        return &records_[slot.record - 1];
      }
    }
  }

 private:
  struct Slot {
    uint64_t hash = 0;
    size_t offset = 0;  // of the locale, then the output id, in keys_
    uint32_t locale_size = 0;
    uint32_t output_size = 0;
    uint32_t record = 0;  // index + 1; 0: empty
  };
  struct Pending {
    size_t offset, locale_size, output_size;
  };

  static uint64_t hash_of(std::string_view locale, std::string_view output) {
    const uint64_t a = std::hash<std::string_view>{}(output);
    const uint64_t b = std::hash<std::string_view>{}(locale);
    return a ^ (b * 0x9E3779B97F4A7C15ull + (a << 6) + (a >> 2));
  }

  std::vector<Slot> slots_;
  size_t mask_ = 0;
  std::vector<Record> records_;
  std::string keys_;
  std::vector<Pending> pending_;
};

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_PREPARED_OUTPUTS_H_
