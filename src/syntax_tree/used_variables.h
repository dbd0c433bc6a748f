#ifndef DRAVO_SYNTAX_TREE_USED_VARIABLES_H_
#define DRAVO_SYNTAX_TREE_USED_VARIABLES_H_

// The list of context variables that a template or a node reads.
//
// Every read is a token of an expression's or an attribute's own list (a
// leaf). The list of a node or a template repeats the reads below it, so in
// a parsed tree it refers to the leaves' tokens instead of copying them: each
// read is stored once, however deep it sits. The referring form is made only
// by append_leaf, whose caller guarantees that the leaves stay where they
// are while the list lives (they sit in the same tree, in storage that moving
// the tree does not move). A copy of the list copies the tokens, so a copied
// tree never points into the one it was copied from.
//
// It reads like a List<Token> that cannot be changed in place.

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "syntax_tree/list.h"
#include "syntax_tree/token.h"

namespace dravo::syntax_tree {

class UsedVariables {
 public:
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Token;
    using difference_type = std::ptrdiff_t;
    using pointer = const Token*;
    using reference = const Token&;

    Iterator() = default;
    Iterator(const UsedVariables* list, std::size_t index) : list_(list), index_(index) {}
    const Token& operator*() const { return (*list_)[index_]; }
    const Token* operator->() const { return &(*list_)[index_]; }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++index_;
      return before;
    }
    bool operator==(const Iterator& other) const { return index_ == other.index_; }

   private:
    const UsedVariables* list_ = nullptr;
    std::size_t index_ = 0;
  };

  UsedVariables() = default;
  UsedVariables(List<Token> tokens) : owned_(std::move(tokens)) {}  // NOLINT: converts
  UsedVariables(std::vector<Token> tokens) : owned_(std::move(tokens)) {}  // NOLINT: converts
  UsedVariables(std::initializer_list<Token> tokens) : owned_(tokens) {}
  UsedVariables(const UsedVariables& other) : owned_(other.begin(), other.end()) {}
  UsedVariables(UsedVariables&&) noexcept = default;
  UsedVariables& operator=(const UsedVariables& other) {
    if (this != &other) *this = UsedVariables(other);
    return *this;
  }
  UsedVariables& operator=(UsedVariables&&) noexcept = default;

  std::size_t size() const { return leaves_.empty() ? owned_.size() : leaves_.size(); }
  bool empty() const { return size() == 0; }
  const Token& operator[](std::size_t i) const { return leaves_.empty() ? owned_[i] : *leaves_[i]; }
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, size()}; }

  void reserve(std::size_t size) {
    if (owned_.empty()) leaves_.reserve(size);
  }
  void clear() {
    owned_.clear();
    leaves_.clear();
  }
  // Lets go of the lists' blocks, as List::abandon.
  void abandon() {
    owned_.abandon();
    leaves_.abandon();
  }
  // Appends a copy of `token`.
  void push_back(const Token& token) {
    own_all();
    owned_.push_back(token);
  }
  // Appends the reads of `other`: as references where `other` refers to
  // leaves, as copies where it holds its own tokens.
  void append(const UsedVariables& other) {
    if (other.empty()) return;
    if (!other.leaves_.empty() && owned_.empty()) {
      leaves_.insert(leaves_.end(), other.leaves_.begin(), other.leaves_.end());
      return;
    }
    own_all();
    owned_.insert(owned_.end(), other.begin(), other.end());
  }
  // As append, only the reads that `keep` accepts.
  template <class Keep>
  void append_if(const UsedVariables& other, Keep keep) {
    if (!other.leaves_.empty() && owned_.empty()) {
      for (const Token* leaf : other.leaves_) {
        if (keep(*leaf)) leaves_.push_back(leaf);
      }
      return;
    }
    own_all();
    for (const Token& token : other) {
      if (keep(token)) owned_.push_back(token);
    }
  }
  // Appends a reference to `leaf`, a token of an expression's or an
  // attribute's list that outlives this list in place (see above).
  void append_leaf(const Token& leaf) {
    if (!owned_.empty()) return owned_.push_back(leaf);
    leaves_.push_back(&leaf);
  }

  // Whether the list refers to leaves instead of holding its tokens.
  bool refers_to_leaves() const { return !leaves_.empty(); }
  // The bytes of the list's own block.
  std::size_t block_bytes() const { return owned_.block_bytes() + leaves_.block_bytes(); }

  // Calls `f` on each token the list holds itself (none while it refers to
  // leaves), which it may change in place.
  template <class F>
  void for_each_owned(F f) {
    for (Token& token : owned_) f(token);
  }

  friend bool operator==(const UsedVariables& a, const UsedVariables& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!(a[i] == b[i])) return false;
    }
    return true;
  }
  friend bool operator==(const UsedVariables& a, const List<Token>& b) {
    return a == UsedVariables(b);
  }

 private:
  // Turns references into copies, before a token of its own is added.
  void own_all() {
    if (leaves_.empty()) return;
    owned_.reserve(leaves_.size());
    for (const Token* leaf : leaves_) owned_.push_back(*leaf);
    leaves_.clear();
    leaves_.shrink_to_fit();
  }

  // Either the tokens themselves or references to leaves; never both.
  List<Token> owned_;
  List<const Token*> leaves_;
};

}  // namespace dravo::syntax_tree

#endif  // DRAVO_SYNTAX_TREE_USED_VARIABLES_H_
