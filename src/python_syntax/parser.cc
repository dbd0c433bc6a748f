/*
 * Recursive-descent parser that turns the tokenizer's output into expression trees, either one
 * evaluated expression or a run of expression statements split by ";" or newlines. Parser walks
 * the token vector in place with a cursor that hops over comments and non-logical newlines. Each
 * rule returns a node or null, and the first failure is stored in error_, which the entry points
 * turn into the returned SyntaxError. Recursion is bounded by Nest, and tree height by make.
 * expression reads a leading primary ahead and parks it in lead_ so that the precedence rules need
 * not pass it down level by level, and list-building steps recycle the boxes of moved nodes for
 * later ones.
 */
#include "python_syntax/parser.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "python_syntax/string_literal.h"
#include "python_syntax/tokenizer.h"
#include "python_syntax/unicode.h"

namespace dravo::python_syntax {
namespace {

// Whether the token is a (hard) keyword.
bool is_keyword(const Token& t) { return t.keyword != KeywordId::kNoKeyword; }

// What CPython calls a node in "cannot assign to ..." messages.
std::string expr_description(const Expr& e) {
  // Kinds not listed here, such as string and number literals, fall through to "literal".
  switch (e.kind()) {
    case ExprKind::kAttribute: return "attribute";
    case ExprKind::kSubscript: return "subscript";
    case ExprKind::kStarred: return "starred";
    case ExprKind::kName: return "name";
    case ExprKind::kList: return "list";
    case ExprKind::kTuple: return "tuple";
    case ExprKind::kLambda: return "lambda";
    case ExprKind::kCall: return "function call";
    case ExprKind::kBoolOp:
    case ExprKind::kBinOp:
    case ExprKind::kUnaryOp: return "expression";
    case ExprKind::kGeneratorExp: return "generator expression";
    case ExprKind::kYield:
    case ExprKind::kYieldFrom: return "yield expression";
    case ExprKind::kAwait: return "await expression";
    case ExprKind::kListComp: return "list comprehension";
    case ExprKind::kSetComp: return "set comprehension";
    case ExprKind::kDictComp: return "dict comprehension";
    case ExprKind::kDict: return "dict literal";
    case ExprKind::kSet: return "set display";
    case ExprKind::kFString: return "f-string expression";
    case ExprKind::kTString: return "t-string expression";
    case ExprKind::kNoneLiteral: return "None";
    // Booleans are named by their value, giving "cannot assign to True" or "cannot assign to
    // False".
    case ExprKind::kBooleanLiteral: return e.as<BooleanLiteral>()->value ? "True" : "False";
    case ExprKind::kEllipsisLiteral: return "ellipsis";
    case ExprKind::kCompare: return "comparison";
    case ExprKind::kIfExp: return "conditional expression";
    case ExprKind::kNamedExpr: return "named expression";
    default: return "literal";
  }
}

// Holds the token vector by reference, so the vector must outlive the parser; the cursor, depth
// counter and error slot are per-instance state shared by all rules.
class Parser {
 public:
  // Reads `all` in place: comments and non-logical line breaks are stepped
  // over, not copied out.
  Parser(std::string_view source, const std::vector<Token>& all) : src_(source), toks_(all) {
    // Done at construction so that cur() names a significant token before any rule runs.
    skip_trivia();
  }

  std::expected<Expr, SyntaxError> parse() {
    ExprPtr e = parse_eval();
    // A null result comes from a rule that recorded error_ through fail, so error_ holds a value
    // here.
    if (!e) return std::unexpected(*error_);
    return std::move(*e);
  }

  // Reads statements until end of file: blank newlines are skipped first, so "a; b\n\nc" gives
  // three expressions, and a ";" just before a newline or the end is accepted.
  std::expected<std::vector<Expr>, SyntaxError> parse_statements() {
    std::vector<Expr> out;
    while (true) {
      while (cur().kind == TokenKind::kNewline) advance();
      if (cur().kind == TokenKind::kEndOfFile) return out;
      // A yield is taken only as a whole statement; otherwise the statement is a tuple whose
      // elements may be starred.
      ExprPtr e = is_kw(KeywordId::kYield) ? yield_expression() : tuple_of(true);
      if (!e) return std::unexpected(*error_);
      // After a statement only ";", a newline or the end may follow; any other token is reported
      // where it stands.
      if (is_op(Op::kSemicolon)) {
        advance();
      } else if (cur().kind != TokenKind::kNewline && cur().kind != TokenKind::kEndOfFile) {
        unexpected();
        return std::unexpected(*error_);
      }
      out.push_back(std::move(*e));
    }
  }

 private:
  // ---- token access ------------------------------------------------------

  static bool is_trivia(const Token& t) {
    return t.kind == TokenKind::kComment || t.kind == TokenKind::kNonLogicalNewline;
  }
  // The token list ends with kEndOfFile, which is no trivia.
  void skip_trivia() {
    while (is_trivia(toks_[pos_])) ++pos_;
  }
  const Token& cur() const { return toks_[pos_]; }
  // The k-th significant token after the current one (the end of file past
  // the last).
  const Token& look(size_t k) const {
    // Walks forward k significant tokens, skipping trivia, but stops at the last token, so looking
    // past the end yields the end-of-file token.
    size_t p = pos_;
    for (; k > 0 && p + 1 < toks_.size(); --k) {
      ++p;
      while (is_trivia(toks_[p])) ++p;
    }
    return toks_[p];
  }
  void advance() {
    // At the last token advance does nothing, which keeps the cursor on end of file however often
    // it is called and leaves prev_end_ unchanged.
    if (pos_ + 1 >= toks_.size()) return;
    // prev_end_ takes the end of the token being left, so from() ends at the last consumed
    // significant token, never at trailing comments.
    prev_end_ = toks_[pos_].range.end;
    ++pos_;
    skip_trivia();
  }
  std::string_view text(const Token& t) const { return t.text(src_); }
  bool is_op(Op op) const { return cur().kind == TokenKind::kOperator && cur().op == op; }
  // Only name tokens carry a keyword.
  bool is_kw(KeywordId kw) const { return cur().keyword == kw; }
  // The end of the last significant token consumed.
  uint32_t prev_end() const { return prev_end_; }
  TextRange from(size_t start_tok) const { return {toks_[start_tok].range.start, prev_end()}; }

  std::nullptr_t fail(std::string description, TextRange range) {
    // Only the first error is kept: rules unwinding after a failure may call fail again, and their
    // later messages are dropped.
    if (!error_) error_ = SyntaxError{std::move(description), range};
    return nullptr;
  }

  std::nullptr_t unexpected() {
    // An indent token gets its own message instead of "invalid syntax".
    if (cur().kind == TokenKind::kIndent) return fail("unexpected indent", cur().range);
    return fail("invalid syntax", cur().range);
  }

  bool expect(Op op) {
    if (!is_op(op)) {
      unexpected();
      return false;
    }
    advance();
    return true;
  }

