/*
 * Holds the parse tree's out-of-line parts: growing the packed span buffer, and converting between
 * SpanNode vectors and the buffer's compact StoredSpan records.
 */
#include "grammar/parse_tree.h"

#include <algorithm>
#include <cstring>

namespace dravo::grammar {
namespace internal {

// Out of line: the common path of push stays small enough to inline.
void SpanBuffer::grow() {
  // Capacity starts at 16 and then doubles.
  const std::size_t capacity = std::max<std::size_t>(16, capacity_ * 2);
  auto data = std::make_unique_for_overwrite<StoredSpan[]>(capacity);
  // Only the live nodes are copied, as raw bytes.
  if (size_ > 0) std::memcpy(data.get(), data_.get(), size_ * sizeof(StoredSpan));
  data_ = std::move(data);
  capacity_ = capacity;
}

}  // namespace internal

ParseTree::ParseTree(std::string_view text, const std::vector<SpanNode>& nodes)
    : text_(text), nodes_(nodes.size()) {
  // push narrows each node's after index to 32 bits.
  for (const SpanNode& node : nodes) nodes_.push(node.rule, node.start, node.end, node.after);
}

std::vector<SpanNode> ParseTree::nodes() const {
  std::vector<SpanNode> out;
  out.reserve(nodes_.size());
  const internal::StoredSpan* data = nodes_.data();
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    out.push_back({data[i].rule, data[i].start, data[i].end, data[i].after});
  }
  return out;
}

}  // namespace dravo::grammar
