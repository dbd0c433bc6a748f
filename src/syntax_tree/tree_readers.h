#ifndef DRAVO_SYNTAX_TREE_TREE_READERS_H_
#define DRAVO_SYNTAX_TREE_TREE_READERS_H_

// The objects that read parts of one tree, and when they stop sharing it.
//
// A tree is owned by one root (for the binding, the object that a
// constructor or the parser returned). Readers point into it without
// copying and are listed here. When the root goes, what the readers left
// hold is decided by the bytes they reach (TreeWeights):
//
//   - A part that several readers reach counts once, and so does a part
//     inside another reader's part: the readers are placed in a forest, each
//     below the nearest reader whose part holds its own, and only the tops
//     of the forest count.
//   - While the tops reach more than half of the tree, the readers keep
//     sharing it: it holds less than twice what they reach.
//   - Once they reach half of it or less, each top takes a copy of its part
//     into a tree of its own, whose root it becomes, and every reader below
//     it reads the same part of that copy. The copies hold about what the
//     readers reach, each part once, and never much more than the tree did.
//
// So a token kept from a large tree holds about a token, and four hundred
// readers of one element hold one copy of it.
//
// The tree is walked when its root goes (to place the readers, unless they
// all read one part, and to weigh its bodies) and when the tops take their
// copies (to place the readers again, unless they take them as the root goes,
// and to find their parts in the copies). Between the two, a reader costs a
// few steps when it comes and when it goes: one read from another reader goes
// below it (what it reads lies in that reader's part), a top that goes hands
// its place to the entries right below it, each once, and one that reads a
// top's part through another read joins that top. Entries of readers that
// went are let go once they are half of the forest. Dropping the root and
// then the readers, in any order, stays linear. (Readers that reach one
// stretch through reads of different parts are placed by where they were read
// from until the copies are taken: they may count more than once until then,
// which can only keep the tree shared longer; the copies count them once.)
//
//   TreeReaders readers;                   // beside the tree, with its root
//   readers.add(&reader, &read_from);      // a reader comes (read from another
//                                          // reader, or from the root: null)
//   readers.remove(&reader);               // a reader goes (if still listed)
//   readers.root_gone(part_of(root));      // the root goes
//
// A reader's go_alone and read_in run while something else still holds the
// tree (the root or the reader whose going called them): they must not let
// go of the TreeReaders they were listed with.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#include "syntax_tree/tree_parts.h"
#include "syntax_tree/tree_weights.h"

namespace dravo::syntax_tree {

class TreeReaders;

// One object reading a part of a tree, listed with the tree's readers.
class TreeReader {
 public:
  TreeReader() = default;
  TreeReader(const TreeReader&) = delete;
  TreeReader& operator=(const TreeReader&) = delete;
  virtual ~TreeReader() = default;

  // The part it reads.
  virtual Part part() const = 0;
  // Takes a copy of its part into a tree of its own, whose root it becomes.
  virtual void go_alone() = 0;
  // Reads `part` instead, the same part in the copy that `top` (which held
  // it) took by going alone; it becomes a reader of top's new tree.
  virtual void read_in(TreeReader& top, Part part) = 0;

  bool listed() const { return next_ != this; }

 private:
  friend class TreeReaders;
  void unlink() {
    previous_->next_ = next_;
    next_->previous_ = previous_;
    previous_ = next_ = this;
  }

  TreeReader* previous_ = this;
  TreeReader* next_ = this;
  mutable std::uint32_t entry_ = 0;  // Its part's entry in the forest, while shared.
};

class TreeReaders {
 public:
  TreeReaders();
  TreeReaders(const TreeReaders&) = delete;
  TreeReaders& operator=(const TreeReaders&) = delete;
  ~TreeReaders();

  bool root_alive() const { return root_alive_; }
  // The root went and the readers share the tree.
  bool shared() const { return shared_; }
  // While shared: what the tops of the readers reach, and the tree's weight.
  std::size_t reached() const { return forest_ ? forest_->reached : 0; }
  std::size_t total() const { return forest_ ? forest_->weights.total() : 0; }
  // The places the forest keeps, for readers here and readers gone.
  std::size_t forest_size() const { return forest_ ? forest_->entries.size() : 0; }

  // A new reader, read from `from` (a listed reader of this tree), or from
  // the root (null). Once the root went and the readers do not share the
  // tree, it goes alone at once.
  void add(TreeReader* reader, const TreeReader* from);

  // A listed reader goes; the others may then take their copies.
  void remove(TreeReader* reader);

  // The root went; `root` is its record, which stays until the readers go.
  void root_gone(Part root);

 private:
  using Index = std::uint32_t;
  static constexpr Index kNone = std::numeric_limits<Index>::max();
  static constexpr Index kTops = 0;  // The entry that holds the tops.

  // One part in the forest, read by `readers` readers. An entry whose
  // readers went keeps linking to the entry above it (`up`) until the
  // sharing ends or the forest is compacted.
  struct Entry {
    const void* record = nullptr;  // The part, with `kind`.
    Index readers = 0;
    Index up = kTops;      // The entry above, or a link towards it.
    Index first = kNone;   // The entries right below, linked by next/previous.
    Index last = kNone;
    Index next = kNone;
    Index previous = kNone;
    PartKind kind = PartKind::kToken;
    // Joined the top of the same part, whose entry `up` is.
    bool merged = false;

    Part part() const { return {record, kind}; }
  };

  // The entry that counts `reader`'s reading.
  Index entry_of(const TreeReader* reader);
  // The nearest entry above `e` that still has readers (or kTops).
  Index above(Index e);
  void attach(Index e, Index parent);
  void detach(Index e, Index parent);
  // Moves the entries right below `from` to below `to`.
  void splice(Index from, Index to);
  // Makes `e` a top, or, when a top reads the same part, joins it.
  void make_top(Index e);
  Index new_entry(Part part, Index readers);
  // Lets go of the entries that only link, keeping the placement.
  void compact();
  // Every top takes its copy; the readers below it read that copy. The tops
  // are found by a walk of the tree, unless `top_of` gives the top above
  // each entry (kNone for one that no top holds).
  void release(const std::vector<Index>& top_of = {});
  void link(TreeReader* reader);

  // The head of the list of readers, never a reader itself.
  struct Head final : TreeReader {
    Part part() const override { return {}; }
    void go_alone() override {}
    void read_in(TreeReader&, Part) override {}
  };

  Head head_;
  bool root_alive_ = true;
  bool shared_ = false;
  // What sharing needs, apart, so that a tree without readers (a token kept
  // alone, say) costs little.
  struct Forest {
    Part root;
    TreeWeights weights;
    std::size_t half = 0;     // Half the tree's weight.
    std::size_t reached = 0;  // The weights of the tops.
    std::vector<Entry> entries;
    std::size_t live = 0;     // Entries with readers.
    std::unordered_map<Part, Index, PartHash> tops;  // The tops, by part.
  };
  std::unique_ptr<Forest> forest_;  // While shared.
};

}  // namespace dravo::syntax_tree

#endif  // DRAVO_SYNTAX_TREE_TREE_READERS_H_
