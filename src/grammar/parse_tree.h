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
#include <iterator>
#include <string_view>
#include <vector>

#include "grammar/rule.h"
#include "grammar/text_position.h"

namespace dravo::grammar {

// One stored node: `after` is the index just past its last descendant.
struct SpanNode {
  Rule rule;
  std::size_t start;
  std::size_t end;
  std::size_t after;
  friend bool operator==(const SpanNode&, const SpanNode&) = default;
};

class RuleSpanList;

class RuleSpan {
 public:
  RuleSpan(std::string_view text, const SpanNode* nodes, std::size_t index)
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
  const SpanNode& node() const { return nodes_[index_]; }

  std::string_view text_;
  const SpanNode* nodes_;
  std::size_t index_;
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
    iterator(std::string_view text, const SpanNode* nodes, std::size_t index)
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
    const SpanNode* nodes_ = nullptr;
    std::size_t index_ = 0;
  };

  RuleSpanList(std::string_view text, const SpanNode* nodes, std::size_t first, std::size_t last)
      : text_(text), nodes_(nodes), first_(first), last_(last) {}
  iterator begin() const { return iterator(text_, nodes_, first_); }
  iterator end() const { return iterator(text_, nodes_, last_); }
  bool empty() const { return first_ == last_; }
  std::size_t size() const;
  // The i-th span (i < size()); walks the siblings, so prefer iteration.
  RuleSpan operator[](std::size_t i) const;

 private:
  std::string_view text_;
  const SpanNode* nodes_;
  std::size_t first_;
  std::size_t last_;
};

class ParseTree {
 public:
  ParseTree(std::string_view text, std::vector<SpanNode> nodes)
      : text_(text), nodes_(std::move(nodes)) {}

  std::string_view text() const { return text_; }
  // The top-level spans: exactly one, of the start rule, unless that rule is
  // silent.
  RuleSpanList spans() const { return RuleSpanList(text_, nodes_.data(), 0, nodes_.size()); }
  // The first top-level span; the tree must not be empty.
  RuleSpan root() const { return RuleSpan(text_, nodes_.data(), 0); }
  bool empty() const { return nodes_.empty(); }
  // All nodes in text order, each before its descendants.
  const std::vector<SpanNode>& nodes() const { return nodes_; }

 private:
  std::string_view text_;
  std::vector<SpanNode> nodes_;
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
