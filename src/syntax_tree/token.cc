#include "syntax_tree/token.h"

#include "syntax_tree/arena.h"

namespace dravo::syntax_tree {
namespace {

// A wide record sits on the heap even in a tree built in an arena: the
// arena must know, so that the tree is released record by record.
void note_wide_record() {
  if (Arena* arena = current_arena()) arena->note_heap_record();
}

}  // namespace

void Token::set_wide(std::string_view content, std::size_t start_index, std::size_t end_index,
                     LineCol line_col) {
  note_wide_record();
  wide_record_ = new Wide{content, start_index, end_index, line_col};
  size_ = start_ = end_ = line_ = column_ = 0;
  wide_ = true;
}

void Token::copy_from(const Token& other) {
  copy_fields(other);
  if (!wide_) return;
  note_wide_record();
  wide_record_ = new Wide(*other.wide_record_);
}

}  // namespace dravo::syntax_tree
