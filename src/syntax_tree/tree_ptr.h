#ifndef DRAVO_SYNTAX_TREE_TREE_PTR_H_
#define DRAVO_SYNTAX_TREE_TREE_PTR_H_

// The owning pointer of Box and OptionalBox: a std::unique_ptr whose value
// sits in a block of the tree (allocate_tree_block: the current arena's, or
// the heap's). The pointer's low bit says which, so it stays one word.

#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "syntax_tree/arena.h"

namespace dravo::syntax_tree {

template <class T>
class TreePtr {
 public:
  TreePtr() = default;
  TreePtr(TreePtr&& other) noexcept : bits_(std::exchange(other.bits_, 0)) {}
  TreePtr& operator=(TreePtr&& other) noexcept {
    if (this != &other) {
      reset();
      bits_ = std::exchange(other.bits_, 0);
    }
    return *this;
  }
  ~TreePtr() { reset(); }

  // A value made from `args`.
  template <class... Args>
  static TreePtr make(Args&&... args) {
    static_assert(alignof(T) >= 2 && alignof(T) <= Arena::kAlignment);
    bool in_arena = false;
    void* memory = allocate_tree_block(sizeof(T), in_arena);
    T* value;
    try {
      value = ::new (memory) T(std::forward<Args>(args)...);
    } catch (...) {
      release_tree_block(memory, sizeof(T), in_arena);
      throw;
    }
    TreePtr made;
    made.bits_ = reinterpret_cast<std::uintptr_t>(value) | (in_arena ? kInArena : 0);
    return made;
  }

  T* get() const { return reinterpret_cast<T*>(bits_ & ~kInArena); }
  explicit operator bool() const { return bits_ != 0; }
  bool in_arena() const { return (bits_ & kInArena) != 0; }

  void reset() {
    if (bits_ == 0) return;
    T* value = get();
    const bool in_arena = (bits_ & kInArena) != 0;
    bits_ = 0;
    std::destroy_at(value);
    release_tree_block(value, sizeof(T), in_arena);
  }

 private:
  static constexpr std::uintptr_t kInArena = 1;

  std::uintptr_t bits_ = 0;
};

}  // namespace dravo::syntax_tree

#endif  // DRAVO_SYNTAX_TREE_TREE_PTR_H_
