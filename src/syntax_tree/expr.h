#ifndef DRAVO_SYNTAX_TREE_EXPR_H_
#define DRAVO_SYNTAX_TREE_EXPR_H_

// The two kinds of template content that are not tags: a "{{ ... }}"
// expression and a run of plain text.


#include "syntax_tree/list.h"
#include "syntax_tree/token.h"

namespace dravo::syntax_tree {

struct Expr {
  Token token;                        // The whole expression, "{{" and "}}" included.
  Token value;                        // The expression source between the delimiters.
  List<Token> used_variables;  // Context variables read, one per reference.
  List<Comment> comments;      // Comments inside the expression source.

  bool operator==(const Expr&) const = default;
};

struct Text {
  Token token;

  bool operator==(const Text&) const = default;
};

}  // namespace dravo::syntax_tree

#endif  // DRAVO_SYNTAX_TREE_EXPR_H_
