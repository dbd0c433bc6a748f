// The tree of rule spans that a successful grammar parse returns.
//
// A ParseTree owns the spans of one parse, stored flat in text order (each
// node followed by its descendants); RuleSpan is a light view of one node.
// Both refer to the parsed text, which must outlive them. Views stay valid
// when the tree is moved, not when it is destroyed.
//
//   for (RuleSpan element : tree.root().children()) {
//     if (element.rule() == Rule::template_element) use(element.text());
//   }

#ifndef DRAVO_GRAMMAR_PARSE_TREE_H_
#define DRAVO_GRAMMAR_PARSE_TREE_H_

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

#include "grammar/rule.h"
#include "grammar/text_position.h"

namespace dravo::grammar {

// One node: `after` is the index just past its last descendant.
struct SpanNode {
  Rule rule;
  std::size_t start;
  std::size_t end;
  std::size_t after;
  friend bool operator==(const SpanNode&, const SpanNode&) = default;
};

namespace internal {

// A node as a parse stores it: a quarter smaller than SpanNode, since a parse
// holds fewer than 2^32 nodes (TemplateGrammar's span limit).
struct StoredSpan {
  std::size_t start;
  std::size_t end;
  std::uint32_t after;
  Rule rule;
};

// The flat list of nodes a parse appends to and cuts back on failure. Not
// zero-filled; capacity doubles when full.
class SpanBuffer {
 public:
  SpanBuffer() = default;
  explicit SpanBuffer(std::size_t capacity)
      : data_(std::make_unique_for_overwrite<StoredSpan[]>(capacity)), capacity_(capacity) {}

  std::size_t size() const { return size_; }
  StoredSpan& operator[](std::size_t i) { return data_[i]; }
  const StoredSpan* data() const { return data_.get(); }

  // Appends a node and returns its index.
  std::size_t push(Rule rule, std::size_t start, std::size_t end, std::size_t after) {
    if (size_ == capacity_) [[unlikely]] grow();
    StoredSpan& node = data_[size_];
    node.start = start;
    node.end = end;
    node.after = static_cast<std::uint32_t>(after);
    node.rule = rule;
    return size_++;
  }
  // Appends a childless node of `rule` over each byte of [from, to).
  void push_byte_spans(Rule rule, std::size_t from, std::size_t to) {
    while (capacity_ - size_ < to - from) grow();
    StoredSpan* node = data_.get() + size_;
    std::size_t after = size_;
    for (std::size_t i = from; i < to; ++i, ++node) {
      node->start = i;
      node->end = i + 1;
      node->after = static_cast<std::uint32_t>(++after);
      node->rule = rule;
    }
    size_ = after;
  }
  // Drops every node from index `size` on.
  void truncate(std::size_t size) { size_ = size; }

 private:
  void grow();

  std::unique_ptr<StoredSpan[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace internal

class RuleSpanList;

class RuleSpan {
 public:
  // An empty place for a span (fixed-size lists of spans); it refers to no
  // node and must be assigned before use.
  RuleSpan() = default;
  RuleSpan(std::string_view text, const internal::StoredSpan* nodes, std::size_t index)
      : text_(text), nodes_(nodes), index_(index) {}

  Rule rule() const { return node().rule; }
  std::size_t start() const { return node().start; }
  std::size_t end() const { return node().end; }  // exclusive
  std::string_view text() const { return text_.substr(start(), end() - start()); }

  // These scan the text up to the offset; a caller that asks for many spans
  // should build one LineIndex over the text and ask it instead.
  LineColumn start_position() const { return line_column(text_, start()); }
  LineColumn end_position() const { return line_column(text_, end()); }

  // The spans recorded while this rule ran, in text order.
  RuleSpanList children() const;
  std::size_t child_count() const;

 private:
  const internal::StoredSpan& node() const { return nodes_[index_]; }

  std::string_view text_;
  const internal::StoredSpan* nodes_ = nullptr;
  std::size_t index_ = 0;
};

// A run of sibling spans [first, last) of the flat node list.
class RuleSpanList {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = RuleSpan;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = RuleSpan;

    iterator() = default;
    iterator(std::string_view text, const internal::StoredSpan* nodes, std::size_t index)
        : text_(text), nodes_(nodes), index_(index) {}
    RuleSpan operator*() const { return RuleSpan(text_, nodes_, index_); }
    iterator& operator++() {
      index_ = nodes_[index_].after;
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++*this;
      return old;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.index_ == b.index_; }

   private:
    std::string_view text_;
    const internal::StoredSpan* nodes_ = nullptr;
    std::size_t index_ = 0;
  };

  RuleSpanList(std::string_view text, const internal::StoredSpan* nodes, std::size_t first,
               std::size_t last)
      : text_(text), nodes_(nodes), first_(first), last_(last) {}
  iterator begin() const { return iterator(text_, nodes_, first_); }
  iterator end() const { return iterator(text_, nodes_, last_); }
  bool empty() const { return first_ == last_; }
  std::size_t size() const;
  // The i-th span (i < size()); walks the siblings, so prefer iteration.
  RuleSpan operator[](std::size_t i) const;

 private:
  std::string_view text_;
  const internal::StoredSpan* nodes_;
  std::size_t first_;
  std::size_t last_;
};

class ParseTree {
 public:
  // A tree of the given nodes (indices and offsets must fit the parse).
  ParseTree(std::string_view text, const std::vector<SpanNode>& nodes);
  // The nodes a parse recorded, taken over as they are.
  ParseTree(std::string_view text, internal::SpanBuffer nodes)
      : text_(text), nodes_(std::move(nodes)) {}

  std::string_view text() const { return text_; }
  // The top-level spans: exactly one, of the start rule, unless that rule is
  // silent.
  RuleSpanList spans() const { return RuleSpanList(text_, nodes_.data(), 0, nodes_.size()); }
  // The first top-level span; the tree must not be empty.
  RuleSpan root() const { return RuleSpan(text_, nodes_.data(), 0); }
  bool empty() const { return nodes_.size() == 0; }
  std::size_t node_count() const { return nodes_.size(); }
  // All nodes in text order, each before its descendants (a copy).
  std::vector<SpanNode> nodes() const;

 private:
  std::string_view text_;
  internal::SpanBuffer nodes_;
};

inline RuleSpanList RuleSpan::children() const {
  return RuleSpanList(text_, nodes_, index_ + 1, node().after);
}

inline std::size_t RuleSpan::child_count() const { return children().size(); }

inline std::size_t RuleSpanList::size() const {
  std::size_t count = 0;
  for (std::size_t i = first_; i < last_; i = nodes_[i].after) ++count;
  return count;
}

inline RuleSpan RuleSpanList::operator[](std::size_t i) const {
  iterator it = begin();
  while (i-- > 0) ++it;
  return *it;
}

}  // namespace dravo::grammar

#endif  // DRAVO_GRAMMAR_PARSE_TREE_H_