  // Finishes a node: computes its height and refuses overly deep trees.
  template <typename T>
  ExprPtr make(TextRange range, T payload) {
    ExprPtr e;
    // A spare box still holds a moved-from Expr, so the payload is emplaced into its variant and
    // range, outer_range and paren_count are reset; the height is recomputed below either way.
    if (spare_count_ > 0) {
      e = std::move(spares_[--spare_count_]);
      e->node.template emplace<T>(std::move(payload));
      e->range = e->outer_range = range;
      e->paren_count = 0;
    } else {
      e = make_expr(range, std::move(payload));
    }
    // Height is one more than the tallest child, so a leaf is 1 and "a + b" is 2. This also
    // catches shallow-recursion trees such as a long "a+b+c+..." chain, which binary builds in a
    // loop with each new BinOp one level taller.
    uint16_t height = 0;
    for_each_node_child(std::as_const(*std::get_if<T>(&e->node)),
                        [&](const Expr& c) { height = std::max(height, c.height); });
    e->height = static_cast<uint16_t>(height + 1);
    if (e->height > kMaxTreeHeight) return fail("expression is too deeply nested", range);
    return e;
  }

  // Moves a finished node into a list (the elements of a display, the
  // arguments of a call, the operands of a chain). Its emptied box serves
  // the next node that `make` builds, which spares an allocation and a
  // release per element; lists start with room for a few.
  void append(std::vector<Expr>& list, ExprPtr node) {
    // A list that has never held anything gets room for four before the first push.
    if (list.capacity() == 0) list.reserve(4);
    list.push_back(std::move(*node));
    // The emptied box is kept only while fewer than kSpares are held; otherwise it is freed when
    // node leaves scope.
    if (spare_count_ < kSpares) spares_[spare_count_++] = std::move(node);
  }

  // Counts recursion into nested sub-expressions.
  class Nest {
   public:
    // The count rises on construction and falls on destruction, so depth_ equals the number of
    // live Nest frames, and a failing ok() still has its increment undone.
    explicit Nest(Parser& p) : p_(p) { ++p_.depth_; }
    ~Nest() { --p_.depth_; }
    bool ok() {
      if (p_.depth_ <= kMaxNesting) return true;
      p_.fail("expression is too deeply nested", p_.cur().range);
      return false;
    }

   private:
    Parser& p_;
  };

  // Whether the current token ends a comma-separated sequence.
  bool at_sequence_end() const {
    const Token& t = cur();
    // These are the tokens that may follow a trailing comma: closers, ":" (slices, lambdas, dicts,
    // format specs), "=" and "!" (f-string fields), "in" (for targets) and the end of a line.
    if (t.kind == TokenKind::kNewline || t.kind == TokenKind::kEndOfFile) return true;
    if (t.kind == TokenKind::kName) return t.keyword == KeywordId::kIn;
    if (t.kind != TokenKind::kOperator) return false;
    switch (t.op) {
      case Op::kRParen: case Op::kRSquare: case Op::kRBrace: case Op::kColon:
      case Op::kEqual: case Op::kExclamation:
        return true;
      default:
        return false;
    }
  }

  bool at_comp_for() const {
    // "async" counts only when "for" follows it.
    return is_kw(KeywordId::kFor) || (is_kw(KeywordId::kAsync) && look(1).keyword == KeywordId::kFor);
  }

  static bool is_unparenthesized(const ExprPtr& e, ExprKind kind) {
    // A parenthesized node fails this test, so "(x := 1)" passes where a bare walrus is refused.
    return e->kind() == kind && e->paren_count == 0;
  }

  // range stays the inner expression's; each enclosing pair widens outer_range and adds one, so
  // "((a))" ends with a count of 2 and the outer parentheses as outer_range.
  static void add_parens(Expr& e, TextRange outer) {
    e.outer_range = outer;
    ++e.paren_count;
  }

  std::string identifier(const Token& t) const {
    std::string id;
    set_identifier(t, id);
    return id;
  }

  // Stores the identifier of `t` in `id`: the text itself when ASCII, its
  // NFKC form otherwise. Names are filled in where they finally stand,
  // which spares moving the text through the node's construction.
  void set_identifier(const Token& t, std::string& id) const {
    std::string_view s = text(t);
    for (char c : s) {
      // One non-ASCII byte sends the whole name through NFKC, so spellings that normalize alike
      // give the same identifier.
      if (static_cast<unsigned char>(c) >= 0x80) {
        id = nfkc(s);
        return;
      }
    }
    id.assign(s);
  }

  bool at_name() const { return cur().kind == TokenKind::kName && !is_keyword(cur()); }

  // Whether the current token, after a complete operand, continues an
  // operation on it: "**", a binary or comparison operator, or one of the
  // keywords "in", "not", "is", "and", "or" and "if".
  bool at_operator_after_operand() const {
    const Token& t = cur();
    if (t.kind == TokenKind::kName) {
      switch (t.keyword) {
        case KeywordId::kIn: case KeywordId::kNot: case KeywordId::kIs: case KeywordId::kAnd:
        case KeywordId::kOr: case KeywordId::kIf:
          return true;
        default:
          return false;
      }
    }
    if (t.kind != TokenKind::kOperator) return false;
    switch (t.op) {
      case Op::kDoubleStar: case Op::kEqEqual: case Op::kNotEqual: case Op::kLess:
      case Op::kLessEqual: case Op::kGreater: case Op::kGreaterEqual:
        return true;
      default:
        // The remaining operators "|", "^", "&", shifts, "+", "-", "*", "/", "//", "%" and "@" are
        // found by binary_operator, so a "-" after an operand reads as subtraction.
        return binary_operator().has_value();
    }
  }

  // Where the operand being read starts: at the primary read ahead of the
  // rules (see `expression`), if there is one.
  size_t operand_start() const { return lead_ ? lead_start_ : pos_; }

  // ---- entry -------------------------------------------------------------

  ExprPtr parse_eval() {
    // A leading indent is refused before anything is read.
    if (cur().kind == TokenKind::kIndent) return unexpected();
    // The whole input is one expression or an unparenthesized tuple; starred elements are not
    // accepted at this level.
    ExprPtr e = tuple_of(false);
    if (!e) return nullptr;
    while (cur().kind == TokenKind::kNewline) advance();
    if (cur().kind != TokenKind::kEndOfFile) return unexpected();
    return e;
  }

  // expression (',' expression)* [','] -- with `star`, elements may be
  // starred. Several elements or a trailing comma make a tuple.
  ExprPtr tuple_of(bool star) {
    // "a" comes back unchanged, while "a, b," gives a two-element tuple with trailing_comma set
    // whose range runs through the last comma.
    const size_t start = pos_;
    ExprPtr first = star ? star_expression() : expression();
    if (!first) return nullptr;
    if (!is_op(Op::kComma)) return first;
    Tuple tuple;
    append(tuple.elements, std::move(first));
    while (is_op(Op::kComma)) {
      advance();
      if (at_sequence_end()) {
        tuple.trailing_comma = true;
        break;
      }
      ExprPtr e = star ? star_expression() : expression();
      if (!e) return nullptr;
      append(tuple.elements, std::move(e));
    }
    return make(from(start), std::move(tuple));
  }

  ExprPtr star_expression() {
    if (!is_op(Op::kStar)) return expression();
    const size_t start = pos_;
    advance();
    // The starred operand is a bitwise_or, so "*a | b" stars the whole "a | b", while a following
    // "or" or comparison is left for the caller.
    ExprPtr value = bitwise_or();
    if (!value) return nullptr;
    return make(from(start), Starred{std::move(value)});
  }

  ExprPtr star_named_expression() {
    if (!is_op(Op::kStar)) return named_expression();
    const size_t start = pos_;
    advance();
    ExprPtr value = bitwise_or();
    if (!value) return nullptr;
    return make(from(start), Starred{std::move(value)});
  }

