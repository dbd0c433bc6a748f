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
  // Objects read and dropped leave entries that only link; they are let go
  // once they are half of all, so the forest stays the size of the readers.
  if (forest_->entries.size() > 2 * forest_->live + 64) compact();
  const Index e = new_entry(reader->part(), 1);
  reader->entry_ = e;
  // What a reader reads lies inside the part it reads: it counts only once
  // that reader went.
  const Index holder = from != nullptr && from->listed() && from->entry_ < e ? entry_of(from) : kNone;
  if (holder != kNone && forest_->entries[holder].readers > 0) {
    forest_->entries[e].up = holder;
    return attach(e, holder);
  }
  make_top(e);
  if (forest_->reached <= forest_->half) release();
}

void TreeReaders::remove(TreeReader* reader) {
  reader->unlink();
  if (!shared_) return;
  const Index e = entry_of(reader);
  if (--forest_->entries[e].readers > 0) return;  // Others read the same part.
  --forest_->live;
  const Index parent = above(e);
  detach(e, parent);
  forest_->entries[e].up = parent;
  if (parent != kTops) return splice(e, parent);
  // A top went: the entries right below it take its place.
  forest_->tops.erase(forest_->entries[e].part());
  forest_->reached -= forest_->weights.of(forest_->entries[e].part());
  while (forest_->entries[e].first != kNone) {
    const Index below = forest_->entries[e].first;
    detach(below, e);
    make_top(below);
  }
  if (forest_->reached <= forest_->half) release();
}

void TreeReaders::root_gone(Part root) {
  root_alive_ = false;
  if (!head_.listed()) return;
  forest_ = std::make_unique<Forest>();
  forest_->root = root;
  forest_->weights = TreeWeights(root);
  forest_->half = forest_->weights.total() / 2;
  forest_->reached = 0;
  forest_->live = 0;
  forest_->entries.assign(1, Entry{});
  // One entry per part read.
  std::unordered_map<Part, Index, PartHash> by_part;
  for (TreeReader* reader = head_.next_; reader != &head_; reader = reader->next_) {
    auto [found, fresh] = by_part.emplace(reader->part(), kNone);
    if (fresh) found->second = new_entry(reader->part(), 0);
    reader->entry_ = found->second;
    ++forest_->entries[found->second].readers;
  }
  // Each goes below the nearest one whose part holds its own (one part
  // alone is the top). The top above each is kept too (kNone for one the
  // walk did not meet): copies taken at once need not walk the tree again.
  std::vector<Index> top_of;
  if (by_part.size() > 1) {
    top_of.assign(forest_->entries.size(), kNone);
    walk_parts(root, root, kTops, [&](Part part, Part, Index holder) {
      auto found = by_part.find(part);
      if (found == by_part.end()) return holder;
      forest_->entries[found->second].up = holder;
      top_of[found->second] = holder == kTops ? found->second : top_of[holder];
      return found->second;
    });
  }
  for (Index e = 1; e < forest_->entries.size(); ++e) {
    if (forest_->entries[e].up == kTops) {
      make_top(e);
    } else {
      attach(e, forest_->entries[e].up);
    }
  }
  shared_ = true;
  if (forest_->reached <= forest_->half) release(top_of);
}

TreeReaders::Index TreeReaders::entry_of(const TreeReader* reader) {
  Index e = reader->entry_;
  while (forest_->entries[e].merged) e = forest_->entries[e].up;
  for (Index at = reader->entry_; at != e;) at = std::exchange(forest_->entries[at].up, e);
  reader->entry_ = e;
  return e;
}

TreeReaders::Index TreeReaders::above(Index e) {
  Index top = forest_->entries[e].up;
  while (top != kTops && forest_->entries[top].readers == 0) top = forest_->entries[top].up;
  // Shorten the links walked, so that each is walked about once.
  for (Index at = forest_->entries[e].up; at != top;) at = std::exchange(forest_->entries[at].up, top);
  forest_->entries[e].up = top;
  return top;
}

void TreeReaders::attach(Index e, Index parent) {
  Entry& entry = forest_->entries[e];
  Entry& holder = forest_->entries[parent];
  entry.previous = holder.last;
  entry.next = kNone;
  (holder.last == kNone ? holder.first : forest_->entries[holder.last].next) = e;
  holder.last = e;
}

void TreeReaders::detach(Index e, Index parent) {
  Entry& entry = forest_->entries[e];
  Entry& holder = forest_->entries[parent];
  (entry.previous == kNone ? holder.first : forest_->entries[entry.previous].next) = entry.next;
  (entry.next == kNone ? holder.last : forest_->entries[entry.next].previous) = entry.previous;
  entry.next = entry.previous = kNone;
}

