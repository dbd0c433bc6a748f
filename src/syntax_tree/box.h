#ifndef DRAVO_SYNTAX_TREE_BOX_H_
#define DRAVO_SYNTAX_TREE_BOX_H_

// A value kept on the heap, for the large alternatives of a small variant:
// the variant pays one pointer for them, so a list of its values stays as
// small as its smallest members allow. It keeps value semantics: a copy
// copies the value, == compares values. Only a box that was moved from is
// empty, and it may only be destroyed or assigned to.

#include <utility>

#include "syntax_tree/tree_ptr.h"

namespace dravo::syntax_tree {

template <class T>
class Box {
 public:
  Box() : value_(TreePtr<T>::make()) {}
  Box(T value) : value_(TreePtr<T>::make(std::move(value))) {}  // NOLINT: converts like T
  Box(const Box& other) : value_(TreePtr<T>::make(*other.value_.get())) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& other) {
    if (this != &other) value_ = TreePtr<T>::make(*other.value_.get());
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;
  ~Box() = default;

  T& operator*() { return *value_.get(); }
  const T& operator*() const { return *value_.get(); }
  T* operator->() { return value_.get(); }
  const T* operator->() const { return value_.get(); }
  T* get() { return value_.get(); }
  const T* get() const { return value_.get(); }
  // Whether the value sits in an arena (see arena.h).
  bool in_arena() const { return value_.in_arena(); }

  friend bool operator==(const Box& a, const Box& b) { return *a == *b; }

 private:
  TreePtr<T> value_;
};

}  // namespace dravo::syntax_tree

#endif  // DRAVO_SYNTAX_TREE_BOX_H_