  ExprPtr named_expression() {
    const size_t start = pos_;
    ExprPtr e = expression();
    // A walrus is only recognized after a complete expression; without ":=" the expression is
    // returned as read.
    if (!e || !is_op(Op::kColonEqual)) return e;
    advance();
    ExprPtr value = expression();
    if (!value) return nullptr;
    return make(from(start), NamedExpr{std::move(e), std::move(value)});
  }

  ExprPtr expression() {
    // The depth check comes before the lambda test, so nested lambda bodies count toward the limit
    // too.
    Nest nest(*this);
    if (!nest.ok()) return nullptr;
    if (is_kw(KeywordId::kLambda)) return lambda();
    const size_t start = pos_;
    // Operands beginning with "not", "await" or a unary sign are not plain primaries, so they take
    // the ordinary descent without lookahead.
    if (!is_kw(KeywordId::kNot) && !is_kw(KeywordId::kAwait) && !is_op(Op::kPlus) &&
        !is_op(Op::kMinus) && !is_op(Op::kTilde)) {
      // The operand starts with a primary, which every rule below would
      // pass up unchanged unless an operator follows it: read it first, and
      // hand it down as the leftmost operand only when one does.
      ExprPtr e = primary();
      // When nothing continues the primary, as in "f(x)[0]", it is returned at once without
      // passing through the nine rules below.
      if (!e || !at_operator_after_operand()) return e;
      lead_ = std::move(e);
      lead_start_ = start;
    }
    // With lead_ set, inversion and factor skip their prefix checks and power takes lead_ as its
    // base, so the tree is the same as without lookahead.
    ExprPtr body = disjunction();
    if (!body || !is_kw(KeywordId::kIf)) return body;
    advance();
    // The test is a disjunction and the else branch a full expression, so "a if b else c if d else
    // e" nests on the right.
    ExprPtr test = disjunction();
    if (!test) return nullptr;
    if (!is_kw(KeywordId::kElse)) return fail("expected 'else' after 'if' expression", cur().range);
    advance();
    ExprPtr orelse = expression();
    if (!orelse) return nullptr;
    return make(from(start), IfExp{std::move(test), std::move(body), std::move(orelse)});
  }

  ExprPtr bool_chain(bool is_or) {
    // Captured before the first operand, since reading it can consume lead_ and move pos_.
    const size_t start = operand_start();
    ExprPtr first = is_or ? bool_chain(false) : inversion();
    const KeywordId joiner = is_or ? KeywordId::kOr : KeywordId::kAnd;
    if (!first || !is_kw(joiner)) return first;
    BoolOp op{is_or ? BoolOperator::kOr : BoolOperator::kAnd, {}};
    // Repeated joiners flatten into one node: "a or b or c" is one BoolOp with three values, each
    // an and-chain.
    append(op.values, std::move(first));
    while (is_kw(joiner)) {
      advance();
      ExprPtr next = is_or ? bool_chain(false) : inversion();
      if (!next) return nullptr;
      append(op.values, std::move(next));
    }
    return make(from(start), std::move(op));
  }

  ExprPtr disjunction() { return bool_chain(true); }

  ExprPtr inversion() {
    // With lead_ set the operand begins with a primary, so no "not" prefix can stand here.
    if (lead_ || !is_kw(KeywordId::kNot)) return comparison();
    Nest nest(*this);
    if (!nest.ok()) return nullptr;
    const size_t start = pos_;
    advance();
    // Recursing lets "not not a" nest two UnaryOps.
    ExprPtr operand = inversion();
    if (!operand) return nullptr;
    return make(from(start), UnaryOp{UnaryOperator::kNot, std::move(operand)});
  }

  // Reads a comparison operator at the current token, consuming it.
  std::optional<CompareOperator> compare_operator() {
    // Symbol operators are consumed only when they are comparisons; any other operator is left in
    // place.
    const Token& t = cur();
    if (t.kind == TokenKind::kOperator) {
      std::optional<CompareOperator> op;
      switch (t.op) {
        case Op::kEqEqual: op = CompareOperator::kEq; break;
        case Op::kNotEqual: op = CompareOperator::kNotEq; break;
        case Op::kLess: op = CompareOperator::kLt; break;
        case Op::kLessEqual: op = CompareOperator::kLtE; break;
        case Op::kGreater: op = CompareOperator::kGt; break;
        case Op::kGreaterEqual: op = CompareOperator::kGtE; break;
        default: break;
      }
      if (op) advance();
      return op;
    }
    if (is_kw(KeywordId::kIn)) {
      advance();
      return CompareOperator::kIn;
    }
    // A "not" without "in" after it is left unconsumed for the caller.
    if (is_kw(KeywordId::kNot) && look(1).keyword == KeywordId::kIn) {
      advance();
      advance();
      return CompareOperator::kNotIn;
    }
    if (is_kw(KeywordId::kIs)) {
      advance();
      // "is not" is two tokens read as one operator.
      if (is_kw(KeywordId::kNot)) {
        advance();
        return CompareOperator::kIsNot;
      }
      return CompareOperator::kIs;
    }
    return std::nullopt;
  }

  ExprPtr comparison() {
    const size_t start = operand_start();
    ExprPtr left = bitwise_or();
    if (!left) return nullptr;
    Compare cmp;
    // Chains stay flat: "a < b < c" is one Compare with ops [<, <] and comparators [b, c].
    while (auto op = compare_operator()) {
      ExprPtr right = bitwise_or();
      if (!right) return nullptr;
      cmp.ops.push_back(*op);
      append(cmp.comparators, std::move(right));
    }
    // Without any comparison operator the operand is returned as it is.
    if (cmp.ops.empty()) return left;
    cmp.left = std::move(left);
    return make(from(start), std::move(cmp));
  }

  // The binary operator at the current token and its precedence level
  // (0 = "|", 1 = "^", 2 = "&", 3 = shifts, 4 = "+" "-", 5 = "*" "/" "//"
  // "%" "@"), if any.
  struct BinaryOperatorAt {
    BinaryOperator op;
    int level;
  };
  std::optional<BinaryOperatorAt> binary_operator() const {
    if (cur().kind != TokenKind::kOperator) return std::nullopt;
    switch (cur().op) {
      case Op::kVBar: return BinaryOperatorAt{BinaryOperator::kBitOr, 0};
      case Op::kCircumflex: return BinaryOperatorAt{BinaryOperator::kBitXor, 1};
      case Op::kAmper: return BinaryOperatorAt{BinaryOperator::kBitAnd, 2};
      case Op::kLeftShift: return BinaryOperatorAt{BinaryOperator::kLShift, 3};
      case Op::kRightShift: return BinaryOperatorAt{BinaryOperator::kRShift, 3};
      case Op::kPlus: return BinaryOperatorAt{BinaryOperator::kAdd, 4};
      case Op::kMinus: return BinaryOperatorAt{BinaryOperator::kSub, 4};
      case Op::kStar: return BinaryOperatorAt{BinaryOperator::kMult, 5};
      case Op::kSlash: return BinaryOperatorAt{BinaryOperator::kDiv, 5};
      case Op::kDoubleSlash: return BinaryOperatorAt{BinaryOperator::kFloorDiv, 5};
      case Op::kPercent: return BinaryOperatorAt{BinaryOperator::kMod, 5};
      case Op::kAt: return BinaryOperatorAt{BinaryOperator::kMatMult, 5};
      default: return std::nullopt;
    }
  }

