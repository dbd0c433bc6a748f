#ifndef DRAVO_SYNTAX_TREE_TREE_READERS_H_
#define DRAVO_SYNTAX_TREE_TREE_READERS_H_

// The objects that read parts of one tree, and when they stop sharing it.
//
// A tree is owned by one root (for the binding, the object that a
// constructor or the parser returned). Readers point into it without
// copying and are listed here. When the root goes, each reader takes a copy
// of its own part into a tree of its own (its `go_alone`), so that a small
// part kept from a large tree holds no more than that part, unless the
// readers left reach more than half of the tree (all the elements of a
// template, or every node along a deep path, whose copies would add up to
// many times the tree): then they share the tree. From then on the tree is
// weighed again whenever its readers change: each reader counts with the
// weight of its part (TreeWeights), and once the readers left reach half of
// the tree or less, they all take their copies. So a tree is never held by
// readers that together reach half of it or less, and the copies cost no
// more than twice what sharing held.
//
// The tree is weighed once, when its root goes; after that, a reader costs
// a look-up when it comes and a subtraction when it goes. Weights of
// readers that reach the same part count once per reader: the measure is
// what their copies would cost.
//
//   TreeReaders readers;              // beside the tree, with its root
//   readers.add(&reader);             // a reader comes; it may go alone
//   readers.remove(&reader);          // a reader goes (if still listed)
//   readers.root_gone(root_record);   // the root goes
//
// A reader's go_alone runs while something else still holds the tree (the
// root or the reader whose going called it): it must not let go of the
// TreeReaders it is listed with.

#include <cstddef>

#include "syntax_tree/tree_weights.h"

namespace dravo::syntax_tree {

// One object reading a part of a tree, listed with the tree's readers.
struct TreeReader {
  TreeReader() = default;
  TreeReader(const TreeReader&) = delete;
  TreeReader& operator=(const TreeReader&) = delete;

  // Takes a copy of the part into a tree of its own.
  void (*go_alone)(TreeReader*) = nullptr;
  // The weight of the part, with the weights of its tree.
  std::size_t (*weigh)(const TreeReader*, const TreeWeights&) = nullptr;

  bool listed() const { return next != this; }

 private:
  friend class TreeReaders;
  void unlink() {
    previous->next = next;
    next->previous = previous;
    previous = next = this;
  }

  TreeReader* previous = this;
  TreeReader* next = this;
  std::size_t weight = 0;  // As counted in `reached`, while shared.
};

class TreeReaders {
 public:
  TreeReaders() = default;
  TreeReaders(const TreeReaders&) = delete;
  TreeReaders& operator=(const TreeReaders&) = delete;

  bool root_alive() const { return root_alive_; }
  // The root went and the readers share the tree.
  bool shared() const { return shared_; }

  // A new reader, whose go_alone and weigh are set. Once the root went and
  // the readers do not share the tree, it goes alone at once.
  void add(TreeReader* reader) {
    if (!root_alive_ && !shared_) return reader->go_alone(reader);
    reader->previous = head_.previous;
    reader->next = &head_;
    reader->previous->next = reader;
    head_.previous = reader;
    if (shared_) {
      reader->weight = reader->weigh(reader, weights_);
      reached_ += reader->weight;
    }
  }

  // A listed reader goes; the others may then take their copies.
  void remove(TreeReader* reader) {
    reader->unlink();
    if (!shared_) return;
    reached_ -= reader->weight;
    if (reached_ <= half_) release();
  }

  // The root went; `root` is its record.
  template <class Root>
  void root_gone(const Root& root) {
    root_alive_ = false;
    if (!head_.listed()) return;
    weights_ = TreeWeights(root);
    half_ = weights_.total() / 2;
    reached_ = 0;
    for (TreeReader* reader = head_.next; reader != &head_; reader = reader->next) {
      reader->weight = reader->weigh(reader, weights_);
      reached_ += reader->weight;
    }
    shared_ = true;
    if (reached_ <= half_) release();
  }

 private:
  // Every reader takes its copy.
  void release() {
    shared_ = false;
    weights_ = TreeWeights();
    while (head_.listed()) {
      TreeReader* reader = head_.next;
      reader->unlink();
      reader->go_alone(reader);
    }
  }

  TreeReader head_;
  bool root_alive_ = true;
  bool shared_ = false;
  TreeWeights weights_;     // While shared.
  std::size_t half_ = 0;    // Half the tree's weight, while shared.
  std::size_t reached_ = 0; // The weights of the listed readers, while shared.
};

}  // namespace dravo::syntax_tree

#endif  // DRAVO_SYNTAX_TREE_TREE_READERS_H_
