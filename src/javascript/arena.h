// A bump allocator that owns every node and string of one parsed module.
//
// Nodes are trivially destructible, so the arena frees its blocks without
// running destructors; everything it hands out lives as long as the arena.
#ifndef DRAVO_JAVASCRIPT_ARENA_H_
#define DRAVO_JAVASCRIPT_ARENA_H_

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <vector>

namespace dravo::javascript {

class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  void* allocate(size_t size, size_t align) {
    size_t offset = (used_ + align - 1) & ~(align - 1);
    if (blocks_.empty() || offset + size > block_size_) {
      // Blocks double from a small first one: most snippets are short, and
      // the allocation then costs no more than they need.
      size_t next = blocks_.empty() ? kFirstBlockSize : std::min(block_size_ * 2, kBlockSize);
      block_size_ = size > next ? size : next;
      blocks_.push_back(std::unique_ptr<std::byte[]>(new std::byte[block_size_]));  // not zeroed
      offset = 0;
    }
    used_ = offset + size;
    return blocks_.back().get() + offset;
  }

  template <typename T, typename... Args>
  T* make(Args&&... args) {
    static_assert(std::is_trivially_destructible_v<T>);
    return new (allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
  }

  // Copies `items` into the arena and returns the copy.
  template <typename T>
  T* copy_array(const T* items, size_t count) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (count == 0) return nullptr;
    T* out = static_cast<T*>(allocate(sizeof(T) * count, alignof(T)));
    std::memcpy(out, items, sizeof(T) * count);
    return out;
  }

  std::string_view copy_string(std::string_view text) {
    if (text.empty()) return {};
    char* out = copy_array(text.data(), text.size());
    return {out, text.size()};
  }

 private:
  static constexpr size_t kFirstBlockSize = 2 * 1024;
  // Below 64 KiB: glibc consolidates its free lists whenever a chunk of that
  // size or more is freed, which costs more than a small parse.
  static constexpr size_t kBlockSize = 32 * 1024;
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  size_t block_size_ = 0;
  size_t used_ = 0;
};

}  // namespace dravo::javascript

#endif  // DRAVO_JAVASCRIPT_ARENA_H_
