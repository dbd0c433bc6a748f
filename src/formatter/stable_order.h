// Stable ordering of the short lists the formatter's walks collect.
//
// The lists (attributes and comments of a tag, the items of a body, the
// sites of a model) almost always arrive in order already. std::stable_sort
// asks for a scratch buffer on every call, even for one element; checking
// the order first keeps that allocation off the common path. The result is
// the same either way: a stable sort of an ordered list changes nothing.
#ifndef DRAVO_FORMATTER_STABLE_ORDER_H_
#define DRAVO_FORMATTER_STABLE_ORDER_H_

#include <algorithm>

namespace dravo::formatter {

template <typename Iterator, typename Less>
void stable_order(Iterator first, Iterator last, Less less) {
  if (!std::is_sorted(first, last, less)) std::stable_sort(first, last, less);
}

template <typename Iterator>
void stable_order(Iterator first, Iterator last) {
  if (!std::is_sorted(first, last)) std::stable_sort(first, last);
}

}  // namespace dravo::formatter

#endif  // DRAVO_FORMATTER_STABLE_ORDER_H_
