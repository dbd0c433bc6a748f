#ifndef DRAVO_SYNTAX_TREE_BOX_H_
#define DRAVO_SYNTAX_TREE_BOX_H_

// A value kept on the heap, for the large alternatives of a small variant:
// the variant pays one pointer for them, so a list of its values stays as
// small as its smallest members allow. It keeps value semantics: a copy
// copies the value, == compares values. Only a box that was moved from is
// empty, and it may only be destroyed or assigned to.

#include <memory>
#include <utility>

namespace dravo::syntax_tree {

template <class T>
class Box {
 public:
  Box() : value_(std::make_unique<T>()) {}
  Box(T value) : value_(std::make_unique<T>(std::move(value))) {}  // NOLINT: converts like T
  Box(const Box& other) : value_(std::make_unique<T>(*other.value_)) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& other) {
    if (this != &other) value_ = std::make_unique<T>(*other.value_);
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;
  ~Box() = default;

  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return value_.get(); }
  const T* operator->() const { return value_.get(); }
  T* get() { return value_.get(); }
  const T* get() const { return value_.get(); }

  friend bool operator==(const Box& a, const Box& b) { return *a.value_ == *b.value_; }

 private:
  std::unique_ptr<T> value_;
};

}  // namespace dravo::syntax_tree

#endif  // DRAVO_SYNTAX_TREE_BOX_H_