  // The binary operators of level `level` and above, all left-associative,
  // by precedence climbing: the same tree as one rule per level, without
  // passing every operand down through six of them.
  ExprPtr binary(int level) {
    // Every BinOp built here starts at the leftmost operand, since start is taken once.
    const size_t start = operand_start();
    ExprPtr left = factor();
    if (!left) return nullptr;
    while (true) {
      const std::optional<BinaryOperatorAt> op = binary_operator();
      // Example "a - b * c + d": "-" (level 4) calls binary(5), which takes "b * c" and stops at
      // "+" because 4 < 5; the loop then adds d, giving (a - (b * c)) + d. Requiring a strictly
      // higher level on the right keeps operators left-associative.
      if (!op || op->level < level) return left;
      advance();
      ExprPtr right = binary(op->level + 1);
      if (!right) return nullptr;
      left = make(from(start), BinOp{std::move(left), op->op, std::move(right)});
      // make can fail on tree height, which ends the loop.
      if (!left) return nullptr;
    }
  }

  ExprPtr bitwise_or() { return binary(0); }

  ExprPtr factor() {
    // A lead_ operand is a primary, so it has no unary prefix.
    if (lead_) return power();
    std::optional<UnaryOperator> op;
    if (is_op(Op::kPlus)) op = UnaryOperator::kUAdd;
    if (is_op(Op::kMinus)) op = UnaryOperator::kUSub;
    if (is_op(Op::kTilde)) op = UnaryOperator::kInvert;
    if (!op) return power();
    Nest nest(*this);
    if (!nest.ok()) return nullptr;
    const size_t start = pos_;
    advance();
    // The operand is itself a factor, so "-x ** 2" reads as -(x ** 2), since power binds the "**"
    // first.
    ExprPtr operand = factor();
    if (!operand) return nullptr;
    return make(from(start), UnaryOp{*op, std::move(operand)});
  }

  ExprPtr power() {
    const size_t start = operand_start();
    ExprPtr base;
    if (lead_) {
      base = std::move(lead_);
    } else if (is_kw(KeywordId::kAwait)) {
      advance();
      // The awaited value is a primary, so "await a ** b" is (await a) ** b.
      ExprPtr value = primary();
      if (!value) return nullptr;
      base = make(from(start), Await{std::move(value)});
    } else {
      base = primary();
    }
    if (!base || !is_op(Op::kDoubleStar)) return base;
    // The exponent is a factor and reaches power again, so "a ** b ** c" groups as a ** (b ** c)
    // and "2 ** -1" is allowed.
    Nest nest(*this);  // "**" binds to the right: each one recurses
    if (!nest.ok()) return nullptr;
    advance();
    ExprPtr exponent = factor();
    if (!exponent) return nullptr;
    return make(from(start), BinOp{std::move(base), BinaryOperator::kPow, std::move(exponent)});
  }

  // ---- primaries ---------------------------------------------------------

  ExprPtr primary() {
    const size_t start = pos_;
    ExprPtr e = atom();
    // Postfix trailers loop left to right, so "a.b(c)[d]" nests attribute, call and subscript,
    // each spanning from the atom's start.
    while (e) {
      if (is_op(Op::kDot)) {
        advance();
        if (!at_name()) return unexpected();
        const Token name = cur();
        advance();
        e = make(from(start), Attribute{std::move(e), {}, name.range});
        // The name is filled in after make, which can return null.
        if (e) set_identifier(name, e->as<Attribute>()->attr);
      } else if (is_op(Op::kLParen)) {
        e = call(start, std::move(e));
      } else if (is_op(Op::kLSquare)) {
        e = subscript(start, std::move(e));
      } else {
        break;
      }
    }
    return e;
  }

  ExprPtr call(size_t start, ExprPtr func) {
    const size_t lparen = pos_;
    advance();
    Call c;
    c.func = std::move(func);
    bool seen_keyword = false;
    bool seen_double_star = false;
    // Each argument must be followed by "," or ")"; the closing parenthesis is consumed after the
    // loop.
    while (!is_op(Op::kRParen)) {
      const size_t arg_start = pos_;
      if (is_op(Op::kStar)) {
        advance();
        ExprPtr value = expression();
        if (!value) return nullptr;
        // "*x" is refused after "**y" but allowed after keyword arguments, as in Python.
        if (seen_double_star) {
          return fail("iterable argument unpacking follows keyword argument unpacking",
                      from(arg_start));
        }
        ExprPtr starred = make(from(arg_start), Starred{std::move(value)});
        if (!starred) return nullptr;
        append(c.args, std::move(starred));
      } else if (is_op(Op::kDoubleStar)) {
        advance();
        ExprPtr value = expression();
        if (!value) return nullptr;
        // A "**" entry is a keyword with no name.
        c.keywords.push_back(Keyword{from(arg_start), std::nullopt, {}, std::move(value)});
        seen_double_star = true;
      } else if (cur().kind == TokenKind::kName && look(1).kind == TokenKind::kOperator &&
                 look(1).op == Op::kEqual) {
        const Token name = cur();
        const std::string_view n = text(name);
        // These three are checked before the keyword test so that they get CPython's "cannot
        // assign to" message.
        if (n == "True" || n == "False" || n == "None") {
          return fail("cannot assign to " + std::string(n), name.range);
        }
        if (is_keyword(name)) return unexpected();
        advance();
        advance();
        ExprPtr value = expression();
        if (!value) return nullptr;
        c.keywords.push_back(Keyword{from(arg_start), identifier(name), name.range,
                                     std::move(value)});
        seen_keyword = true;
      } else {
        ExprPtr e = named_expression();
        if (!e) return nullptr;
        // An unparenthesized generator may only be the sole argument: earlier arguments or
        // anything but ")" after it fail, so "f(x for x in y, 1)" is refused.
        if (at_comp_for()) {
          if (!c.args.empty() || !c.keywords.empty()) {
            return fail("Generator expression must be parenthesized", from(arg_start));
          }
          GeneratorExp gen{std::move(e), {}};
          if (!comprehension_clauses(gen.generators)) return nullptr;
          if (!is_op(Op::kRParen)) {
            return fail("Generator expression must be parenthesized", from(arg_start));
          }
          // The generator's range spans the call's parentheses, from "(" through ")"; the loop
          // breaks with ")" still current.
          ExprPtr g = make(TextRange{toks_[lparen].range.start, cur().range.end}, std::move(gen));
          if (!g) return nullptr;
          append(c.args, std::move(g));
          break;
        }
        // A non-name before "=", as in "f(a.b=1)", is refused with CPython's assignment hint.
        if (is_op(Op::kEqual)) {
          return fail("expression cannot contain assignment, perhaps you meant \"==\"?",
                      TextRange{toks_[arg_start].range.start, cur().range.end});
        }
        if (seen_double_star) {
          return fail("positional argument follows keyword argument unpacking", from(arg_start));
        }
        if (seen_keyword) {
          return fail("positional argument follows keyword argument", from(arg_start));
        }
        append(c.args, std::move(e));
      }
      if (is_op(Op::kComma)) {
        advance();
        // trailing_comma is set only when ")" directly follows the comma.
        if (is_op(Op::kRParen)) c.trailing_comma = true;
      } else if (!is_op(Op::kRParen)) {
        return unexpected();
      }
    }
    advance();
    // arguments_range covers "(" through ")"; the call's own range starts at the callee.
    c.arguments_range = from(lparen);
    return make(from(start), std::move(c));
  }

