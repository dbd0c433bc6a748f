#include "syntax_tree/token.h"

#include <limits>

namespace dravo::syntax_tree {
namespace {

bool fits(std::size_t value) { return value <= std::numeric_limits<std::uint32_t>::max(); }

}  // namespace

void Token::set(std::string_view content, std::size_t start_index, std::size_t end_index,
                LineCol line_col) {
  release();
  if (fits(content.size()) && fits(start_index) && fits(end_index) && fits(line_col.first) &&
      fits(line_col.second)) {
    data_ = content.data();
    size_ = static_cast<std::uint32_t>(content.size());
    start_ = static_cast<std::uint32_t>(start_index);
    end_ = static_cast<std::uint32_t>(end_index);
    line_ = static_cast<std::uint32_t>(line_col.first);
    column_ = static_cast<std::uint32_t>(line_col.second);
    return;
  }
  wide_record_ = new Wide{content, start_index, end_index, line_col};
  size_ = start_ = end_ = line_ = column_ = 0;
  wide_ = true;
}

void Token::copy_from(const Token& other) {
  copy_fields(other);
  if (wide_) wide_record_ = new Wide(*other.wide_record_);
}

}  // namespace dravo::syntax_tree
