/*
 * Answers Unicode property questions by binary search over tables of sorted, disjoint code point
 * ranges. The XID sets are the ID sets minus a table of exceptions. Printability is the complement
 * of a not-printable table, limited to code points up to U+10FFFF.
 */
#include "common/unicode17.h"

#include <algorithm>
#include <span>

#include "common/unicode17_tables.h"

namespace dravo::unicode17 {
namespace {

// Binary search over sorted, disjoint ranges.
bool contains(std::span<const CodePointRange> ranges, char32_t c) {
  // upper_bound finds the first range starting after c, so only the range before it can contain c.
  // With ranges [0x41,0x5A] and [0x61,0x7A], c = 0x60 lands on the second range, and 0x60 > 0x5A
  // gives false.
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

bool is_id_start(char32_t c) { return contains(tables::kIdStart, c); }

bool is_id_continue(char32_t c) { return contains(tables::kIdContinue, c); }

bool is_xid_start(char32_t c) { return is_id_start(c) && !contains(tables::kIdNotXidStart, c); }

bool is_xid_continue(char32_t c) { return is_id_continue(c) && !contains(tables::kIdNotXidContinue, c); }

}  // namespace dravo::unicode17
