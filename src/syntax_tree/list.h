#ifndef DRAVO_SYNTAX_TREE_LIST_H_
#define DRAVO_SYNTAX_TREE_LIST_H_

// The lists of the syntax tree records: a std::vector in 16 bytes instead of
// 24. A tag node holds a dozen lists, nearly all of them empty, so their
// headers are a large part of a tree. A list holds fewer than 2^32 items.
//
// It offers the part of std::vector that the tree's users need, with the
// same meaning; items must be movable without throwing. It converts from
// a std::vector and to a std::span.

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
  List(List&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  List& operator=(const List& other) {
    if (this != &other) *this = List(other);
    return *this;
  }
  List& operator=(List&& other) noexcept {
    if (this != &other) {
      release();
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
  }
  ~List() { release(); }

  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  const T* cbegin() const { return data_; }
  const T* cend() const { return data_ + size_; }
  reverse_iterator rbegin() { return reverse_iterator(end()); }
  reverse_iterator rend() { return reverse_iterator(begin()); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::size_t capacity() const { return capacity_; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T& front() { return data_[0]; }
  const T& front() const { return data_[0]; }
  T& back() { return data_[size_ - 1]; }
  const T& back() const { return data_[size_ - 1]; }

  operator std::span<const T>() const { return {data_, size_}; }  // NOLINT: views like a vector

  void reserve(std::size_t count) {
    if (count > capacity_) move_to(count);
  }
  void shrink_to_fit() {
    if (size_ == 0) return release();
    if (capacity_ > size_) move_to(size_);
  }
  void clear() {
    std::destroy(begin(), end());
    size_ = 0;
  }

  void push_back(const T& item) { emplace_back(item); }
  void push_back(T&& item) { emplace_back(std::move(item)); }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (size_ < capacity_) {
      T* at = std::construct_at(data_ + size_, std::forward<Args>(args)...);
      ++size_;
      return *at;
    }
    // The new item is made first: its arguments may refer to the old items.
    const std::size_t count = grown(size_ + 1);
    T* fresh = allocate(count);
    std::construct_at(fresh + size_, std::forward<Args>(args)...);
    adopt(fresh, count);
    ++size_;
    return back();
  }
  void pop_back() {
    --size_;
    std::destroy_at(data_ + size_);
  }
  void resize(std::size_t count) {
    if (count < size_) {
      std::destroy(begin() + count, end());
      size_ = static_cast<std::uint32_t>(count);
      return;
    }
    reserve(count);
    while (size_ < count) emplace_back();
  }

  // Inserts before `position`.
  T* insert(const T* position, T item) {
    const std::size_t at = position - data_;
    emplace_back(std::move(item));
    std::rotate(begin() + at, end() - 1, end());
    return begin() + at;
  }
  template <std::input_iterator It>
  T* insert(const T* position, It first, It last) {
    const std::size_t at = position - data_;
    const std::size_t before = size_;
    for (; first != last; ++first) emplace_back(*first);
    std::rotate(begin() + at, begin() + before, end());
    return begin() + at;
  }
  T* erase(const T* first, const T* last) {
    T* from = begin() + (first - data_);
    T* to = begin() + (last - data_);
    T* kept_end = std::move(to, end(), from);
    std::destroy(kept_end, end());
    size_ = static_cast<std::uint32_t>(kept_end - data_);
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
  static T* allocate(std::size_t count) {
    if (count > UINT32_MAX) throw std::bad_alloc();
    return static_cast<T*>(::operator new(count * sizeof(T), std::align_val_t(alignof(T))));
  }
  static void deallocate(T* items) {
    if (items != nullptr) ::operator delete(items, std::align_val_t(alignof(T)));
  }
  std::size_t grown(std::size_t needed) const {
    return std::max<std::size_t>(needed, capacity_ == 0 ? 1 : 2 * std::size_t{capacity_});
  }
  // Moves the items into `fresh`, which has room for `count`, and keeps it.
  void adopt(T* fresh, std::size_t count) {
    std::uninitialized_move(begin(), end(), fresh);
    std::destroy(begin(), end());
    deallocate(data_);
    data_ = fresh;
    capacity_ = static_cast<std::uint32_t>(count);
  }
  void move_to(std::size_t count) { adopt(allocate(count), count); }
  void release() {
    std::destroy(begin(), end());
    deallocate(data_);
    data_ = nullptr;
    size_ = capacity_ = 0;
  }

  T* data_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = 0;
};

}  // namespace dravo::syntax_tree

#endif  // DRAVO_SYNTAX_TREE_LIST_H_
