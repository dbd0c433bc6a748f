#ifndef DRAVO_SYNTAX_TREE_OPTIONAL_BOX_H_
#define DRAVO_SYNTAX_TREE_OPTIONAL_BOX_H_

// An optional value kept on the heap, for a large member that few records
// carry: the record pays one pointer instead of the value's full size, which
// keeps arrays of records small. It reads like std::optional and keeps its
// value semantics: a copy copies the value, == compares values.

#include <optional>
#include <utility>

#include "syntax_tree/tree_ptr.h"

namespace dravo::syntax_tree {

template <class T>
class OptionalBox {
 public:
  OptionalBox() = default;
  OptionalBox(std::nullopt_t) {}
  OptionalBox(T value) : value_(TreePtr<T>::make(std::move(value))) {}
  OptionalBox(std::optional<T> value) {
    if (value) value_ = TreePtr<T>::make(std::move(*value));
  }
  OptionalBox(const OptionalBox& other)
      : value_(other.value_ ? TreePtr<T>::make(*other) : TreePtr<T>()) {}
  OptionalBox(OptionalBox&&) noexcept = default;
  OptionalBox& operator=(const OptionalBox& other) {
    if (this != &other) value_ = other.value_ ? TreePtr<T>::make(*other) : TreePtr<T>();
    return *this;
  }
  OptionalBox& operator=(OptionalBox&&) noexcept = default;
  ~OptionalBox() = default;

  bool has_value() const { return static_cast<bool>(value_); }
  explicit operator bool() const { return has_value(); }
  T& operator*() { return *value_.get(); }
  const T& operator*() const { return *value_.get(); }
  T* operator->() { return value_.get(); }
  const T* operator->() const { return value_.get(); }
  void reset() { value_.reset(); }
  // Whether the value sits in an arena (see arena.h).
  bool in_arena() const { return value_.in_arena(); }

  friend bool operator==(const OptionalBox& a, const OptionalBox& b) {
    if (!a.value_ || !b.value_) return !a.value_ && !b.value_;
    return *a == *b;
  }

 private:
  TreePtr<T> value_;
};

}  // namespace dravo::syntax_tree

#endif  // DRAVO_SYNTAX_TREE_OPTIONAL_BOX_H_
