#ifndef DRAVO_SYNTAX_TREE_LIST_H_
#define DRAVO_SYNTAX_TREE_LIST_H_

// The lists of the syntax tree records: a std::vector in 8 bytes instead of
// 24. A tag node holds a dozen lists, nearly all of them empty, so their
// headers are a large part of a tree: a list is one pointer, null while it
// has no room, to a block that holds its size and capacity before its items.
// A list holds fewer than 2^32 items.
//
// It offers the part of std::vector that the tree's users need, with the
// same meaning; items must be movable without throwing. It converts from
// a std::vector and to a std::span.
//
// A list made while an ArenaScope is open takes its blocks from the arena
// (see arena.h); such a list holds fewer than 2^31 items.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "syntax_tree/arena.h"

namespace dravo::syntax_tree {

template <class T>
class List {
 public:
  using value_type = T;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;
  using pointer = T*;
  using const_pointer = const T*;
  using iterator = T*;
  using const_iterator = const T*;
  using reverse_iterator = std::reverse_iterator<T*>;
  using const_reverse_iterator = std::reverse_iterator<const T*>;

  List() = default;
  List(std::initializer_list<T> items) : List(items.begin(), items.end()) {}
  template <std::input_iterator It>
  List(It first, It last) {
    if constexpr (std::forward_iterator<It>) reserve(std::distance(first, last));
    for (; first != last; ++first) emplace_back(*first);
  }
  List(std::vector<T>&& items) {  // NOLINT: converts like the vector it replaces
    reserve(items.size());
    for (T& item : items) emplace_back(std::move(item));
  }
  List(const std::vector<T>& items) : List(items.begin(), items.end()) {}  // NOLINT
  List(const List& other) : List(other.begin(), other.end()) {}
  List(List&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  List& operator=(const List& other) {
    if (this != &other) *this = List(other);
    return *this;
  }
  List& operator=(List&& other) noexcept {
    if (this != &other) {
      if (block_ != nullptr) release();
      block_ = std::exchange(other.block_, nullptr);
    }
    return *this;
  }
  ~List() {
    if (block_ != nullptr) release();  // Most lists of a tree are empty.
  }

  T* begin() { return items(); }
  T* end() { return items() + size(); }
  const T* begin() const { return items(); }
  const T* end() const { return items() + size(); }
  const T* cbegin() const { return begin(); }
  const T* cend() const { return end(); }
  reverse_iterator rbegin() { return reverse_iterator(end()); }
  reverse_iterator rend() { return reverse_iterator(begin()); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

  std::size_t size() const { return block_ == nullptr ? 0 : block_->size; }
  bool empty() const { return size() == 0; }
  std::size_t capacity() const { return block_ == nullptr ? 0 : block_->capacity & kCapacity; }
  // The bytes of the block that holds the items (none for an empty list).
  std::size_t block_bytes() const { return block_ == nullptr ? 0 : bytes_for(capacity()); }
  T* data() { return items(); }
  const T* data() const { return items(); }
  T& operator[](std::size_t i) { return items()[i]; }
  const T& operator[](std::size_t i) const { return items()[i]; }
  T& front() { return items()[0]; }
  const T& front() const { return items()[0]; }
  T& back() { return items()[size() - 1]; }
  const T& back() const { return items()[size() - 1]; }

  operator std::span<const T>() const { return {items(), size()}; }  // NOLINT: views like a vector

  void reserve(std::size_t count) {
    if (count > capacity()) move_to(count);
  }
  void shrink_to_fit() {
    if (empty()) return release();
    if (capacity() > size()) move_to(size());
  }
  void clear() {
    std::destroy(begin(), end());
    if (block_ != nullptr) block_->size = 0;
  }
  // Lets go of the block without destroying the items: for a list whose
  // block and items' blocks all sit in an arena that is going.
  void abandon() { block_ = nullptr; }
  // Whether the list's block sits in an arena.
  bool in_arena() const { return block_ != nullptr && (block_->capacity & kInArena) != 0; }

  void push_back(const T& item) { emplace_back(item); }
  void push_back(T&& item) { emplace_back(std::move(item)); }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    const std::size_t size = this->size();
    if (size < capacity()) {
      T* at = std::construct_at(items() + size, std::forward<Args>(args)...);
      ++block_->size;
      return *at;
    }
    // The new item is made first: its arguments may refer to the old items.
    Block* fresh = allocate(grown(size + 1));
    std::construct_at(items_of(fresh) + size, std::forward<Args>(args)...);
    adopt(fresh);
    ++block_->size;
    return back();
  }
  void pop_back() {
    --block_->size;
    std::destroy_at(items() + block_->size);
  }
  void resize(std::size_t count) {
    if (count < size()) {
      std::destroy(begin() + count, end());
      block_->size = static_cast<std::uint32_t>(count);
      return;
    }
    reserve(count);
    while (size() < count) emplace_back();
  }

  // Inserts before `position`.
  T* insert(const T* position, T item) {
    const std::size_t at = position - items();
    emplace_back(std::move(item));
    std::rotate(begin() + at, end() - 1, end());
    return begin() + at;
  }
  template <std::input_iterator It>
  T* insert(const T* position, It first, It last) {
    const std::size_t at = position - items();
    const std::size_t before = size();
    for (; first != last; ++first) emplace_back(*first);
    std::rotate(begin() + at, begin() + before, end());
    return begin() + at;
  }
  T* erase(const T* first, const T* last) {
    T* from = begin() + (first - items());
    T* to = begin() + (last - items());
    if (from == to) return from;
    T* kept_end = std::move(to, end(), from);
    std::destroy(kept_end, end());
    block_->size = static_cast<std::uint32_t>(kept_end - items());
    return from;
  }
  T* erase(const T* position) { return erase(position, position + 1); }

  template <class Predicate>
  friend std::size_t erase_if(List& list, Predicate predicate) {
    T* kept_end = std::remove_if(list.begin(), list.end(), predicate);
    const std::size_t erased = list.end() - kept_end;
    list.erase(kept_end, list.end());
    return erased;
  }

  friend bool operator==(const List& a, const List& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  struct Block {
    std::uint32_t size;
    std::uint32_t capacity;  // With kInArena for a block of an arena.
  };
  static constexpr std::uint32_t kInArena = std::uint32_t{1} << 31;
  static constexpr std::uint32_t kCapacity = kInArena - 1;
  // Where the items start in a block.
  static constexpr std::size_t kItemsAt = (sizeof(Block) + alignof(T) - 1) / alignof(T) * alignof(T);

  static T* items_of(Block* block) {
    return std::launder(reinterpret_cast<T*>(reinterpret_cast<char*>(block) + kItemsAt));
  }
  T* items() const { return block_ == nullptr ? nullptr : items_of(block_); }

  static std::size_t bytes_for(std::size_t count) { return kItemsAt + count * sizeof(T); }
  static Block* allocate(std::size_t count) {
    static_assert(alignof(T) <= Arena::kAlignment);
    if (count > kCapacity) throw std::bad_alloc();
    bool in_arena = false;
    void* memory = allocate_tree_block(bytes_for(count), in_arena);
    return ::new (memory) Block{0, static_cast<std::uint32_t>(count) | (in_arena ? kInArena : 0)};
  }
  static void deallocate(Block* block) {
    if (block == nullptr) return;
    release_tree_block(block, bytes_for(block->capacity & kCapacity),
                       (block->capacity & kInArena) != 0);
  }
  std::size_t grown(std::size_t needed) const {
    return std::max<std::size_t>(needed, capacity() == 0 ? 1 : 2 * capacity());
  }
  // Moves the items into `fresh`, which has room for them, and keeps it.
  void adopt(Block* fresh) {
    std::uninitialized_move(begin(), end(), items_of(fresh));
    fresh->size = static_cast<std::uint32_t>(size());
    std::destroy(begin(), end());
    deallocate(block_);
    block_ = fresh;
  }
  void move_to(std::size_t count) { adopt(allocate(count)); }
  void release() {
    std::destroy(begin(), end());
    deallocate(block_);
    block_ = nullptr;
  }

  Block* block_ = nullptr;
};

}  // namespace dravo::syntax_tree

#endif  // DRAVO_SYNTAX_TREE_LIST_H_