  ExprPtr subscript(size_t start, ExprPtr value) {
    advance();
    const size_t slice_start = pos_;
    ExprPtr first = slice_item();
    if (!first) return nullptr;
    ExprPtr slice;
    // "a[1, 2]" makes a tuple slice whose range excludes the brackets, and "a[1,]" a one-element
    // tuple with a trailing comma.
    if (is_op(Op::kComma)) {
      Tuple tuple;
      append(tuple.elements, std::move(first));
      while (is_op(Op::kComma)) {
        advance();
        if (is_op(Op::kRSquare)) {
          tuple.trailing_comma = true;
          break;
        }
        ExprPtr e = slice_item();
        if (!e) return nullptr;
        append(tuple.elements, std::move(e));
      }
      slice = make(from(slice_start), std::move(tuple));
    } else if (is_unparenthesized(first, ExprKind::kStarred)) {
      const TextRange r = first->range;
      Tuple tuple;
      append(tuple.elements, std::move(first));
      slice = make(r, std::move(tuple));
    } else {
      slice = std::move(first);
    }
    // !slice covers a make that failed on height.
    if (!slice || !expect(Op::kRSquare)) return nullptr;
    return make(from(start), Subscript{std::move(value), std::move(slice)});
  }

  bool at_slice_part_end() const {
    return is_op(Op::kColon) || is_op(Op::kComma) || is_op(Op::kRSquare);
  }

  ExprPtr slice_item() {
    const size_t start = pos_;
    if (is_op(Op::kStar)) {
      advance();
      // A starred index takes a full expression, unlike star_expression's bitwise_or operand.
      ExprPtr value = expression();
      if (!value) return nullptr;
      return make(from(start), Starred{std::move(value)});
    }
    ExprPtr lower;
    if (!is_op(Op::kColon)) {
      lower = named_expression();
      if (!lower || !is_op(Op::kColon)) return lower;
      // "a[x := 1]" is allowed, but an unparenthesized walrus cannot be a slice bound as in "a[x
      // := 1:2]".
      if (is_unparenthesized(lower, ExprKind::kNamedExpr)) return unexpected();
    }
    advance();
    Slice s{std::move(lower), nullptr, nullptr};
    // Each bound is optional: "a[:]", "a[1:]", "a[::2]" and "a[1:2:3]" are all accepted.
    if (!at_slice_part_end()) {
      s.upper = expression();
      if (!s.upper) return nullptr;
    }
    if (is_op(Op::kColon)) {
      advance();
      if (!is_op(Op::kComma) && !is_op(Op::kRSquare)) {
        s.step = expression();
        if (!s.step) return nullptr;
      }
    }
    return make(from(start), std::move(s));
  }

  ExprPtr atom() {
    // Copied because advance moves the cursor off it before it is used.
    const Token t = cur();
    const size_t start = pos_;
    switch (t.kind) {
      case TokenKind::kName: {
        // True, False and None are keyword tokens, so they become literals before keywords in
        // general are refused.
        if (t.keyword == KeywordId::kTrue || t.keyword == KeywordId::kFalse) {
          advance();
          return make(t.range, BooleanLiteral{t.keyword == KeywordId::kTrue});
        }
        if (t.keyword == KeywordId::kNone) {
          advance();
          return make(t.range, NoneLiteral{});
        }
        if (is_keyword(t)) return unexpected();
        advance();
        ExprPtr name = make(t.range, Name{});
        if (name) set_identifier(t, name->as<Name>()->id);
        return name;
      }
      case TokenKind::kNumber: {
        advance();
        // The kind is derived from the token text, which is then copied in after make succeeds.
        ExprPtr number = make(t.range, NumberLiteral{{}, number_kind(text(t))});
        if (number) number->as<NumberLiteral>()->text.assign(text(t));
        return number;
      }
      case TokenKind::kString:
      case TokenKind::kFStringStart:
      case TokenKind::kTStringStart:
        // strings() reads every adjacent string token, so implicit concatenation ends up as one
        // node.
        return strings();
      case TokenKind::kOperator:
        switch (t.op) {
          case Op::kLParen: return paren_atom(start);
          case Op::kLSquare: return list_atom(start);
          case Op::kLBrace: return brace_atom(start);
          case Op::kEllipsis:
            advance();
            return make(t.range, EllipsisLiteral{});
          default: break;
        }
        break;
      default:
        break;
    }
    return unexpected();
  }

  static NumberKind number_kind(std::string_view s) {
    // OR-ing 0x20 lowercases letters; digits already have that bit set. Examples: "1j" and "1.5J"
    // are imaginary, "1e5" is a float, and "0x1E" stays an integer because a base prefix keeps its
    // "E" from marking a float.
    const char last = s.back() | 0x20;
    const bool based = s.size() > 1 && s[0] == '0' &&
                       ((s[1] | 0x20) == 'x' || (s[1] | 0x20) == 'o' || (s[1] | 0x20) == 'b');
    if (last == 'j') return NumberKind::kImaginary;
    if (!based && s.find_first_of(".eE") != std::string_view::npos) return NumberKind::kFloat;
    return NumberKind::kInteger;
  }

  // Rejects a starred element where only a plain expression may stand.
  bool refuse_starred(const ExprPtr& e, const char* message) {
    // A parenthesized starred passes here.
    if (is_unparenthesized(e, ExprKind::kStarred)) {
      fail(message, e->range);
      return false;
    }
    return true;
  }

  // After the first element of a display: the remaining comma-separated
  // elements up to `closer` (not consumed).
  bool sequence_rest(std::vector<Expr>& elements, Op closer, bool* trailing) {
    // The closer is only checked, never consumed; *trailing is set only when the closer comes
    // right after a comma.
    while (is_op(Op::kComma)) {
      advance();
      if (is_op(closer)) {
        *trailing = true;
        break;
      }
      ExprPtr e = star_named_expression();
      if (!e) return false;
      append(elements, std::move(e));
    }
    return true;
  }

  ExprPtr paren_atom(size_t start) {
    advance();
    if (is_op(Op::kRParen)) {
      advance();
      return make(from(start), Tuple{{}, true, false});
    }
    // A yield may stand directly inside parentheses; the parentheses are recorded on the yield
    // node.
    if (is_kw(KeywordId::kYield)) {
      ExprPtr y = yield_expression();
      if (!y || !expect(Op::kRParen)) return nullptr;
      add_parens(*y, from(start));
      return y;
    }
    ExprPtr first = star_named_expression();
    if (!first) return nullptr;
    // "(x for x in y)" becomes a generator whose range includes the parentheses; a starred element
    // is refused.
    if (at_comp_for()) {
      if (!refuse_starred(first, "iterable unpacking cannot be used in comprehension")) {
        return nullptr;
      }
      GeneratorExp gen{std::move(first), {}};
      if (!comprehension_clauses(gen.generators) || !expect(Op::kRParen)) return nullptr;
      return make(from(start), std::move(gen));
    }
    // "(a,)" and "(a, b)" build a tuple whose own range includes the parentheses, so add_parens is
    // not used.
    if (is_op(Op::kComma)) {
      Tuple tuple{{}, true, false};
      append(tuple.elements, std::move(first));
      if (!sequence_rest(tuple.elements, Op::kRParen, &tuple.trailing_comma) ||
          !expect(Op::kRParen)) {
        return nullptr;
      }
      return make(from(start), std::move(tuple));
    }
    // ")" is consumed before the starred check, so "(*a)" is refused even though the parentheses
    // close.
    if (!expect(Op::kRParen)) return nullptr;
    if (!refuse_starred(first, "cannot use starred expression here")) return nullptr;
    add_parens(*first, from(start));
    return first;
  }

