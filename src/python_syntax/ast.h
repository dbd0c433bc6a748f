// The syntax tree of one Python expression.
//
// Every node carries the UTF-8 byte range it was parsed from, by the
// conventions of CPython's `ast` module: a parenthesised sub-expression's own
// range excludes its parentheses (they show in `outer_range`), while a
// parenthesised tuple and a parenthesised generator expression include them;
// a node whose first or last operand is parenthesised reaches over those
// parentheses. Nodes built by callers may carry any range.
//
// Text values (identifiers, decoded string contents) are UTF-8. A string
// literal may denote lone surrogates (written as escapes such as "\ud800");
// they are kept encoded like any other code point (three bytes, as in
// WTF-8), so the source generator can write them back as escapes.
#ifndef DRAVO_PYTHON_SYNTAX_AST_H_
#define DRAVO_PYTHON_SYNTAX_AST_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "python_syntax/text_range.h"

namespace dravo::python_syntax {

struct Expr;
// The parser refuses trees higher than this, so that every recursive walk
// over a parsed tree (generator, rewriters, destruction) stays shallow.
inline constexpr uint16_t kMaxTreeHeight = 1000;
using ExprPtr = std::unique_ptr<Expr>;

enum class BoolOperator : uint8_t { kAnd, kOr };
enum class BinaryOperator : uint8_t {
  kAdd, kSub, kMult, kMatMult, kDiv, kMod, kPow,
  kLShift, kRShift, kBitOr, kBitXor, kBitAnd, kFloorDiv,
};
enum class UnaryOperator : uint8_t { kInvert, kNot, kUAdd, kUSub };
enum class CompareOperator : uint8_t {
  kEq, kNotEq, kLt, kLtE, kGt, kGtE, kIs, kIsNot, kIn, kNotIn,
};

struct BoolOp {
  BoolOperator op;
  std::vector<Expr> values;  // two or more
};

// target := value. The parser accepts any expression as target so that its
// callers can refuse targets other than a name with their own message.
struct NamedExpr {
  ExprPtr target;
  ExprPtr value;
};

struct BinOp {
  ExprPtr left;
  BinaryOperator op;
  ExprPtr right;
};

struct UnaryOp {
  UnaryOperator op;
  ExprPtr operand;
};

struct Parameter {
  std::string name;       // NFKC-normalised identifier
  TextRange range;        // the name as written
  ExprPtr default_value;  // null when the parameter has none
};

struct Parameters {
  std::vector<Parameter> posonly;  // before "/"
  std::vector<Parameter> args;
  // *name and **name, null when absent. Held apart so that a lambda, and
  // with it every node, stays small.
  std::unique_ptr<Parameter> vararg;
  std::vector<Parameter> kwonly;
  std::unique_ptr<Parameter> kwarg;
  bool trailing_comma = false;
};

struct Lambda {
  Parameters parameters;
  ExprPtr body;
};

// body if test else orelse
struct IfExp {
  ExprPtr test;
  ExprPtr body;
  ExprPtr orelse;
};

struct DictItem {
  ExprPtr key;  // null for a **mapping item
  ExprPtr value;
};

struct Dict {
  std::vector<DictItem> items;
  bool trailing_comma = false;
};

struct Set {
  std::vector<Expr> elements;
  bool trailing_comma = false;
};

// One "for target in iter if cond ..." clause.
struct Comprehension {
  TextRange range;  // from "async" or "for" to the end of the last condition
  bool is_async = false;
  ExprPtr target;
  ExprPtr iter;
  std::vector<Expr> ifs;
};

struct ListComp {
  ExprPtr element;
  std::vector<Comprehension> generators;
};

struct SetComp {
  ExprPtr element;
  std::vector<Comprehension> generators;
};

struct DictComp {
  ExprPtr key;
  ExprPtr value;
  std::vector<Comprehension> generators;
};

struct GeneratorExp {
  ExprPtr element;
  std::vector<Comprehension> generators;
};

struct Await {
  ExprPtr value;
};

struct Yield {
  ExprPtr value;  // may be null
};

struct YieldFrom {
  ExprPtr value;
};

struct Compare {
  ExprPtr left;
  std::vector<CompareOperator> ops;
  std::vector<Expr> comparators;  // one per operator
};

struct Keyword {
  TextRange range;                 // "name=value" or "**value"
  std::optional<std::string> arg;  // absent for **mapping
  TextRange arg_range;
  ExprPtr value;
};

struct Call {
  ExprPtr func;
  std::vector<Expr> args;  // positional, starred ones as `Starred`
  std::vector<Keyword> keywords;
  TextRange arguments_range;  // "(" .. ")"
  bool trailing_comma = false;
};

// Literal flags of one piece of an implicitly concatenated string.
struct StringFlags {
  char quote = '\'';  // ' or "
  bool triple = false;
  bool raw = false;
  bool unicode = false;  // u prefix
  bool bytes = false;
  bool fstring = false;
  bool tstring = false;
};

// A piece of an f-string or t-string: literal text or a replacement field.
struct InterpolatedElement {
  TextRange range;  // the literal text, or a field from "{" to "}"
  bool is_literal = true;
  std::string value;  // literal: decoded text ("{{" already one brace)
  // Replacement field:
  ExprPtr expression;
  std::optional<std::string> debug_text;  // "x = " of "{x = }", as written
  char conversion = 0;                    // 's', 'r', 'a' or 0 for none
  bool has_format_spec = false;
  std::vector<InterpolatedElement> format_spec;
};

// One literal of an implicit concatenation such as 'a' f"{b}".
struct StringPart {
  TextRange range;  // prefix through closing quote
  StringFlags flags;
  std::string value;                          // plain and bytes parts
  std::vector<InterpolatedElement> elements;  // f- and t-parts
};

struct FString {
  std::vector<StringPart> parts;  // plain and f-parts in source order
};

struct TString {
  std::vector<StringPart> parts;  // t-parts only
};

struct StringLiteral {
  std::string value;  // decoded and concatenated
  std::vector<StringPart> parts;
};

struct BytesLiteral {
  std::string value;  // decoded bytes
  std::vector<StringPart> parts;
};

enum class NumberKind : uint8_t { kInteger, kFloat, kImaginary };

struct NumberLiteral {
  std::string text;  // as written (underscores and base prefix kept)
  NumberKind kind = NumberKind::kInteger;
};

struct BooleanLiteral {
  bool value = false;
};

struct NoneLiteral {};
struct EllipsisLiteral {};

struct Attribute {
  ExprPtr value;
  std::string attr;  // NFKC-normalised
  TextRange attr_range;
};

struct Subscript {
  ExprPtr value;
  ExprPtr slice;  // an expression, a `Slice`, or a `Tuple` of them
};

struct Starred {
  ExprPtr value;
};

struct Name {
  std::string id;  // NFKC-normalised; the range gives the text as written
};

struct List {
  std::vector<Expr> elements;
  bool trailing_comma = false;
};

struct Tuple {
  std::vector<Expr> elements;
  bool parenthesized = false;
  bool trailing_comma = false;
};

struct Slice {
  ExprPtr lower;  // each may be null
  ExprPtr upper;
  ExprPtr step;
};

// An IPython escape command; the parser never produces one (it only parses
// plain Python), but the kind exists for trees from other sources.
struct IpyEscapeCommand {
  std::string value;
};

// The node kinds, in this fixed order; `ExprKind` numbers them.
using ExprNode =
    std::variant<BoolOp, NamedExpr, BinOp, UnaryOp, Lambda, IfExp, Dict, Set, ListComp,
                 SetComp, DictComp, GeneratorExp, Await, Yield, YieldFrom, Compare, Call,
                 FString, TString, StringLiteral, BytesLiteral, NumberLiteral,
                 BooleanLiteral, NoneLiteral, EllipsisLiteral, Attribute, Subscript,
                 Starred, Name, List, Tuple, Slice, IpyEscapeCommand>;

enum class ExprKind : uint8_t {
  kBoolOp, kNamedExpr, kBinOp, kUnaryOp, kLambda, kIfExp, kDict, kSet, kListComp,
  kSetComp, kDictComp, kGeneratorExp, kAwait, kYield, kYieldFrom, kCompare, kCall,
  kFString, kTString, kStringLiteral, kBytesLiteral, kNumberLiteral,
  kBooleanLiteral, kNoneLiteral, kEllipsisLiteral, kAttribute, kSubscript,
  kStarred, kName, kList, kTuple, kSlice, kIpyEscapeCommand,
};

struct Expr {
  TextRange range;
  // The range including the parentheses written around this node (equal to
  // `range` when there are none), and how many pairs there are.
  TextRange outer_range;
  uint16_t paren_count = 0;
  // Height of the subtree (1 for a leaf) as computed by the parser; the
  // parser refuses trees higher than `kMaxTreeHeight`.
  uint16_t height = 1;
  ExprNode node;

