#ifndef DRAVO_FLUENT_BOX_H_
#define DRAVO_FLUENT_BOX_H_

// An owning pointer with value semantics, for the recursive nodes of the
// syntax tree, and the blocks a parser makes such nodes in.
//
// A parse of tens of thousands of entries makes a boxed expression for
// every placeable. Taken from the heap one by one, they are as many blocks
// to find and, when the tree goes, to give back and merge one by one, at
// random places of a heap that grows with the catalog. A BoxMaker instead
// makes nodes side by side in blocks of many: a block is one allocation,
// returned once the last node made in it is gone.
//
//   BoxMaker<Expression> maker;
//   Box<Expression> boxed = maker.make(Expression{...});
//
// A box behaves the same wherever its node lies: copying it copies the node
// to the heap, moving it moves the pointer, and each node goes with its
// box. A node kept alone keeps its block alive, and nothing else.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <new>
#include <utility>

namespace dravo::fluent {

template <typename T>
class BoxMaker;

// Memory for some nodes, with the count of nodes that still need it (and
// one for its maker while the maker fills it). Freed when the count ends.
class NodeBlock {
 public:
  void drop(std::size_t count = 1) {
    if (live_.fetch_sub(count, std::memory_order_acq_rel) == count) ::operator delete(this);
  }

 private:
  template <typename T>
  friend class BoxMaker;
  explicit NodeBlock(std::size_t live) : live_(live) {}

  std::atomic<std::size_t> live_;
};

template <typename T>
class Box {
 public:
  Box(T value) : ptr_(new T(std::move(value))) {}
  Box(const Box& other) : ptr_(other.ptr_ ? new T(*other.ptr_) : nullptr) {}
  Box(Box&& other) noexcept
      : ptr_(std::exchange(other.ptr_, nullptr)), block_(std::exchange(other.block_, nullptr)) {}
  Box& operator=(const Box& other) {
    // The copy is made first: `other` may lie inside this box's node.
    Box copy(other);
    return *this = std::move(copy);
  }
  Box& operator=(Box&& other) noexcept {
    if (this != &other) {
      release();
      ptr_ = std::exchange(other.ptr_, nullptr);
      block_ = std::exchange(other.block_, nullptr);
    }
    return *this;
  }
  ~Box() { release(); }

  T& operator*() { return *ptr_; }
  const T& operator*() const { return *ptr_; }
  T* operator->() { return ptr_; }
  const T* operator->() const { return ptr_; }

 private:
  friend class BoxMaker<T>;
  Box(T* ptr, NodeBlock* block) : ptr_(ptr), block_(block) {}

  void release() {
    if (!ptr_) return;
    if (block_) {
      ptr_->~T();
      block_->drop();
    } else {
      delete ptr_;
    }
  }

  // A moved-from Box is empty and copies as empty.
  T* ptr_ = nullptr;
  NodeBlock* block_ = nullptr;  // null: a node of its own on the heap
};

// Makes boxes whose nodes lie side by side in blocks. The blocks grow from
// a few nodes, so that a small tree takes little, to kMaxNodes.
template <typename T>
class BoxMaker {
 public:
  static constexpr std::size_t kFirstNodes = 4;
  static constexpr std::size_t kMaxNodes = 64;

  BoxMaker() = default;
  BoxMaker(const BoxMaker&) = delete;
  BoxMaker& operator=(const BoxMaker&) = delete;
  ~BoxMaker() { close(); }

  Box<T> make(T value) {
    if (used_ == capacity_) open();
    T* node = ::new (slot(used_)) T(std::move(value));
    ++used_;
    return Box<T>(node, block_);
  }

 private:
  static constexpr std::size_t kHeader =
      (sizeof(NodeBlock) + alignof(T) - 1) / alignof(T) * alignof(T);
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

  void* slot(std::size_t index) {
    return reinterpret_cast<char*>(block_) + kHeader + index * sizeof(T);
  }

  // A block whose count holds every node it can take and the maker's own:
  // making a node counts nothing, and close() takes back what went unused.
  void open() {
    close();
    capacity_ = capacity_ == 0 ? kFirstNodes : std::min(capacity_ * 2, kMaxNodes);
    void* memory = ::operator new(kHeader + capacity_ * sizeof(T));
    block_ = ::new (memory) NodeBlock(capacity_ + 1);
    used_ = 0;
  }
  void close() {
    if (block_) block_->drop(capacity_ - used_ + 1);
    block_ = nullptr;
    used_ = capacity_;
  }

  NodeBlock* block_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;  // equal to capacity_ when no block is open
};

}  // namespace dravo::fluent

#endif  // DRAVO_FLUENT_BOX_H_
