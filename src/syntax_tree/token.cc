#include "syntax_tree/token.h"

namespace dravo::syntax_tree {

void Token::set_wide(std::string_view content, std::size_t start_index, std::size_t end_index,
                     LineCol line_col) {
  wide_record_ = new Wide{content, start_index, end_index, line_col};
  size_ = start_ = end_ = line_ = column_ = 0;
  wide_ = true;
}

void Token::copy_from(const Token& other) {
  copy_fields(other);
  if (wide_) wide_record_ = new Wide(*other.wide_record_);
}

}  // namespace dravo::syntax_tree
