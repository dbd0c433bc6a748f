// A bump allocator that owns every node and string of one parsed module.
//
// Nodes are trivially destructible, so the arena frees its blocks without
// running destructors; everything it hands out lives as long as the arena.
//
// The blocks of a finished arena go back to a small stock (at most
// kStockBlocks blocks of kBlockSize bytes for the whole process), and the
// next arena starts from them: a short snippet, analysed on every request,
// then costs no heap allocation for its tree, and a large module no more
// than the blocks it needs beyond the stock.
//
// memory() adapts the arena to the standard polymorphic allocators, for the
// working lists and tables of one parse or analysis: they release nothing
// before the arena goes, and growing a list by doubling at most doubles its
// footprint.
#ifndef DRAVO_JAVASCRIPT_ARENA_H_
#define DRAVO_JAVASCRIPT_ARENA_H_

#include <cstddef>
#include <cstring>
#include <memory_resource>
#include <new>
#include <string_view>
#include <type_traits>

namespace dravo::javascript {

class Arena {
 public:
  Arena() : resource_(*this) {}
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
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

  // A memory resource that allocates from this arena and never frees.
  std::pmr::memory_resource* memory() { return &resource_; }

  // Below 64 KiB: glibc consolidates its free lists whenever a chunk of that
  // size or more is freed, which costs more than a small parse.
  static constexpr size_t kBlockSize = 32 * 1024;
  static constexpr size_t kStockBlocks = 4;

 private:
  class Resource final : public std::pmr::memory_resource {
   public:
    explicit Resource(Arena& arena) : arena_(arena) {}

   private:
    void* do_allocate(size_t bytes, size_t align) override { return arena_.allocate(bytes, align); }
    void do_deallocate(void*, size_t, size_t) override {}
    bool do_is_equal(const memory_resource& other) const noexcept override { return this == &other; }
    Arena& arena_;
  };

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
  Resource resource_;
};

}  // namespace dravo::javascript

#endif  // DRAVO_JAVASCRIPT_ARENA_H_