  ExprPtr list_atom(size_t start) {
    advance();
    if (is_op(Op::kRSquare)) {
      advance();
      return make(from(start), List{});
    }
    ExprPtr first = star_named_expression();
    if (!first) return nullptr;
    // A comprehension takes the place of a list when "for" follows the first element.
    if (at_comp_for()) {
      if (!refuse_starred(first, "iterable unpacking cannot be used in comprehension")) {
        return nullptr;
      }
      ListComp comp{std::move(first), {}};
      if (!comprehension_clauses(comp.generators) || !expect(Op::kRSquare)) return nullptr;
      return make(from(start), std::move(comp));
    }
    List list;
    append(list.elements, std::move(first));
    if (!sequence_rest(list.elements, Op::kRSquare, &list.trailing_comma) ||
        !expect(Op::kRSquare)) {
      return nullptr;
    }
    return make(from(start), std::move(list));
  }

  ExprPtr brace_atom(size_t start) {
    advance();
    if (is_op(Op::kRBrace)) {
      advance();
      return make(from(start), Dict{});
    }
    Dict dict;
    // A leading "**" makes a dict; its operand is a bitwise_or, and "{**a for ...}" is refused.
    if (is_op(Op::kDoubleStar)) {
      advance();
      ExprPtr value = bitwise_or();
      if (!value) return nullptr;
      if (at_comp_for()) {
        return fail("dict unpacking cannot be used in dict comprehension", value->range);
      }
      // A null key marks a "**" unpacking entry.
      dict.items.push_back(DictItem{nullptr, std::move(value)});
      return dict_rest(start, std::move(dict));
    }
    ExprPtr first = star_named_expression();
    if (!first) return nullptr;
    // A colon after the first element makes a dict; an unparenthesized starred or walrus key is
    // refused as invalid syntax.
    if (is_op(Op::kColon)) {
      if (is_unparenthesized(first, ExprKind::kStarred) ||
          is_unparenthesized(first, ExprKind::kNamedExpr)) {
        return fail("invalid syntax", first->range);
      }
      advance();
      ExprPtr value = expression();
      if (!value) return nullptr;
      // "{k: v for ...}" becomes a dict comprehension, otherwise a dict whose remaining entries
      // dict_rest reads.
      if (at_comp_for()) {
        DictComp comp{std::move(first), std::move(value), {}};
        if (!comprehension_clauses(comp.generators) || !expect(Op::kRBrace)) return nullptr;
        return make(from(start), std::move(comp));
      }
      dict.items.push_back(DictItem{std::move(first), std::move(value)});
      return dict_rest(start, std::move(dict));
    }
    // Without a colon the braces hold a set or set comprehension.
    if (at_comp_for()) {
      if (!refuse_starred(first, "iterable unpacking cannot be used in comprehension")) {
        return nullptr;
      }
      SetComp comp{std::move(first), {}};
      if (!comprehension_clauses(comp.generators) || !expect(Op::kRBrace)) return nullptr;
      return make(from(start), std::move(comp));
    }
    Set set;
    append(set.elements, std::move(first));
    if (!sequence_rest(set.elements, Op::kRBrace, &set.trailing_comma) ||
        !expect(Op::kRBrace)) {
      return nullptr;
    }
    return make(from(start), std::move(set));
  }

  ExprPtr dict_rest(size_t start, Dict dict) {
    while (is_op(Op::kComma)) {
      advance();
      if (is_op(Op::kRBrace)) {
        dict.trailing_comma = true;
        break;
      }
      if (is_op(Op::kDoubleStar)) {
        advance();
        ExprPtr value = bitwise_or();
        if (!value) return nullptr;
        dict.items.push_back(DictItem{nullptr, std::move(value)});
        continue;
      }
      // Later keys are plain expressions, so starred entries after the first are refused.
      ExprPtr key = expression();
      if (!key || !expect(Op::kColon)) return nullptr;
      ExprPtr value = expression();
      if (!value) return nullptr;
      dict.items.push_back(DictItem{std::move(key), std::move(value)});
    }
    if (!expect(Op::kRBrace)) return nullptr;
    return make(from(start), std::move(dict));
  }

  // ---- comprehensions ----------------------------------------------------

  bool comprehension_clauses(std::vector<Comprehension>& out) {
    // Consecutive "for" clauses are read into one list, each with any number of "if" filters.
    while (at_comp_for()) {
      const size_t start = pos_;
      Comprehension c;
      if (is_kw(KeywordId::kAsync)) {
        c.is_async = true;
        advance();
      }
      // Consumes "for" itself.
      advance();
      c.target = star_targets();
      if (!c.target) return false;
      if (!is_kw(KeywordId::kIn)) {
        unexpected();
        return false;
      }
      advance();
      // The iterable and each filter are disjunctions, so in "for x in a if b" the "if" starts a
      // filter, not a conditional expression.
      c.iter = disjunction();
      if (!c.iter) return false;
      while (is_kw(KeywordId::kIf)) {
        advance();
        ExprPtr cond = disjunction();
        if (!cond) return false;
        append(c.ifs, std::move(cond));
      }
      // Each clause's range runs from "for" or "async" to its last filter.
      c.range = from(start);
      out.push_back(std::move(c));
    }
    return true;
  }

  ExprPtr star_targets() {
    const size_t start = pos_;
    ExprPtr first = star_target();
    if (!first || !is_op(Op::kComma)) return first;
    Tuple tuple;
    append(tuple.elements, std::move(first));
    while (is_op(Op::kComma)) {
      advance();
      // A trailing comma is allowed before "in", as in "for x, in y".
      if (is_kw(KeywordId::kIn)) {
        tuple.trailing_comma = true;
        break;
      }
      ExprPtr e = star_target();
      if (!e) return nullptr;
      append(tuple.elements, std::move(e));
    }
    return make(from(start), std::move(tuple));
  }

  ExprPtr star_target() {
    ExprPtr e = star_named_expression_no_walrus();
    // Targets are read as expressions first and validated afterwards.
    if (!e || !check_target(*e)) return nullptr;
    return e;
  }

  ExprPtr star_named_expression_no_walrus() {
    if (!is_op(Op::kStar)) return bitwise_or();
    const size_t start = pos_;
    advance();
    // A second star straight after the first is refused.
    if (is_op(Op::kStar)) return unexpected();
    ExprPtr value = bitwise_or();
    if (!value) return nullptr;
    return make(from(start), Starred{std::move(value)});
  }

