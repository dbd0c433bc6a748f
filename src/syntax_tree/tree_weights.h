#ifndef DRAVO_SYNTAX_TREE_TREE_WEIGHTS_H_
#define DRAVO_SYNTAX_TREE_TREE_WEIGHTS_H_

// How much of a tree each of its parts reaches, for deciding whether the
// parts that Python still holds may keep sharing the whole tree or should
// each take a copy of their own (see the syntax tree classes of the
// binding).
//
// The weight of a part counts its elements and attributes, at any depth:
// a template weighs 1 plus its elements, an element 1, a node's element
// also its start tag's attributes and its body, a start tag 1 plus its
// attributes, any other record 1. Weights are a measure, not a size in
// bytes: what matters is how a part compares with its whole tree.
//
// Weighing the tree once, bottom up, makes every later weighing of a part
// cost no more than a look-up, however deep the part:
//
//   TreeWeights weights(root);           // visits the tree once
//   weights.total();                     // the root's weight
//   weights.of(node);                    // any part of the same tree
//
// Every part weighed must belong to the tree the weights were made from,
// which must not change while they are used.

#include <cstddef>
#include <utility>
#include <vector>

#include "syntax_tree/template.h"

namespace dravo::syntax_tree {

class TreeWeights {
 public:
  TreeWeights() = default;
  // Weighs `root` and every template nested in it, level by level (a tree
  // may nest as deep as its input). The root may be any record.
  explicit TreeWeights(const Template& root) { total_ = weigh_templates(root); }
  explicit TreeWeights(const Node& root);
  explicit TreeWeights(const TemplateElement& root);
  template <class Record>
  explicit TreeWeights(const Record& root) : total_(of(root)) {}

  std::size_t total() const { return total_; }

  std::size_t of(const Template& body) const;
  std::size_t of(const Node& node) const;
  std::size_t of(const TemplateElement& element) const;
  std::size_t of(const HtmlStartTag& tag) const { return 1 + tag.attrs.size(); }
  template <class Record>
  std::size_t of(const Record&) const {
    return 1;
  }

 private:
  // Weighs `root` and the templates nested in it; returns the root's weight.
  std::size_t weigh_templates(const Template& root);

  // The weight of each template of the tree, sorted by address.
  std::vector<std::pair<const Template*, std::size_t>> templates_;
  std::size_t total_ = 0;
};

}  // namespace dravo::syntax_tree

#endif  // DRAVO_SYNTAX_TREE_TREE_WEIGHTS_H_
