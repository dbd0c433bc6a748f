#include "syntax_tree/tree_readers.h"

#include <unordered_map>
#include <utility>

namespace dravo::syntax_tree {
namespace {

// The listed readers by the part they read.
using ReadersByPart = std::unordered_map<Part, std::vector<TreeReader*>, PartHash>;

}  // namespace

TreeReaders::TreeReaders() = default;
TreeReaders::~TreeReaders() = default;

void TreeReaders::link(TreeReader* reader) {
  reader->previous_ = head_.previous_;
  reader->next_ = &head_;
  reader->previous_->next_ = reader;
  head_.previous_ = reader;
}

void TreeReaders::add(TreeReader* reader, const TreeReader* from) {
  if (!root_alive_ && !shared_) return reader->go_alone();
  link(reader);
  if (!shared_) return;
  const auto e = static_cast<Index>(entries_.size());
  entries_.push_back({.weight = weights_.of(reader->part()), .readers = 1});
  reader->entry_ = e;
  // What a reader reads lies inside the part it reads: it counts only once
  // that reader went.
  if (from != nullptr && from->listed() && from->entry_ < e && entries_[from->entry_].readers > 0) {
    entries_[e].up = from->entry_;
    return attach(e, from->entry_);
  }
  make_top(e);
  if (reached_ <= half_) release();
}

void TreeReaders::remove(TreeReader* reader) {
  reader->unlink();
  if (!shared_) return;
  const Index e = reader->entry_;
  if (--entries_[e].readers > 0) return;  // Others read the same part.
  const Index parent = above(e);
  detach(e, parent);
  entries_[e].up = parent;
  if (parent != kTops) return splice(e, parent);
  // A top went: the entries right below it take its place.
  reached_ -= entries_[e].weight;
  while (entries_[e].first != kNone) {
    const Index below = entries_[e].first;
    detach(below, e);
    make_top(below);
  }
  if (reached_ <= half_) release();
}

void TreeReaders::root_gone(Part root) {
  root_alive_ = false;
  if (!head_.listed()) return;
  root_ = root;
  weights_ = TreeWeights(root);
  half_ = weights_.total() / 2;
  reached_ = 0;
  entries_.assign(1, Entry{});
  // One entry per part read.
  std::unordered_map<Part, Index, PartHash> entry_of;
  for (TreeReader* reader = head_.next_; reader != &head_; reader = reader->next_) {
    auto [found, fresh] = entry_of.emplace(reader->part(), static_cast<Index>(entries_.size()));
    if (fresh) entries_.push_back({.weight = weights_.of(reader->part())});
    reader->entry_ = found->second;
    ++entries_[found->second].readers;
  }
  // Each goes below the nearest one whose part holds its own.
  walk_parts(root, root, kTops, [&](Part part, Part, Index holder) {
    auto found = entry_of.find(part);
    if (found == entry_of.end()) return holder;
    entries_[found->second].up = holder;
    return found->second;
  });
  for (Index e = 1; e < entries_.size(); ++e) {
    if (entries_[e].up == kTops) {
      make_top(e);
    } else {
      attach(e, entries_[e].up);
    }
  }
  shared_ = true;
  if (reached_ <= half_) release();
}

TreeReaders::Index TreeReaders::above(Index e) {
  Index top = entries_[e].up;
  while (top != kTops && entries_[top].readers == 0) top = entries_[top].up;
  // Shorten the links walked, so that each is walked about once.
  for (Index at = entries_[e].up; at != top;) at = std::exchange(entries_[at].up, top);
  entries_[e].up = top;
  return top;
}

void TreeReaders::attach(Index e, Index parent) {
  Entry& entry = entries_[e];
  Entry& holder = entries_[parent];
  entry.previous = holder.last;
  entry.next = kNone;
  (holder.last == kNone ? holder.first : entries_[holder.last].next) = e;
  holder.last = e;
}

void TreeReaders::detach(Index e, Index parent) {
  Entry& entry = entries_[e];
  Entry& holder = entries_[parent];
  (entry.previous == kNone ? holder.first : entries_[entry.previous].next) = entry.next;
  (entry.next == kNone ? holder.last : entries_[entry.next].previous) = entry.previous;
  entry.next = entry.previous = kNone;
}

void TreeReaders::splice(Index from, Index to) {
  Entry& source = entries_[from];
  if (source.first == kNone) return;
  Entry& target = entries_[to];
  if (target.last == kNone) {
    target.first = source.first;
  } else {
    entries_[target.last].next = source.first;
    entries_[source.first].previous = target.last;
  }
  target.last = source.last;
  source.first = source.last = kNone;
  // The entries moved still link up through `from`, which links to `to`.
}

void TreeReaders::make_top(Index e) {
  entries_[e].up = kTops;
  attach(e, kTops);
  reached_ += entries_[e].weight;
}

void TreeReaders::release() {
  shared_ = false;
  entries_.clear();
  entries_.shrink_to_fit();
  weights_ = TreeWeights();
  // The readers, taken off the list first: going alone lists a reader with
  // another tree.
  ReadersByPart by_part;
  while (head_.listed()) {
    TreeReader* reader = head_.next_;
    reader->unlink();
    by_part[reader->part()].push_back(reader);
  }
  // Placed again by where their parts lie: each top with the readers whose
  // parts its part holds (its own part's other readers among them).
  struct Group {
    Part part;
    std::vector<TreeReader*> readers;  // The first takes the copy.
  };
  std::vector<Group> groups;
  constexpr std::size_t kNoGroup = static_cast<std::size_t>(-1);
  walk_parts(root_, root_, kNoGroup, [&](Part part, Part, std::size_t group) {
    auto found = by_part.find(part);
    if (found == by_part.end()) return group;
    if (group == kNoGroup) {
      group = groups.size();
      groups.push_back({part, {}});
    }
    std::vector<TreeReader*>& readers = groups[group].readers;
    readers.insert(readers.end(), found->second.begin(), found->second.end());
    by_part.erase(found);
    return group;
  });
  // A part the walk did not meet (none should be left) takes its own copy.
  for (auto& [part, readers] : by_part) {
    for (TreeReader* reader : readers) reader->go_alone();
  }
  for (Group& group : groups) {
    TreeReader& top = *group.readers.front();
    top.go_alone();
    if (group.readers.size() == 1) continue;
    ReadersByPart below;
    for (std::size_t i = 1; i < group.readers.size(); ++i) {
      below[group.readers[i]->part()].push_back(group.readers[i]);
    }
    walk_parts(group.part, top.part(), 0, [&](Part was, Part now, int) {
      if (auto found = below.find(was); found != below.end()) {
        for (TreeReader* reader : found->second) reader->read_in(top, now);
        below.erase(found);
      }
      return 0;
    });
    for (auto& [part, readers] : below) {
      for (TreeReader* reader : readers) reader->go_alone();
    }
  }
}

}  // namespace dravo::syntax_tree
