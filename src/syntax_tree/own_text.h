#ifndef DRAVO_SYNTAX_TREE_OWN_TEXT_H_
#define DRAVO_SYNTAX_TREE_OWN_TEXT_H_

// A record that no longer depends on the texts its tokens view: own_text
// copies those bytes into a new TreeText and points every token of the
// record there.
//
// Tokens that view overlapping or touching bytes (a tag and its attributes,
// an element and the elements after it) share one copy of them, so a record
// taken out of a parsed tree costs about its own stretch of the template,
// not the whole template nor one copy per token: the new text is one block
// of exactly the bytes it copies. Nested Templates drop the text they kept;
// a root Template keeps the new one.
//
// The lists of reads that a node or a template repeats from below (a copied
// record holds them as tokens of their own) come to refer to the tokens of
// the record's expressions and attributes that they repeat, as in a parsed
// tree: a copy holds each read's token once, and a reference to it on each
// level above, not a copy of the token on each level. Those tokens sit in
// blocks of the record's lists and boxes: moving the record keeps them in
// place, and copying it copies the tokens again.
//
// The record is walked level by level: it may nest as deep as its input.

#include <memory>

#include "syntax_tree/template.h"
#include "syntax_tree/tree_text.h"

namespace dravo::syntax_tree {

// For Token, Comment, Expr, Text, FillDataField, FillDataPattern, HtmlAttr,
// HtmlStartTag, HtmlEndTag, StaticNamedSlot, Node, TemplateElement and
// Template.
template <class Record>
std::shared_ptr<const TreeText> own_text(Record& record);

}  // namespace dravo::syntax_tree

#endif  // DRAVO_SYNTAX_TREE_OWN_TEXT_H_
