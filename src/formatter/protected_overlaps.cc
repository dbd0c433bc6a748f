#include "formatter/protected_overlaps.h"

#include <algorithm>
#include <iterator>

namespace dravo::formatter {

void ProtectedOverlaps::add(uint32_t start, uint32_t end) {
  if (start == end) {
    points_.insert(start);
    return;
  }
  // The spans that overlap [start, end): the one before the first span
  // starting after `start`, if it reaches past `start`, and those that
  // start before `end`.
  auto first = spans_.upper_bound(start);
  if (first != spans_.begin() && std::prev(first)->second > start) --first;
  auto last = first;
  while (last != spans_.end() && last->first < end) {
    start = std::min(start, last->first);
    end = std::max(end, last->second);
    ++last;
  }
  spans_.erase(first, last);
  spans_.emplace(start, end);
}

void ProtectedOverlaps::catch_up() {
  for (; read_ < ranges_.size(); ++read_) {
    const ProtectedRange& r = ranges_[read_];
    if (r.start > r.end) reversed_ = true;
    if (!reversed_) add(r.start, r.end);
  }
}

bool ProtectedOverlaps::overlaps(uint32_t start, uint32_t end) {
  catch_up();
  if (reversed_ || start > end) {
    return std::any_of(ranges_.begin(), ranges_.end(),
                       [&](const ProtectedRange& r) { return r.start < end && start < r.end; });
  }
  // Disjoint spans in order of their starts end in the same order: of the
  // spans that start before `end`, the last one reaches furthest.
  const auto after = spans_.lower_bound(end);
  if (after != spans_.begin() && std::prev(after)->second > start) return true;
  const auto point = points_.upper_bound(start);
  return point != points_.end() && *point < end;
}

}  // namespace dravo::formatter
