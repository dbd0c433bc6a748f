// Overlap questions about the protected ranges of a model under construction.
//
// The body walk asks, for every attribute value and template expression it
// may rewrite, whether a protected range overlaps it, while the suppression
// walk keeps adding ranges to the same list. Scanning the list for each
// question costs the product of the two counts: a page with thousands of
// "fmt: skip" comments would take quadratic time. This index reads the
// ranges added since the last question and answers in logarithmic time,
// exactly as the scan would.
#ifndef DRAVO_FORMATTER_PROTECTED_OVERLAPS_H_
#define DRAVO_FORMATTER_PROTECTED_OVERLAPS_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "formatter/source_edit.h"

namespace dravo::formatter {

class ProtectedOverlaps {
 public:
  // `ranges` may grow (by appending) while the index lives; the index must
  // not outlive it.
  explicit ProtectedOverlaps(const std::vector<ProtectedRange>& ranges) : ranges_(ranges) {}

  // Whether some range r has r.start < end and start < r.end.
  bool overlaps(uint32_t start, uint32_t end);

 private:
  void catch_up();
  void add(uint32_t start, uint32_t end);

  const std::vector<ProtectedRange>& ranges_;
  size_t read_ = 0;  // ranges taken into the index so far
  // The non-empty ranges as disjoint spans, start to end: ranges that
  // overlap are merged (which answers every question alike), ranges that
  // only touch are not (an empty question between them overlaps neither).
  std::map<uint32_t, uint32_t> spans_;
  std::set<uint32_t> points_;  // the empty ranges
  bool reversed_ = false;      // a range ends before it starts: scan instead
};

}  // namespace dravo::formatter

#endif  // DRAVO_FORMATTER_PROTECTED_OVERLAPS_H_
