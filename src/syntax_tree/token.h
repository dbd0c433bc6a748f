#ifndef DRAVO_SYNTAX_TREE_TOKEN_H_
#define DRAVO_SYNTAX_TREE_TOKEN_H_

// The leaf records of the template syntax tree: a span of template source and
// a comment.
//
// Offsets are UTF-8 byte offsets into the complete template text given to the
// parser; line and column are 1-based, the column counted in Unicode scalar
// values. The records validate nothing: whatever values they are built from
// are kept as they are.
//
// A token does not own its text: `content` views bytes that whoever holds the
// tree keeps alive. The parser's tokens view the template text it was given,
// so a parsed tree is valid only while that text is; a tree that must outlive
// its text (the Python objects) keeps its own copy of the bytes it views.

#include <cstddef>
#include <string_view>
#include <utility>

namespace dravo::syntax_tree {

// Line, then column.
using LineCol = std::pair<std::size_t, std::size_t>;

struct Token {
  std::string_view content;   // The source bytes of the span (not owned).
  std::size_t start_index = 0;
  std::size_t end_index = 0;  // Exclusive.
  LineCol line_col{0, 0};     // Of the span's first character.

  bool operator==(const Token&) const = default;
};

// A template comment "{# ... #}", a markup comment "<!-- ... -->" or a
// comment inside an embedded Python expression.
struct Comment {
  Token token;  // The whole comment, delimiters included.
  Token value;  // The text between the delimiters.

  bool operator==(const Comment&) const = default;
};

}  // namespace dravo::syntax_tree

#endif  // DRAVO_SYNTAX_TREE_TOKEN_H_
