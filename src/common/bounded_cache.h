// A bounded map from a text key to an immutable value derived from it.
//
// Locale data (symbols, patterns, formatters whose use is const) costs far
// more to build than to use, and the same few locales and profiles come back
// on every request. A BoundedCache keeps the values built for the last
// `capacity` keys: when it is full, the entry inserted first goes. Values are
// handed out as shared_ptr<const Value>, so an evicted value lives on for the
// callers that still hold it.
//
// A value must depend on its key alone: the cache then changes no result,
// only how often the value is built. Failures are never stored; a key that
// failed is tried again on its next use, and a value of a key longer than
// kMaxKeyBytes is built but not stored, so that callers' long texts (a
// locale with many extensions) cannot make the entries large.
//
// Thread safety: every member may be called from several threads. Lookups
// and inserts take a mutex; `build` runs outside it, so two threads that
// miss the same key may both build it, and the first insert wins.
//
//   static BoundedCache<Symbols> cache(64);
//   auto symbols = cache.get_or_build(key, [&] { return load_symbols(locale); });
#ifndef DRAVO_COMMON_BOUNDED_CACHE_H_
#define DRAVO_COMMON_BOUNDED_CACHE_H_

#include <cstddef>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace dravo {

template <typename Value>
class BoundedCache {
 public:
  using Handle = std::shared_ptr<const Value>;
  static constexpr size_t kMaxKeyBytes = 256;

  explicit BoundedCache(size_t capacity) : capacity_(capacity > 0 ? capacity : 1) {}
  BoundedCache(const BoundedCache&) = delete;
  BoundedCache& operator=(const BoundedCache&) = delete;

  // The value stored for `key`, or null.
  Handle find(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : it->second;
  }

  // Stores `value` for `key` unless the key is already present, evicting the
  // oldest entry when full; returns the stored value.
  Handle insert(std::string_view key, Value value) {
    auto made = std::make_shared<const Value>(std::move(value));
    std::lock_guard lock(mutex_);
    if (const auto it = entries_.find(key); it != entries_.end()) return it->second;
    if (entries_.size() >= capacity_) {
      entries_.erase(order_.front());
      order_.pop_front();
    }
    order_.emplace_back(key);
    entries_.emplace(order_.back(), made);
    return made;
  }

  // The value for `key`, built by `build` on a miss. `build` returns
  // std::expected<Value, E>; its error is passed on and nothing is stored.
  template <typename Build>
  auto get_or_build(std::string_view key, Build&& build)
      -> std::expected<Handle, typename std::invoke_result_t<Build&>::error_type> {
    if (Handle found = find(key)) return found;
    auto built = std::invoke(build);
    if (!built) return std::unexpected(std::move(built.error()));
    if (key.size() > kMaxKeyBytes) return std::make_shared<const Value>(std::move(*built));
    return insert(key, std::move(*built));
  }

  size_t size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
  }

 private:
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };

  const size_t capacity_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Handle, TextHash, std::equal_to<>> entries_;
  std::deque<std::string> order_;  // keys, oldest first
};

}  // namespace dravo

#endif  // DRAVO_COMMON_BOUNDED_CACHE_H_