  Expr() = default;
  Expr(TextRange r, ExprNode n) : range(r), outer_range(r), node(std::move(n)) {}
  // Builds the node in place, without first making a variant to move in.
  template <typename T>
  Expr(TextRange r, std::in_place_type_t<T>, T&& n)
      : range(r), outer_range(r), node(std::in_place_type<T>, std::move(n)) {}

  ExprKind kind() const { return static_cast<ExprKind>(node.index()); }
  template <typename T> T* as() { return std::get_if<T>(&node); }
  template <typename T> const T* as() const { return std::get_if<T>(&node); }

  // Boxed nodes (`ExprPtr`) come from a small per-thread stock of released
  // boxes: a parse makes and a caller drops one box per node, and the
  // general allocator spends more on boxes this size than the parse itself.
  static void* operator new(size_t size);
  static void operator delete(void* box) noexcept;
};

template <typename T>
ExprPtr make_expr(TextRange range, T node) {
  return std::make_unique<Expr>(range, std::in_place_type<T>, std::move(node));
}

// The kind's name as in CPython's `ast` where one exists ("BinOp",
// "Attribute", ...); the literal kinds have their own names.
const char* expr_kind_name(ExprKind kind);

// A one-line debug rendering naming the kind, the range and the fields, e.g.
// `Attribute { range: 0..3, attr: "b", operands: [Name { range: 0..1, id: "a" }] }`.
std::string debug_string(const Expr& expr);

// Calls `f(child)` for every direct child expression, in source order
// (`Expr&` or `const Expr&` following the argument).
template <typename E, typename F>
void for_each_child(E& expr, F&& f);
// The same for a node payload whose type is known (`BinOp`, `Call`, ...).
template <typename N, typename F>
void for_each_node_child(N& node, F&& f);

// Calls `f(parameter)` for every parameter of a lambda in declaration order:
// positional-only, positional-or-keyword, keyword-only, then *args and
// **kwargs.
template <typename P, typename F>
void for_each_parameter(P& parameters, F&& f);

}  // namespace dravo::python_syntax

#include "python_syntax/ast_children.h"

#endif  // DRAVO_PYTHON_SYNTAX_AST_H_
