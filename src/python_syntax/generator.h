// Renders a syntax tree back into Python source.
//
// The output is canonical and one line long: nodes are printed from the tree
// (never copied from the source), with blanks around binary operators and
// the fewest parentheses that keep the tree's structure, much like
// `ast.unparse`. The differences: the expression at the top gets no
// parentheses of its own (a top-level tuple is written without them); string
// and bytes literals keep the quote character of their first source piece
// where the value allows it; number literals are written as in the source
// (so they read back to the same value); the self-documenting text of an
// f-string field ("{x = }") is written as it stood.
#ifndef DRAVO_PYTHON_SYNTAX_GENERATOR_H_
#define DRAVO_PYTHON_SYNTAX_GENERATOR_H_

#include <string>
#include <vector>

#include "python_syntax/ast.h"

namespace dravo::python_syntax {

std::string generate_source(const Expr& expr);

// A formatting-insensitive comparable form: two expressions have equal forms
// when their trees are the same apart from layout, redundant parentheses,
// quote characters and prefixes of string literals, the split of implicitly
// concatenated strings, and the spelling of numbers (letter case,
// underscores). Not meant to be parsed.
std::string comparable_form(const Expr& expr);

// A Python string literal for `value` (WTF-8): quoted with `preferred_quote`
// unless the value contains it and not the other quote, with the escapes of
// Python's `repr`. With `bytes`, `value` holds raw bytes and the result is a
// bytes literal.
std::string quote_string(std::string_view value, char preferred_quote, bool bytes);
// The same literal, appended to `out`.
void append_quoted_string(std::string& out, std::string_view value, char preferred_quote,
                          bool bytes);

// The writer behind `generate_source`, open to writers that render some
// nodes differently (the sandbox writes its helper calls in place of the
// nodes it replaces, without building them as a tree first). It appends to
// a caller's buffer, so one reserved string takes the whole output.
class SourceWriter {
 public:
  // Binding strengths, lowest first (those of `ast.unparse`). A node whose
  // own strength is below the one required where it stands is written in
  // parentheses.
  enum Precedence : int {
    kNamedExpr, kTuple, kYield, kTest, kOr, kAnd, kNot, kCmp, kExpr, kBor = kExpr, kBxor,
    kBand, kShift, kArith, kTerm, kFactor, kPower, kAwait, kAtom,
  };

  explicit SourceWriter(std::string& out, bool comparable = false)
      : out_(out), comparable_(comparable) {}
  virtual ~SourceWriter() = default;

  // Writes `e` where an expression of strength `prec` is required.
  void write(const Expr& e, int prec);

 protected:
  // Called for every node before it is written; returns true when it has
  // written the node itself.
  virtual bool write_instead(const Expr&, int) { return false; }

  // Lambda parameters as written after "lambda" (with the leading blank),
  // nothing without parameters.
  void write_parameters(const Parameters& parameters);
  // "name=value" or "**value".
  void write_keyword(const Keyword& k);

  std::string& out_;

 private:
  template <typename V>
  void elements(const V& v, int prec);
  void parameter(const Parameter& p, bool* first);
  void generators(const std::vector<Comprehension>& gens);
  char quote_of(const std::vector<StringPart>& parts) const;
  void interpolated(const std::vector<StringPart>& parts, char prefix);
  void interpolated_elements(const std::vector<InterpolatedElement>& els, char quote,
                             bool braces);

  void node(const Expr&, const BoolOp& n, int prec);
  void node(const Expr&, const NamedExpr& n, int prec);
  void node(const Expr&, const BinOp& n, int prec);
  void node(const Expr&, const UnaryOp& n, int prec);
  void node(const Expr&, const Lambda& n, int prec);
  void node(const Expr&, const IfExp& n, int prec);
  void node(const Expr&, const Dict& n, int prec);
  void node(const Expr&, const Set& n, int prec);
  void node(const Expr&, const ListComp& n, int prec);
  void node(const Expr&, const SetComp& n, int prec);
  void node(const Expr&, const DictComp& n, int prec);
  void node(const Expr&, const GeneratorExp& n, int prec);
  void node(const Expr&, const Await& n, int prec);
  void node(const Expr&, const Yield& n, int prec);
  void node(const Expr&, const YieldFrom& n, int prec);
  void node(const Expr&, const Compare& n, int prec);
  void node(const Expr&, const Call& n, int prec);
  void node(const Expr&, const FString& n, int prec);
  void node(const Expr&, const TString& n, int prec);
  void node(const Expr&, const StringLiteral& n, int prec);
  void node(const Expr&, const BytesLiteral& n, int prec);
  void node(const Expr&, const NumberLiteral& n, int prec);
  void node(const Expr&, const BooleanLiteral& n, int prec);
  void node(const Expr&, const NoneLiteral& n, int prec);
  void node(const Expr&, const EllipsisLiteral& n, int prec);
  void node(const Expr&, const Attribute& n, int prec);
  void node(const Expr&, const Subscript& n, int prec);
  void node(const Expr&, const Starred& n, int prec);
  void node(const Expr&, const Name& n, int prec);
  void node(const Expr&, const List& n, int prec);
  void node(const Expr&, const Tuple& n, int prec);
  void node(const Expr&, const Slice& n, int prec);
  void node(const Expr&, const IpyEscapeCommand& n, int prec);

  bool comparable_;
};

}  // namespace dravo::python_syntax

#endif  // DRAVO_PYTHON_SYNTAX_GENERATOR_H_