void TreeReaders::splice(Index from, Index to) {
  Entry& source = forest_->entries[from];
  if (source.first == kNone) return;
  Entry& target = forest_->entries[to];
  if (target.last == kNone) {
    target.first = source.first;
  } else {
    forest_->entries[target.last].next = source.first;
    forest_->entries[source.first].previous = target.last;
  }
  target.last = source.last;
  source.first = source.last = kNone;
  // The entries moved still link up through `from`, which links to `to`.
}

void TreeReaders::compact() {
  for (TreeReader* reader = head_.next_; reader != &head_; reader = reader->next_) {
    entry_of(reader);
  }
  std::vector<Index> moved(forest_->entries.size(), kNone);
  moved[kTops] = kTops;
  std::vector<Entry> kept(1);
  for (Index e = 1; e < forest_->entries.size(); ++e) {
    if (forest_->entries[e].readers == 0) continue;
    moved[e] = static_cast<Index>(kept.size());
    Entry entry = forest_->entries[e];
    entry.up = above(e);
    entry.first = entry.last = entry.next = entry.previous = kNone;
    kept.push_back(entry);
  }
  forest_->entries = std::move(kept);
  for (Index e = 1; e < forest_->entries.size(); ++e) {
    forest_->entries[e].up = moved[forest_->entries[e].up];
    attach(e, forest_->entries[e].up);
  }
  for (TreeReader* reader = head_.next_; reader != &head_; reader = reader->next_) {
    reader->entry_ = moved[reader->entry_];
  }
  for (auto& [part, top] : forest_->tops) top = moved[top];
}

TreeReaders::Index TreeReaders::new_entry(Part part, Index readers) {
  const auto e = static_cast<Index>(forest_->entries.size());
  forest_->entries.push_back({.record = part.record, .readers = readers, .kind = part.kind});
  ++forest_->live;
  return e;
}

void TreeReaders::make_top(Index e) {
  auto [found, fresh] = forest_->tops.emplace(forest_->entries[e].part(), e);
  if (!fresh) {
    // The same part through another read: its readers join that top's.
    const Index top = found->second;
    forest_->entries[top].readers += forest_->entries[e].readers;
    forest_->entries[e].readers = 0;
    --forest_->live;
    forest_->entries[e].up = top;
    forest_->entries[e].merged = true;
    return splice(e, top);
  }
  forest_->entries[e].up = kTops;
  attach(e, kTops);
  forest_->reached += forest_->weights.of(forest_->entries[e].part());
}

void TreeReaders::release(const std::vector<Index>& top_of) {
  shared_ = false;
  const Part root = forest_->root;
  forest_.reset();
  // Each top with the readers whose parts its part holds (its own part's
  // other readers among them).
  struct Group {
    Part part;
    std::vector<TreeReader*> readers;  // The first takes the copy.
  };
  std::vector<Group> groups;
  constexpr std::size_t kNoGroup = static_cast<std::size_t>(-1);
  // The readers are taken off the list first: going alone lists a reader
  // with another tree.
  ReadersByPart by_part;
  if (!top_of.empty()) {
    // As root_gone's walk placed them, nothing read or dropped since.
    std::vector<std::size_t> group_of(top_of.size(), kNoGroup);
    while (head_.listed()) {
      TreeReader* reader = head_.next_;
      reader->unlink();
      const Index top = top_of[reader->entry_];
      if (top == kNone) {
        by_part[reader->part()].push_back(reader);
        continue;
      }
      if (group_of[top] == kNoGroup) {
        group_of[top] = groups.size();
        groups.emplace_back();
      }
      Group& group = groups[group_of[top]];
      group.readers.push_back(reader);
      if (reader->entry_ == top && group.part == Part{}) {
        group.part = reader->part();
        std::swap(group.readers.front(), group.readers.back());
      }
    }
  } else {
    while (head_.listed()) {
      TreeReader* reader = head_.next_;
      reader->unlink();
      by_part[reader->part()].push_back(reader);
    }
    // Placed again by where their parts lie.
    if (by_part.size() == 1) {  // One part: no need to find where it lies.
      groups.push_back({by_part.begin()->first, std::move(by_part.begin()->second)});
      by_part.clear();
    }
    auto place = [&](Part part, Part, std::size_t group) {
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
    };
    if (!by_part.empty()) walk_parts(root, root, kNoGroup, place);
  }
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
      // The other readers of the top's part read the copy's root.
      if (group.readers[i]->part() == group.part) {
        group.readers[i]->read_in(top, top.part());
      } else {
        below[group.readers[i]->part()].push_back(group.readers[i]);
      }
    }
    if (below.empty()) continue;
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
