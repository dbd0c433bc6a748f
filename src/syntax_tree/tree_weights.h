#ifndef DRAVO_SYNTAX_TREE_TREE_WEIGHTS_H_
#define DRAVO_SYNTAX_TREE_TREE_WEIGHTS_H_

// What a tree and each of its parts hold, in bytes, for deciding whether
// the parts that Python still holds may keep sharing the whole tree or
// should take copies of their own (see tree_readers.h).
//
// The weight of a part is what a copy of it alone would hold: its record,
// the blocks of its lists, boxes and wide tokens at any depth, and the
// template text its tokens view. Text is counted once per stretch, through
// the token that spans the record (an expression's `token` holds its value,
// its variables and its comments; a start tag's holds its attributes; a
// node's text is its tags' and its body's). The lists of comments, slots
// and variables that a template or a node repeats from below add their
// blocks, not their text. For a parsed tree the root's weight is about its
// records plus its source; for a constructed one, about what its
// constructor copied.
//
//   Template t = ...;
//   TreeWeights weights(t);              // visits the tree once
//   weights.total();                     // t's weight
//   weights.of(part_of(node));           // any part of the same tree
//
// Weighing the tree once, bottom up, keeps the weight of every body it
// nests at hand, so that a part costs no more than its own records to weigh,
// however deep it sits and however much it nests. Every part weighed must
// belong to the tree the weights were made from, which must not change
// while they are used.

#include <cstddef>
#include <utility>
#include <vector>

#include "syntax_tree/template.h"
#include "syntax_tree/tree_parts.h"

namespace dravo::syntax_tree {

class TreeWeights {
 public:
  TreeWeights() = default;
  // Weighs `root` and every template nested in it, level by level (a tree
  // may nest as deep as its input). The root may be any record.
  explicit TreeWeights(Part root);
  template <class Record>
  explicit TreeWeights(const Record& root) : TreeWeights(part_of(root)) {}

  std::size_t total() const { return total_; }

  std::size_t of(Part part) const;
  template <class Record>
  std::size_t of(const Record& record) const {
    return of(part_of(record));
  }

  // What `body` holds apart from its own record, nested bodies included.
  std::size_t below(const Template& body) const;

 private:
  // Weighs the templates of `root`'s tree from `root` down.
  void weigh_templates(const Template& root);

  // The weight below each template of the tree, sorted by address.
  std::vector<std::pair<const Template*, std::size_t>> templates_;
  std::size_t total_ = 0;
};

}  // namespace dravo::syntax_tree

#endif  // DRAVO_SYNTAX_TREE_TREE_WEIGHTS_H_
