// A bump allocator that owns every node and string of one parsed module.
//
// Nodes are trivially destructible, so the arena frees its blocks without
// running destructors; everything it hands out lives as long as the arena.
//
// The blocks of a finished arena go back to a small stock (see
// common/block_stock.h), and the next arena starts from them: a short snippet, analysed on every request,
// then costs no heap allocation for its tree, and a large module no more
// than the blocks it needs beyond the stock.
//
// ArenaAllocator adapts the arena to the standard containers, for the
// working lists and tables of one parse or analysis (ArenaVector): they
// release nothing before the arena goes, and growing a list by doubling at
// most doubles its footprint. The allocator names the arena's type, so a
// list that grows calls the inline bump allocation, not a virtual function.
#ifndef DRAVO_JAVASCRIPT_ARENA_H_
#define DRAVO_JAVASCRIPT_ARENA_H_

#include <cstddef>
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/block_stock.h"

namespace dravo::javascript {

class Arena {
 public:
  Arena() = default;
  // The blocks move to the new arena: what was allocated stays in place.
  Arena(Arena&& other) noexcept
      : last_(std::exchange(other.last_, nullptr)),
        current_(std::exchange(other.current_, nullptr)),
        capacity_(std::exchange(other.capacity_, 0)),
        used_(std::exchange(other.used_, 0)) {}
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  Arena& operator=(Arena&&) = delete;
  ~Arena();

  void* allocate(size_t size, size_t align) {
    size_t offset = (used_ + align - 1) & ~(align - 1);
    if (offset + size > capacity_) return allocate_block(size, align);
    used_ = offset + size;
    return current_ + offset;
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

  // The size of the stock's blocks.
  static constexpr size_t kBlockSize = kStockBlockSize;

 private:
  // A block starts with the link to the block before it.
  struct BlockHeader {
    BlockHeader* previous;
    size_t size;  // of the whole block, header included
  };

  void* allocate_block(size_t size, size_t align);

  BlockHeader* last_ = nullptr;
  std::byte* current_ = nullptr;  // the usable bytes of the last block
  size_t capacity_ = 0;
  size_t used_ = 0;
};

// A standard allocator that takes its memory from an arena and never frees
// it. Containers that use it move with their arena (the allocator follows
// the elements on move, copy and swap).
template <typename T>
class ArenaAllocator {
 public:
  using value_type = T;
  using propagate_on_container_copy_assignment = std::true_type;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;

  ArenaAllocator(Arena* arena) noexcept : arena_(arena) {}  // NOLINT: converts like a memory resource
  template <typename U>
  ArenaAllocator(const ArenaAllocator<U>& other) noexcept : arena_(other.arena()) {}

  // Containers never ask for more than max_size() elements, so the size
  // does not overflow.
  T* allocate(size_t count) { return static_cast<T*>(arena_->allocate(count * sizeof(T), alignof(T))); }
  void deallocate(T*, size_t) noexcept {}

  Arena* arena() const { return arena_; }
  friend bool operator==(const ArenaAllocator& a, const ArenaAllocator& b) { return a.arena_ == b.arena_; }

 private:
  Arena* arena_;
};

template <typename T>
using ArenaVector = std::vector<T, ArenaAllocator<T>>;

}  // namespace dravo::javascript

#endif  // DRAVO_JAVASCRIPT_ARENA_H_