  // Names, attributes and subscripts are targets; starred, tuple and list targets are checked
  // element by element, so "for f() in y" fails with "cannot assign to function call".
  bool check_target(const Expr& e) {
    switch (e.kind()) {
      case ExprKind::kName:
      case ExprKind::kAttribute:
      case ExprKind::kSubscript:
        return true;
      case ExprKind::kStarred:
        return check_target(*e.as<Starred>()->value);
      case ExprKind::kTuple:
        for (const Expr& el : e.as<Tuple>()->elements) {
          if (!check_target(el)) return false;
        }
        return true;
      case ExprKind::kList:
        for (const Expr& el : e.as<List>()->elements) {
          if (!check_target(el)) return false;
        }
        return true;
      default:
        fail("cannot assign to " + expr_description(e), e.range);
        return false;
    }
  }

  // ---- lambda and yield --------------------------------------------------

  ExprPtr lambda() {
    const size_t start = pos_;
    advance();
    Lambda l;
    // "lambda: 0" has no parameters to read.
    if (!is_op(Op::kColon) && !parameters(l.parameters)) return nullptr;
    // Directly inside a replacement field, the colon opens the format spec.
    if (const char kind = cur().opens_format_spec) {
      fail(std::string(kind == 't' ? "t" : "f") +
               "-string: lambda expressions are not allowed without parentheses",
           TextRange{toks_[start].range.start, cur().range.end});
      return nullptr;
    }
    if (!expect(Op::kColon)) return nullptr;
    l.body = expression();
    if (!l.body) return nullptr;
    return make(from(start), std::move(l));
  }

  bool parameters(Parameters& p) {
    bool seen_default = false;
    bool seen_slash = false;
    bool seen_star = false;
    bool bare_star = false;
    while (true) {
      if (is_op(Op::kSlash)) {
        // "/" needs at least one positional before it and may not follow another "/" or "*".
        if (seen_slash || seen_star || p.args.empty()) {
          unexpected();
          return false;
        }
        // The positionals read so far become positional-only; clear() leaves args empty after the
        // move.
        p.posonly = std::move(p.args);
        p.args.clear();
        seen_slash = true;
        advance();
      } else if (is_op(Op::kStar)) {
        if (seen_star) {
          fail("* argument may appear only once", cur().range);
          return false;
        }
        seen_star = true;
        advance();
        // "*name" gives a vararg; a bare "*" only marks later parameters as keyword-only.
        if (at_name()) {
          p.vararg = std::make_unique<Parameter>(Parameter{identifier(cur()), cur().range, nullptr});
          advance();
        } else {
          bare_star = true;
        }
      } else if (is_op(Op::kDoubleStar)) {
        advance();
        if (!at_name()) {
          unexpected();
          return false;
        }
        p.kwarg = std::make_unique<Parameter>(Parameter{identifier(cur()), cur().range, nullptr});
        advance();
        // "**name" must be last: only an optional comma and then the colon may follow.
        if (is_op(Op::kComma)) {
          advance();
          p.trailing_comma = true;
        }
        if (!is_op(Op::kColon)) {
          fail("arguments cannot follow var-keyword argument", cur().range);
          return false;
        }
        break;
      } else if (at_name()) {
        Parameter param{identifier(cur()), cur().range, nullptr};
        advance();
        if (is_op(Op::kEqual)) {
          advance();
          param.default_value = expression();
          if (!param.default_value) return false;
          // Defaults matter only before "*": in "lambda a=1, *, b: 0", b may lack one, while
          // "lambda a=1, b: 0" fails.
          if (!seen_star) seen_default = true;
        } else if (seen_default && !seen_star) {
          fail("parameter without a default follows parameter with a default", param.range);
          return false;
        }
        (seen_star ? p.kwonly : p.args).push_back(std::move(param));
      } else {
        unexpected();
        return false;
      }
      if (is_op(Op::kComma)) {
        advance();
        // A comma followed directly by the colon ends the list with trailing_comma set.
        if (is_op(Op::kColon)) {
          p.trailing_comma = true;
          break;
        }
      } else if (is_op(Op::kColon)) {
        break;
      } else {
        unexpected();
        return false;
      }
    }
    // "lambda *: 0" and "lambda *, : 0" both fail since nothing keyword-only follows the bare
    // star.
    if (bare_star && p.kwonly.empty()) {
      fail("named arguments must follow bare *", cur().range);
      return false;
    }
    return true;
  }

  ExprPtr yield_expression() {
    const size_t start = pos_;
    advance();
    if (is_kw(KeywordId::kFrom)) {
      advance();
      // The value of "yield from" is a single expression, not a tuple.
      ExprPtr value = expression();
      if (!value) return nullptr;
      return make(from(start), YieldFrom{std::move(value)});
    }
    // "yield" alone is bare when a sequence end follows, except before "in", which tuple_of then
    // reports as an error.
    if (at_sequence_end() && !is_kw(KeywordId::kIn)) return make(from(start), Yield{});
    ExprPtr value = tuple_of(true);
    if (!value) return nullptr;
    return make(from(start), Yield{std::move(value)});
  }

  // ---- strings -----------------------------------------------------------

  // The source between two offsets with its comments left out (the text of
  // a self-documenting field, which keeps its line breaks but not comments).
  std::string text_without_comments(uint32_t start, uint32_t end) const {
    std::string out;
    uint32_t pos = start;
    // lower_bound relies on the tokens being in source order; it finds the first token starting at
    // or after start.
    auto it = std::lower_bound(toks_.begin(), toks_.end(), start,
                               [](const Token& t, uint32_t at) { return t.range.start < at; });
    for (; it != toks_.end() && it->range.start < end; ++it) {
      if (it->kind != TokenKind::kComment) continue;
      // Comments lying wholly inside the span are cut out; one reaching past end stops the scan.
      if (it->range.end > end) break;
      out.append(src_.substr(pos, it->range.start - pos));
      pos = it->range.end;
    }
    out.append(src_.substr(pos, end - pos));
    return out;
  }

  ExprPtr strings() {
    const size_t start = pos_;
    std::vector<StringPart> parts;
    while (true) {
      const TokenKind k = cur().kind;
      if (k == TokenKind::kString) {
        if (!plain_part(parts)) return nullptr;
      } else if (k == TokenKind::kFStringStart || k == TokenKind::kTStringStart) {
        if (!interpolated_part(parts)) return nullptr;
      } else {
        break;
      }
    }
    const TextRange range = from(start);
    bool any_bytes = false, any_plain = false, any_f = false, any_t = false;
    for (const StringPart& p : parts) {
      any_bytes |= p.flags.bytes;
      any_f |= p.flags.fstring;
      any_t |= p.flags.tstring;
      any_plain |= !p.flags.bytes && !p.flags.fstring && !p.flags.tstring;
    }
    // "b'a' 'b'" is allowed but "b'a' 'b' f'{x}'" fails; bytes mixed with t-strings is caught here
    // first.
    if (any_bytes && (any_plain || any_f || any_t)) {
      return fail("cannot mix bytes and nonbytes literals", range);
    }
    if (any_t && (any_plain || any_f)) {
      return fail("cannot mix t-string literals with string or bytes literals", range);
    }
    // F- and t-strings keep their parts; plain and bytes literals also get the concatenated
    // decoded value, so "'a' 'b'" has value "ab".
    if (any_t) return make(range, TString{std::move(parts)});
    if (any_f) return make(range, FString{std::move(parts)});
    std::string value;
    for (const StringPart& p : parts) value += p.value;
    if (any_bytes) return make(range, BytesLiteral{std::move(value), std::move(parts)});
    return make(range, StringLiteral{std::move(value), std::move(parts)});
  }

