#ifndef DRAVO_FLUENT_SYNTAX_TREE_H_
#define DRAVO_FLUENT_SYNTAX_TREE_H_

// The Fluent syntax tree, in the node types of Fluent Syntax 1.0.
//
// Every identifier, text element, literal and comment line is a SourceText:
// an exact slice of the source with its byte range.
//   - Identifiers exclude sigils: the "-" of a term, the "$" of a variable.
//   - A StringLiteral holds the raw characters between its quotes, escape
//     sequences as written (values.h decodes them).
//   - A NumberLiteral holds its characters as written.
//   - Text is sliced one line at a time. A slice of a multi-line pattern leaves
//     out the indentation common to the pattern's lines and keeps the line end
//     (LF, or CR LF) that closes its line; a blank line inside a pattern is the
//     slice of its line end alone. values.h joins the slices into the text the
//     runtime formats.
//   - A comment holds one slice per line: the text after the "#" marker and
//     its single space, without the line end.
//
// The tree is a value: copying a node copies its children, while every
// SourceText keeps sharing the source text.

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "fluent/box.h"
#include "fluent/source_text.h"

namespace dravo::fluent {

// A half-open byte range of the source.
struct Span {
  std::size_t start = 0;
  std::size_t end = 0;
};

struct Identifier {
  SourceText name;
};

struct StringLiteral {
  SourceText value;  // raw, between the quotes
};

struct NumberLiteral {
  SourceText value;
};

struct InlineExpression;
struct NamedArgument;
struct Expression;

struct CallArguments {
  std::vector<InlineExpression> positional;
  std::vector<NamedArgument> named;
};

struct FunctionReference {
  Identifier id;
  CallArguments arguments;
};

struct MessageReference {
  Identifier id;
  std::optional<Identifier> attribute;
};

struct TermReference {
  Identifier id;
  std::optional<Identifier> attribute;
  std::optional<CallArguments> arguments;
};

struct VariableReference {
  Identifier id;
};

struct Placeable {
  Box<Expression> expression;
};

struct InlineExpression {
  std::variant<StringLiteral, NumberLiteral, FunctionReference,
               MessageReference, TermReference, VariableReference, Placeable>
      value;
};

// The value of a named argument may be any inline expression: the checks that
// refuse some of them belong to the catalog compiler, which needs to see them.
struct NamedArgument {
  Identifier name;
  InlineExpression value;
};

struct TextElement {
  SourceText value;
};

using PatternElement = std::variant<TextElement, Placeable>;

struct Pattern {
  std::vector<PatternElement> elements;
};

using VariantKey = std::variant<Identifier, NumberLiteral>;

struct Variant {
  VariantKey key;
  Pattern value;
  bool is_default = false;
};

struct SelectExpression {
  InlineExpression selector;
  std::vector<Variant> variants;
};

struct Expression {
  std::variant<InlineExpression, SelectExpression> value;
};

struct Attribute {
  Identifier id;
  Pattern value;
};

// A "#" comment; also the three comment entry kinds below share its shape.
struct Comment {
  std::vector<SourceText> content;  // one slice per line
  Span span;
};
struct GroupComment : Comment {};     // "##"
struct ResourceComment : Comment {};  // "###"

struct Message {
  Identifier id;
  std::optional<Pattern> value;
  std::vector<Attribute> attributes;
  std::optional<Comment> comment;  // the "#" comment directly above
  Span span;                       // from the attached comment, if any
};

struct Term {
  Identifier id;  // without the "-"
  Pattern value;
  std::vector<Attribute> attributes;
  std::optional<Comment> comment;
  Span span;
};

// Source that did not parse, from the start of the failed entry through the
// lines up to the next line that may begin an entry.
struct Junk {
  SourceText content;
};

using Entry =
    std::variant<Message, Term, Comment, GroupComment, ResourceComment, Junk>;

struct Resource {
  std::shared_ptr<const std::string> source;
  std::vector<Entry> body;  // in source order
};

}  // namespace dravo::fluent

#endif  // DRAVO_FLUENT_SYNTAX_TREE_H_
