#ifndef DRAVO_SYNTAX_TREE_TREE_TEXT_H_
#define DRAVO_SYNTAX_TREE_TREE_TEXT_H_

// The bytes that the tokens of a tree view: a copy of the template text, and
// copies of the few token texts that are not the template's own bytes at
// their positions. The root Template of a parsed tree holds it, so the tree
// stays valid however long it is kept. It also holds the arena that the
// parser builds the tree's records in (see arena.h), which must outlive
// them just as the bytes must.
//
//   auto text = std::make_shared<TreeText>(source);
//   token.set_content(text->anchor(token.content(), token.start_index(), token.end_index()));

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "syntax_tree/arena.h"
#include "syntax_tree/text_store.h"

namespace dravo::syntax_tree {

class TreeText {
 public:
  explicit TreeText(std::string source) : source_(std::move(source)) {}
  explicit TreeText(std::string_view source) : source_(source) {}
  // With an arena sized for a tree of `expected_record_bytes`.
  TreeText(std::string_view source, std::size_t expected_record_bytes)
      : source_(source), arena_(expected_record_bytes) {}
  TreeText(const TreeText&) = delete;
  TreeText& operator=(const TreeText&) = delete;

  std::string_view source() const { return source_; }

  // `text` as a view that lives as long as this: the source's bytes from
  // `start` to `end` when they are `text` (nearly always), a kept copy
  // otherwise.
  std::string_view anchor(std::string_view text, std::size_t start, std::size_t end);

  // A copy of `text` that lives as long as this.
  std::string_view keep(std::string_view text) { return kept_.keep(text); }

  Arena& arena() { return arena_; }
  const Arena& arena() const { return arena_; }

 private:
  const std::string source_;
  TextStore kept_;
  Arena arena_;
};

}  // namespace dravo::syntax_tree

#endif  // DRAVO_SYNTAX_TREE_TREE_TEXT_H_