  bool plain_part(std::vector<StringPart>& parts) {
    const Token t = cur();
    advance();
    const std::string_view s = text(t);
    size_t open = 0;
    StringPart part;
    part.range = t.range;
    // open is the length of the prefix and opening quotes; the body is what lies between them and
    // the one or three closing quotes, so for "rb'x'" open is 3 and the body is "x".
    part.flags = opening_flags(s, &open);
    const size_t close = part.flags.triple ? 3 : 1;
    // The body's source offset is passed so that decoding errors point into the source.
    auto value = decode_string_body(s.substr(open, s.size() - open - close),
                                    t.range.start + static_cast<uint32_t>(open), part.flags,
                                    false);
    if (!value) {
      fail(value.error().description, value.error().range);
      return false;
    }
    part.value = std::move(*value);
    parts.push_back(std::move(part));
    return true;
  }

  bool interpolated_part(std::vector<StringPart>& parts) {
    const Token start = cur();
    advance();
    size_t open = 0;
    StringPart part;
    part.flags = opening_flags(text(start), &open);
    const TokenKind middle = part.flags.fstring ? TokenKind::kFStringMiddle
                                                : TokenKind::kTStringMiddle;
    const TokenKind end = part.flags.fstring ? TokenKind::kFStringEnd : TokenKind::kTStringEnd;
    // Between the start and end tokens come literal middles and fields, in any order and number.
    while (cur().kind != end) {
      if (cur().kind == middle) {
        if (!literal_element(part.flags, true, part.elements)) return false;
      } else if (is_op(Op::kLBrace)) {
        if (!replacement_field(part.flags, part.elements)) return false;
      } else {
        unexpected();
        return false;
      }
    }
    // The part spans from the start token through the end token.
    part.range = TextRange{start.range.start, cur().range.end};
    advance();
    parts.push_back(std::move(part));
    return true;
  }

  bool literal_element(const StringFlags& flags, bool doubled_braces,
                       std::vector<InterpolatedElement>& out) {
    const Token t = cur();
    advance();
    // doubled_braces is true in a string body, where "{{" stands for "{", and false in a format
    // spec.
    auto value = decode_string_body(text(t), t.range.start, flags, doubled_braces);
    if (!value) {
      fail(value.error().description, value.error().range);
      return false;
    }
    InterpolatedElement el;
    el.range = t.range;
    el.value = std::move(*value);
    out.push_back(std::move(el));
    return true;
  }

  bool replacement_field(const StringFlags& flags, std::vector<InterpolatedElement>& out) {
    const std::string kind = flags.fstring ? "f-string" : "t-string";
    const Token lbrace = cur();
    advance();
    if (is_op(Op::kRBrace)) {
      fail(kind + ": valid expression required before '}'", cur().range);
      return false;
    }
    InterpolatedElement el;
    el.is_literal = false;
    // A field holds a yield or a tuple that may be starred, so "f'{a, b}'" is accepted.
    el.expression = is_kw(KeywordId::kYield) ? yield_expression() : tuple_of(true);
    if (!el.expression) return false;
    if (is_op(Op::kEqual)) {
      advance();
      // The text runs from just after "{" to the token after "=", keeping blanks: "{x = }" gives
      // "x = ".
      el.debug_text = text_without_comments(lbrace.range.end, cur().range.start);
    }
    if (is_op(Op::kExclamation)) {
      const Token bang = cur();
      advance();
      if (cur().kind != TokenKind::kName) {
        fail(kind + ": missing conversion character", cur().range);
        return false;
      }
      // The conversion letter must touch the "!", so "{x! r}" fails.
      if (cur().range.start != bang.range.end) {
        fail(kind + ": conversion type must come right after the exclamation mark",
             TextRange{bang.range.start, cur().range.end});
        return false;
      }
      const std::string_view c = text(cur());
      if (c != "s" && c != "r" && c != "a") {
        fail(kind + ": invalid conversion character '" + std::string(c) +
                 "': expected 's', 'r', or 'a'",
             cur().range);
        return false;
      }
      el.conversion = c[0];
      advance();
    }
    // A format spec is literal middles and nested fields up to "}"; nested fields recurse with the
    // string's own flags.
    if (is_op(Op::kColon)) {
      advance();
      el.has_format_spec = true;
      const TokenKind middle =
          flags.fstring ? TokenKind::kFStringMiddle : TokenKind::kTStringMiddle;
      while (!is_op(Op::kRBrace)) {
        if (cur().kind == middle) {
          // CPython decodes escapes in format specs even of raw strings.
          StringFlags spec_flags = flags;
          spec_flags.raw = false;
          if (!literal_element(spec_flags, false, el.format_spec)) return false;
        } else if (is_op(Op::kLBrace)) {
          if (!replacement_field(flags, el.format_spec)) return false;
        } else {
          unexpected();
          return false;
        }
      }
    }
    // Anything other than "}" after the expression, conversion or spec ends the field with this
    // message.
    if (!is_op(Op::kRBrace)) {
      fail(kind + ": expecting '}'", cur().range);
      return false;
    }
    el.range = TextRange{lbrace.range.start, cur().range.end};
    advance();
    out.push_back(std::move(el));
    return true;
  }

  std::string_view src_;
  const std::vector<Token>& toks_;
  static constexpr size_t kSpares = 16;
  // Empty node boxes kept by append for reuse by make.
  ExprPtr spares_[kSpares];
  size_t spare_count_ = 0;
  // Index of the current significant token.
  size_t pos_ = 0;
  uint32_t prev_end_ = 0;
  // Live Nest frames, checked against kMaxNesting.
  size_t depth_ = 0;
  // A primary read ahead by `expression`, which `power` takes as its base;
  // set only while the rules descend to it.
  ExprPtr lead_;
  // Index of the token where the read-ahead primary began, used by operand_start.
  size_t lead_start_ = 0;
  std::optional<SyntaxError> error_;
};

}  // namespace

std::expected<ParsedExpression, SyntaxError> parse_expression(std::string_view source) {
  auto tokens = tokenize(source);
  if (!tokens) return std::unexpected(std::move(tokens.error()));
  // The parser refers to *tokens, which are moved into the result only after parsing finishes.
  auto expr = Parser(source, *tokens).parse();
  if (!expr) return std::unexpected(std::move(expr.error()));
  return ParsedExpression{std::move(*expr), std::move(*tokens)};
}

// The caller's vector is filled by tokenize_into and parsed in place; the returned tree does not
// own the tokens.
std::expected<Expr, SyntaxError> parse_expression_into(std::string_view source,
                                                      std::vector<Token>& tokens) {
  if (auto tokenized = tokenize_into(source, tokens); !tokenized) {
    return std::unexpected(std::move(tokenized).error());
  }
  return Parser(source, tokens).parse();
}

std::expected<ParsedStatements, SyntaxError> parse_expression_statements(
    std::string_view source) {
  auto tokens = tokenize(source);
  if (!tokens) return std::unexpected(std::move(tokens.error()));
  // Same as parse_expression, but reads semicolon- or newline-separated statements.
  auto statements = Parser(source, *tokens).parse_statements();
  if (!statements) return std::unexpected(std::move(statements.error()));
  return ParsedStatements{std::move(*statements), std::move(*tokens)};
}

}  // namespace dravo::python_syntax
