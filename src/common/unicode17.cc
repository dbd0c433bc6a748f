#include "common/unicode17.h"

#include <algorithm>
#include <span>

#include "common/unicode17_tables.h"

namespace dravo::unicode17 {
namespace {

// Binary search over sorted, disjoint ranges.
bool contains(std::span<const CodePointRange> ranges, char32_t c) {
  auto it = std::upper_bound(ranges.begin(), ranges.end(), c,
                             [](char32_t v, const CodePointRange& r) { return v < r.first; });
  return it != ranges.begin() && c <= std::prev(it)->last;
}

constexpr char32_t kMaxCodePoint = 0x10FFFF;

}  // namespace

bool is_printable(char32_t c) {
  return c <= kMaxCodePoint && !contains(tables::kNotPrintable, c);
}

bool is_grapheme_extend(char32_t c) { return contains(tables::kGraphemeExtend, c); }

bool is_xid_start(char32_t c) { return contains(tables::kXidStart, c); }

bool is_xid_continue(char32_t c) { return contains(tables::kXidContinue, c); }

}  // namespace dravo::unicode17
