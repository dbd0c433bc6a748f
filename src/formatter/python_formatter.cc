/*
 * Formats Python expressions and expression statements by turning the parsed tree into a document
 * for a width-aware printer. Builder walks the tree in source order alongside the list of
 * significant tokens, taking each token's written text with a cursor and attaching comments to the
 * token before them; the groups, lines and indents it adds let the printer choose flat or broken
 * layout. FlatText writes the one-line form directly, without a document, and gives up on
 * constructs it does not follow. Around these sit lenient parsing, detection of texts that close
 * the template parser's added parentheses, module formatting with line-ending conversion, the
 * wrapped-call layout, and the test for suppression comments.
 */
#include "formatter/python_formatter.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "formatter/python_doc.h"
#include "formatter/stable_order.h"
#include "formatter/text_util.h"
#include "python_syntax/ast.h"
#include "python_syntax/parser.h"

namespace dravo::formatter {
namespace {

namespace ps = python_syntax;
using ps::Expr;
using ps::Op;
using ps::Token;
using ps::TokenKind;

// The parser bounds the height of every tree it returns; the builder checks
// the same bound again so that no tree can take it deeper.
constexpr size_t kMaxFormatDepth = ps::kMaxTreeHeight;

// Kinds that carry no expression syntax; the Builder constructor files comments first and drops
// the rest of these, so the cursor moves over significant tokens only.
bool is_trivia(TokenKind kind) {
  return kind == TokenKind::kComment || kind == TokenKind::kNewline ||
         kind == TokenKind::kNonLogicalNewline || kind == TokenKind::kIndent ||
         kind == TokenKind::kDedent || kind == TokenKind::kEndOfFile;
}

// "#x" becomes "# x" (not for "#!", "#:" or "##"); trailing blanks go.
std::string normalize_comment(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\f' ||
                           text.back() == '\r' || text.back() == '\v')) {
    text.remove_suffix(1);
  }
  std::string out(text);
  // A lone "#" is left as it is, because there is no second character to test.
  if (out.size() > 1 && out[0] == '#') {
    const char c = out[1];
    if (c != ' ' && c != '\t' && c != '!' && c != ':' && c != '#') out.insert(1, " ");
  }
  return out;
}

// Decides whether "**" is written without blanks: names, numbers, booleans, None, a unary plus or
// minus of one of these, and attribute chains on such a base, all without parentheses; so "a**b"
// hugs while "a ** f(b)" does not.
bool is_simple_power_operand(const Expr& e) {
  if (e.paren_count > 0) return false;
  switch (e.kind()) {
    case ps::ExprKind::kName:
    case ps::ExprKind::kNumberLiteral:
    case ps::ExprKind::kBooleanLiteral:
    case ps::ExprKind::kNoneLiteral:
      return true;
    case ps::ExprKind::kUnaryOp: {
      const auto* u = e.as<ps::UnaryOp>();
      return (u->op == ps::UnaryOperator::kUSub || u->op == ps::UnaryOperator::kUAdd) &&
             is_simple_power_operand(*u->operand);
    }
    case ps::ExprKind::kAttribute:
      return is_simple_power_operand(*e.as<ps::Attribute>()->value);
    default:
      return false;
  }
}

// A missing bound counts as simple, as do unparenthesised names, literals including strings, and
// any unary operator on a simple operand; one bound that is not simple, as in "a[x + 1 :]", gives
// every colon of the slice its blanks.
bool is_simple_slice_operand(const Expr* e) {
  if (!e) return true;
  switch (e->kind()) {
    case ps::ExprKind::kName:
    case ps::ExprKind::kNumberLiteral:
    case ps::ExprKind::kBooleanLiteral:
    case ps::ExprKind::kNoneLiteral:
    case ps::ExprKind::kStringLiteral:
      return e->paren_count == 0;
    case ps::ExprKind::kUnaryOp:
      return e->paren_count == 0 && is_simple_slice_operand(e->as<ps::UnaryOp>()->operand.get());
    default:
      return false;
  }
}

// Precedence rank, higher binding tighter; the multiplicative operators fall to the default 5.
// Only operators of one rank join a chain, so "a + b - c" is one group while "a + b * c" nests the
// product as an operand.
int binary_level(ps::BinaryOperator op) {
  using B = ps::BinaryOperator;
  switch (op) {
    case B::kBitOr: return 0;
    case B::kBitXor: return 1;
    case B::kBitAnd: return 2;
    case B::kLShift: case B::kRShift: return 3;
    case B::kAdd: case B::kSub: return 4;
    case B::kPow: return 6;
    default: return 5;
  }
}

// A tuple written with neither its own brackets nor surrounding parentheses, such as the index of
// "a[1, 2]".
bool is_bare_tuple(const Expr& e) {
  const auto* t = e.as<ps::Tuple>();
  return t && !t->parenthesized && e.paren_count == 0;
}

// Constructs whose first token is their own opening bracket.
bool opens_with_own_bracket(const Expr& e) {
  switch (e.kind()) {
    case ps::ExprKind::kList:
    case ps::ExprKind::kDict:
    case ps::ExprKind::kSet:
    case ps::ExprKind::kListComp:
    case ps::ExprKind::kSetComp:
    case ps::ExprKind::kDictComp:
    case ps::ExprKind::kGeneratorExp:
      return true;
    // A tuple opens with its own bracket only when that bracket is part of it; parenthesized()
    // then adds no indentation of its own.
    case ps::ExprKind::kTuple:
      return e.as<ps::Tuple>()->parenthesized;
    default:
      return false;
  }
}

// Builds one printer document from a parsed tree and its tokens, which must come from the same
// parse. The constructor files every comment after the significant token before it, or as leading
// when none precedes it. The build methods then take tokens in source order through cursor_; the
// tree only chooses the construct, while each text printed is a token's written text. brackets_
// counts the brackets open around the current spot, depth_ bounds recursion, and the first failure
// is kept in error_.
class Builder {
 public:
  Builder(std::string_view source, const std::vector<Token>& tokens, DocArena& arena)
      : source_(source), arena_(arena) {
    // Reserves the document pools and both per-token lists for the full token count up front.
    arena_.reserve(tokens.size(), source.size());
    sig_tokens_.reserve(tokens.size());
    after_.reserve(tokens.size());
    std::optional<size_t> previous;
    for (size_t i = 0; i < tokens.size(); ++i) {
      const Token& t = tokens[i];
      if (t.kind == TokenKind::kComment) {
        // A comment is on the same line when no line break lies between the end of the previous
        // significant token and the comment's start; a comment before any significant token is
        // never on the same line.
        bool same_line = false;
        if (previous) {
          const uint32_t from = sig_tokens_[*previous]->range.end;
          same_line = find_line_break(source.substr(from, t.range.start - from)) ==
                      std::string_view::npos;
        }
        (previous ? after_[*previous] : leading_).push_back({&t, same_line});
        continue;
      }
      // Newlines, indents, dedents and end of file carry nothing to print.
      if (is_trivia(t.kind)) continue;
      sig_tokens_.push_back(&t);
      // after_ runs parallel to sig_tokens_, one comment list for each significant token.
      after_.emplace_back();
      previous = sig_tokens_.size() - 1;
    }
  }

  // The module's leading comments, each on its own line.
  DocId leading_comments() {
    DocIds parts;
    // Each leading comment is normalised and printed on a line of its own.
    for (const auto& c : leading_) parts.push_back(arena_.own_line_comment(normalize_comment(c.token->text(source_))));
    return arena_.concat(std::move(parts));
  }

  DocId statement(const Expr& e) {
    // After the expression, each ";" is taken and dropped, keeping only the comments that follow
    // it; so "a+b; c" prints two statements without the semicolon.
    DocIds parts{expr(e)};
    while (peek_op(Op::kSemicolon)) parts.push_back(comments_only(cursor_++));
    return arena_.concat(std::move(parts));
  }

  // The statement "x((e))" whose inner parentheses surround `e`, built from
  // `e`'s own tokens: the call's name and parentheses are written nowhere.
  // The same as `statement` of that call read from its own text.
  DocId wrapped_call(const Expr& e) {
    // The depth bookkeeping repeats what expr() would record for the call and for its argument, so
    // deepest() compares with the same call read from text.
    ++depth_;  // the call
    deepest_ = std::max(deepest_, depth_);
    const DocId name = arena_.text("x");
    const DocId open = arena_.text("(");
    ++brackets_;
    ++depth_;
    deepest_ = std::max(deepest_, depth_);
    // Both parentheses are made up here, outer=1 adds the inner one without taking a token, and
    // the call's own "(" is plain text; only tokens of `e` are taken.
    const DocId arg = parenthesized(e, 1);
    --depth_;
    --brackets_;
    --depth_;
    // The double concat gives the same document shape as statement() around call() for one
    // argument in its own parentheses, so both print alike.
    return arena_.concat({arena_.concat({name, open, arg, arena_.text(")")})});
  }
  size_t deepest() const { return deepest_; }

  bool has_error() const { return !error_.empty(); }
  bool has_leading_comments() const { return !leading_.empty(); }
  const std::string& error() const { return error_; }

  // Any token left untaken means the walk and the token list drifted apart; the message gives the
  // offset of the first one left.
  std::expected<void, std::string> finish() const {
    if (!error_.empty()) return std::unexpected(error_);
    if (cursor_ != sig_tokens_.size()) {
      return std::unexpected("formatter lost track of a token at byte " +
                             std::to_string(sig_tokens_[cursor_]->range.start));
    }
    return {};
  }

 private:
  // A comment token and whether it shares a line with the significant token before it, which
  // decides between a trailing and an own-line comment.
  struct Attached {
    const Token* token;
    bool same_line;
  };
  // An opening bracket that has been taken, with the comments that follow it split by where they
  // sit.
  struct Open {
    DocId head;                  // the bracket and a comment ending its line
    DocIds own_line; // comments on lines of their own after it
  };

  // Only the first message is kept; expr() then returns empty text at once, so the walk unwinds
  // quickly after a failure.
  void fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
  }

  // Null past the last token, which every caller checks before reading the token.
  const Token* peek() const { return cursor_ < sig_tokens_.size() ? sig_tokens_[cursor_] : nullptr; }
  bool peek_op(Op op) const {
    const Token* t = peek();
    return t && t->kind == TokenKind::kOperator && t->op == op;
  }
  bool peek_starts_at(uint32_t offset) const {
    const Token* t = peek();
    return t && t->range.start == offset;
  }

  DocId comment_doc(const Attached& c) {
    const std::string text = normalize_comment(c.token->text(source_));
    // A same-line comment becomes a trailing comment of the printer, any other an own-line
    // comment.
    return c.same_line ? arena_.trailing_comment(text) : arena_.own_line_comment(text);
  }

  // The comments after the token at `index`, without the token's own text; used for dropped
  // semicolons and to follow a token's text.
  DocId comments_only(size_t index) {
    DocIds parts;
    for (const auto& c : after_[index]) parts.push_back(comment_doc(c));
    return arena_.concat(std::move(parts));
  }

  // The next token, checked against `op` (or `keyword`) when given.
  DocId tok(Op op = Op::kNone, std::string_view keyword = {}) {
    const Token* t = peek();
    if (!t) {
      fail("formatter ran out of tokens");
      return arena_.text("");
    }
    const std::string_view text = t->text(source_);
    if ((op != Op::kNone && (t->kind != TokenKind::kOperator || t->op != op)) ||
        (!keyword.empty() && text != keyword)) {
      fail("formatter met an unexpected token at byte " + std::to_string(t->range.start));
    }
    const size_t index = cursor_++;
    // A token without comments needs no concat around it.
    if (after_[index].empty()) return arena_.text(text);
    return arena_.concat({arena_.text(text), comments_only(index)});
  }

  // Comments on the bracket's line go into the head right after the bracket, and own-line ones are
  // kept apart to be placed inside the indented content; a wrong token is not taken.
  Open open_tok(Op op) {
    const size_t index = cursor_;
    if (!peek_op(op)) {
      fail("formatter expected a bracket at byte " + std::to_string(peek() ? peek()->range.start : 0));
      return {arena_.text(""), {}};
    }
    ++cursor_;
    DocIds head{arena_.text(sig_tokens_[index]->text(source_))};
    Open open{0, {}};
    for (const auto& c : after_[index]) {
      (c.same_line ? head : open.own_line).push_back(comment_doc(c));
    }
    open.head = arena_.concat(std::move(head));
    return open;
  }

  DocId space() { return arena_.text(" "); }
  // Inside brackets a line may break; outside any bracket it is a plain space, since a break there
  // would end the statement.
  DocId line() { return brackets_ > 0 ? arena_.line() : space(); }

  // True when comments follow the token last taken; bracketed() then adds no trailing comma, which
  // would otherwise land after the comment.
  bool comments_follow_previous() const { return cursor_ > 0 && !after_[cursor_ - 1].empty(); }

  // Items separated by commas inside the bracket pair that the next token opens.
  template <typename F>
  DocId bracketed(Op open, Op close, size_t n, F&& item, bool written_trailing_comma, bool magic,
                  bool may_add_comma) {
    // The layout is the head, the items indented after a soft line, a soft line and the closing
    // bracket, all in one group, so flat output reads "f(a, b)" and broken output puts each item
    // on a line of its own.
    Open o = open_tok(open);
    ++brackets_;
    DocIds inner{arena_.soft_line()};
    inner.insert(inner.end(), o.own_line.begin(), o.own_line.end());
    // Items stop at the first failure, so a bad tree does not take tokens far past it.
    for (size_t i = 0; i < n && error_.empty(); ++i) {
      inner.push_back(item(i));
      if (i + 1 < n) {
        inner.push_back(tok(Op::kComma));
        inner.push_back(arena_.line());
      }
    }
    // A written trailing comma is printed from its token; otherwise the printer's own trailing
    // comma is added where allowed, which the layouts here show only when broken, as in "foo(\n
    // a,\n  b,\n)"; an empty "[]" or "()" gets no comma.
    if (n > 0) {
      if (written_trailing_comma) {
        inner.push_back(tok(Op::kComma));
      } else if (may_add_comma && !comments_follow_previous()) {
        inner.push_back(arena_.trailing_comma());
      }
    }
    --brackets_;
    DocIds parts{o.head, arena_.indent(std::move(inner)), arena_.soft_line(), tok(close)};
    // A written trailing comma in a magic collection forces the group to break at any width, as
    // "[1,2,]" does; a one-element tuple passes magic as false, so "(1,)" stays on one line.
    if (magic && written_trailing_comma) parts.push_back(arena_.break_parent());
    return arena_.group(std::move(parts));
  }

  DocId expr(const Expr& e) {
    if (!error_.empty()) return arena_.text("");
    // The same height bound as the parser's, checked again so that no tree built by callers can go
    // deeper.
    if (depth_ >= kMaxFormatDepth) {
      fail("expression nests too deeply to format");
      return arena_.text("");
    }
    ++depth_;
    deepest_ = std::max(deepest_, depth_);
    const DocId doc = e.paren_count > 0 ? parenthesized(e) : node(e);
    --depth_;
    return doc;
  }

  // Parentheses written around `e`: kept, one group for all pairs. Around a
  // construct that opens with its own bracket they add no indentation, so
  // "((a, b))" lays out its elements like "(a, b)". `outer` pairs more,
  // outside the written ones, are laid out as if written there too.
  DocId parenthesized(const Expr& e, uint16_t outer = 0) {
    // count covers the written pairs plus `outer` made-up ones; made-up heads come first, as plain
    // "(" text without a token, and the written ones are taken with open_tok.
    const uint16_t count = static_cast<uint16_t>(e.paren_count + outer);
    DocIds heads;
    DocIds own_line;
    for (uint16_t i = 0; i < count; ++i) {
      Open o = i < outer ? Open{arena_.concat({arena_.text("(")}), {}} : open_tok(Op::kLParen);
      heads.push_back(o.head);
      // Own-line comments after all but the innermost bracket follow their head directly; the
      // innermost bracket's comments go inside the indented content.
      if (i + 1 < count) {
        heads.insert(heads.end(), o.own_line.begin(), o.own_line.end());
      } else {
        own_line = std::move(o.own_line);
      }
    }
    // The closing parentheses, the written ones first.
    const auto close = [&](DocIds& parts) {
      for (uint16_t i = 0; i < count; ++i) {
        // Written closing parentheses are taken first, then made-up ones printed, which mirrors
        // the opening order and nests them as "((e))".
        parts.push_back(i < e.paren_count ? tok(Op::kRParen) : arena_.text(")"));
      }
    };
    // One bracket level covers all pairs, so lines inside may break.
    ++brackets_;
    const DocId content = node(e);
    --brackets_;
    // Example "((a, b))": the tuple's own group breaks its elements, and the outer pair hugs it
    // with no indentation.
    if (opens_with_own_bracket(e)) {
      heads.insert(heads.end(), own_line.begin(), own_line.end());
      heads.push_back(content);
      close(heads);
      return arena_.concat(std::move(heads));
    }
    DocIds inner{arena_.soft_line()};
    inner.insert(inner.end(), own_line.begin(), own_line.end());
    inner.push_back(content);
    DocIds parts{arena_.concat(std::move(heads)), arena_.indent(std::move(inner)),
                             arena_.soft_line()};
    close(parts);
    return arena_.group(std::move(parts));
  }

  // Each case takes its tokens in source order. Braced initializer lists are evaluated left to
  // right, which the cursor relies on; passing the same calls as separate function arguments would
  // leave their order unspecified.
  DocId node(const Expr& e) {
    switch (e.kind()) {
      case ps::ExprKind::kBoolOp: return bool_op(*e.as<ps::BoolOp>());
      case ps::ExprKind::kNamedExpr: {
        const auto& n = *e.as<ps::NamedExpr>();
        return arena_.concat({expr(*n.target), space(), tok(Op::kColonEqual), space(), expr(*n.value)});
      }
      case ps::ExprKind::kBinOp: return bin_op(e);
      case ps::ExprKind::kUnaryOp: {
        const auto& u = *e.as<ps::UnaryOp>();
        // "not" is a keyword and needs a blank after it; the other unary operators hug their
        // operand, as in "-x".
        if (u.op == ps::UnaryOperator::kNot) return arena_.concat({tok(Op::kNone, "not"), space(), expr(*u.operand)});
        return arena_.concat({tok(), expr(*u.operand)});
      }
      case ps::ExprKind::kLambda: return lambda(*e.as<ps::Lambda>());
      case ps::ExprKind::kIfExp: {
        const auto& n = *e.as<ps::IfExp>();
        // Flat this reads "x if y else z"; broken, "if" and "else" each start a line.
        return arena_.group({expr(*n.body), line(), tok(Op::kNone, "if"), space(), expr(*n.test), line(),
                             tok(Op::kNone, "else"), space(), expr(*n.orelse)});
      }
      case ps::ExprKind::kDict: {
        const auto& d = *e.as<ps::Dict>();
        return bracketed(Op::kLBrace, Op::kRBrace, d.items.size(), [&](size_t i) {
          const auto& item = d.items[i];
          // An item without a key is "**mapping", written with no blank after the stars.
          if (!item.key) return arena_.concat({tok(Op::kDoubleStar), expr(*item.value)});
          return arena_.concat({expr(*item.key), tok(Op::kColon), space(), expr(*item.value)});
        }, d.trailing_comma, true, true);
      }
      case ps::ExprKind::kSet: {
        const auto& s = *e.as<ps::Set>();
        // Sets and lists are always magic and may always get an added comma, as are dicts.
        return elements(Op::kLBrace, Op::kRBrace, s.elements, s.trailing_comma, true);
      }
      case ps::ExprKind::kListComp: {
        const auto& c = *e.as<ps::ListComp>();
        return comprehension(Op::kLSquare, Op::kRSquare, [&] { return expr(*c.element); }, c.generators);
      }
      case ps::ExprKind::kSetComp: {
        const auto& c = *e.as<ps::SetComp>();
        return comprehension(Op::kLBrace, Op::kRBrace, [&] { return expr(*c.element); }, c.generators);
      }
      case ps::ExprKind::kDictComp: {
        const auto& c = *e.as<ps::DictComp>();
        return comprehension(Op::kLBrace, Op::kRBrace, [&] {
          return arena_.concat({expr(*c.key), tok(Op::kColon), space(), expr(*c.value)});
        }, c.generators);
      }
      case ps::ExprKind::kGeneratorExp: {
        const auto& c = *e.as<ps::GeneratorExp>();
        return comprehension(Op::kLParen, Op::kRParen, [&] { return expr(*c.element); }, c.generators);
      }
      case ps::ExprKind::kAwait:
        return arena_.concat({tok(Op::kNone, "await"), space(), expr(*e.as<ps::Await>()->value)});
      case ps::ExprKind::kYield: {
        const auto& y = *e.as<ps::Yield>();
        if (!y.value) return tok(Op::kNone, "yield");
        return arena_.concat({tok(Op::kNone, "yield"), space(), expr(*y.value)});
      }
      case ps::ExprKind::kYieldFrom:
        return arena_.concat({tok(Op::kNone, "yield"), space(), tok(Op::kNone, "from"), space(),
                              expr(*e.as<ps::YieldFrom>()->value)});
      case ps::ExprKind::kCompare: return compare(*e.as<ps::Compare>());
      case ps::ExprKind::kCall: return call(*e.as<ps::Call>());
      case ps::ExprKind::kFString: return string_parts(e.as<ps::FString>()->parts);
      case ps::ExprKind::kTString: return string_parts(e.as<ps::TString>()->parts);
      case ps::ExprKind::kStringLiteral: return string_parts(e.as<ps::StringLiteral>()->parts);
      case ps::ExprKind::kBytesLiteral: return string_parts(e.as<ps::BytesLiteral>()->parts);
      case ps::ExprKind::kNumberLiteral:
      case ps::ExprKind::kBooleanLiteral:
      case ps::ExprKind::kNoneLiteral:
      case ps::ExprKind::kEllipsisLiteral:
      case ps::ExprKind::kName:
        // Names and literals print exactly as written; numbers are not rewritten.
        return tok();
      case ps::ExprKind::kAttribute: {
        const auto& a = *e.as<ps::Attribute>();
        DocIds parts{expr(*a.value)};
        const auto* number = a.value->as<ps::NumberLiteral>();
        // "1 .real": without the blank the dot would join the number.
        if (number && a.value->paren_count == 0 && number->kind == ps::NumberKind::kInteger) {
          parts.push_back(space());
        }
        parts.push_back(tok(Op::kDot));
        parts.push_back(tok());
        return arena_.concat(std::move(parts));
      }
      case ps::ExprKind::kSubscript: return subscript(*e.as<ps::Subscript>());
      case ps::ExprKind::kStarred:
        return arena_.concat({tok(Op::kStar), expr(*e.as<ps::Starred>()->value)});
      case ps::ExprKind::kList: {
        const auto& l = *e.as<ps::List>();
        return elements(Op::kLSquare, Op::kRSquare, l.elements, l.trailing_comma, true);
      }
      case ps::ExprKind::kTuple: {
        const auto& t = *e.as<ps::Tuple>();
        // Only a tuple of two or more elements is kept expanded by its written trailing comma.
        const bool magic = t.elements.size() > 1;
        if (t.parenthesized) return elements(Op::kLParen, Op::kRParen, t.elements, t.trailing_comma, magic);
        return bare_tuple(t);
      }
      case ps::ExprKind::kSlice: return slice(*e.as<ps::Slice>());
      // Escape commands have no layout, so the whole format fails.
      case ps::ExprKind::kIpyEscapeCommand:
        fail("escape commands cannot be formatted");
        return arena_.text("");
    }
    return arena_.text("");
  }

  // Elements of a bracketed collection, each built with expr() in order.
  DocId elements(Op open, Op close, const std::vector<Expr>& items, bool trailing_comma, bool magic) {
    return bracketed(open, close, items.size(), [&](size_t i) { return expr(items[i]); }, trailing_comma,
                     magic, true);
  }

  // A tuple without brackets gets no added trailing comma; its separators break only when an
  // enclosing bracket allows.
  DocId bare_tuple(const ps::Tuple& t) {
    DocIds parts;
    for (size_t i = 0; i < t.elements.size(); ++i) {
      parts.push_back(expr(t.elements[i]));
      if (i + 1 < t.elements.size()) {
        parts.push_back(tok(Op::kComma));
        parts.push_back(line());
      }
    }
    if (t.trailing_comma) parts.push_back(tok(Op::kComma));
    return arena_.group(std::move(parts));
  }

  // When broken, each "and" or "or" starts a line, as in "a\nand b".
  DocId bool_op(const ps::BoolOp& b) {
    DocIds parts;
    for (size_t i = 0; i < b.values.size(); ++i) {
      if (i > 0) {
        parts.push_back(line());
        parts.push_back(tok(Op::kNone, b.op == ps::BoolOperator::kAnd ? "and" : "or"));
        parts.push_back(space());
      }
      parts.push_back(expr(b.values[i]));
    }
    return arena_.group(std::move(parts));
  }

  // Two simple "**" operands hug with no group. Otherwise the loop walks down the left side while
  // the operator rank stays the same: "a - b + c" parses as ((a - b) + c), collects c and b, stops
  // at a, and prints them reversed as a, "-", b, "+", c in one group. A parenthesised left operand
  // such as "(a + b)" stops the walk and stays one operand.
  DocId bin_op(const Expr& e) {
    const auto& b = *e.as<ps::BinOp>();
    if (b.op == ps::BinaryOperator::kPow && is_simple_power_operand(*b.left) &&
        is_simple_power_operand(*b.right)) {
      return arena_.concat({expr(*b.left), tok(Op::kDoubleStar), expr(*b.right)});
    }
    // A left-leaning chain of one precedence level is laid out as one group.
    std::vector<const Expr*> right_operands;
    const Expr* first = &e;
    const int level = binary_level(b.op);
    while (true) {
      const auto* bin = first->as<ps::BinOp>();
      if (!bin || (first != &e && first->paren_count > 0) || binary_level(bin->op) != level ||
          bin->op == ps::BinaryOperator::kPow || right_operands.size() >= kMaxFormatDepth) {
        break;
      }
      right_operands.push_back(bin->right.get());
      first = bin->left.get();
    }
    // A "**" whose operands do not both hug stops the walk at once, so only its own two operands
    // are printed, as in "a ** f(b)".
    if (right_operands.empty()) right_operands.push_back(b.right.get()), first = b.left.get();
    DocIds parts{expr(*first)};
    for (auto it = right_operands.rbegin(); it != right_operands.rend(); ++it) {
      parts.push_back(line());
      // The operator comes from its token, so the cursor takes it where it is written.
      parts.push_back(tok());
      parts.push_back(space());
      parts.push_back(expr(**it));
    }
    return arena_.group(std::move(parts));
  }

  DocId compare(const ps::Compare& c) {
    DocIds parts{expr(*c.left)};
    for (size_t i = 0; i < c.ops.size(); ++i) {
      parts.push_back(line());
      parts.push_back(tok());
      // "not in" and "is not" are two tokens each, joined by a single blank.
      if (c.ops[i] == ps::CompareOperator::kNotIn || c.ops[i] == ps::CompareOperator::kIsNot) {
        parts.push_back(space());
        parts.push_back(tok());
      }
      parts.push_back(space());
      parts.push_back(expr(c.comparators[i]));
    }
    return arena_.group(std::move(parts));
  }

  // Parameters are not walked as a tree: the tokens before the colon are copied in order, and each
  // default value is built with expr() when the cursor reaches its start. "lambda x,*y,z=1,**k:x"
  // gives "lambda x, *y, z=1, **k: x", a blank after each comma and none around "=".
  DocId lambda(const ps::Lambda& l) {
    DocIds parts{tok(Op::kNone, "lambda")};
    std::vector<const Expr*> defaults;
    for (const auto* group : {&l.parameters.posonly, &l.parameters.args, &l.parameters.kwonly}) {
      for (const auto& p : *group) {
        if (p.default_value) defaults.push_back(p.default_value.get());
      }
    }
    // Defaults are gathered per parameter kind, so they are sorted by position to match the order
    // of their tokens.
    std::sort(defaults.begin(), defaults.end(),
              [](const Expr* a, const Expr* b) { return a->outer_range.start < b->outer_range.start; });
    // The parameters are the tokens up to the colon before the body.
    const uint32_t body_start = l.body->outer_range.start;
    // The colon is the last token that starts before the body.
    size_t colon = cursor_;
    while (colon + 1 < sig_tokens_.size() && sig_tokens_[colon + 1]->range.start < body_start) ++colon;
    // A lambda without parameters gets no blank, giving "lambda: x".
    if (cursor_ < colon) parts.push_back(space());
    size_t next_default = 0;
    while (cursor_ < colon && error_.empty()) {
      if (next_default < defaults.size() && peek_starts_at(defaults[next_default]->outer_range.start)) {
        parts.push_back(expr(*defaults[next_default++]));
        continue;
      }
      const bool comma = peek_op(Op::kComma);
      parts.push_back(tok());
      if (comma) parts.push_back(space());
    }
    parts.push_back(tok(Op::kColon));
    parts.push_back(space());
    parts.push_back(expr(*l.body));
    return arena_.concat(std::move(parts));
  }

  template <typename F>
  DocId comprehension(Op open, Op close, F&& element, const std::vector<ps::Comprehension>& generators) {
    Open o = open_tok(open);
    ++brackets_;
    DocIds inner{arena_.soft_line()};
    inner.insert(inner.end(), o.own_line.begin(), o.own_line.end());
    inner.push_back(element());
    for (const auto& g : generators) {
      inner.push_back(arena_.line());
      if (g.is_async) {
        inner.push_back(tok(Op::kNone, "async"));
        inner.push_back(space());
      }
      inner.push_back(tok(Op::kNone, "for"));
      inner.push_back(space());
      inner.push_back(expr(*g.target));
      inner.push_back(space());
      inner.push_back(tok(Op::kNone, "in"));
      inner.push_back(space());
      inner.push_back(expr(*g.iter));
      for (const auto& condition : g.ifs) {
        inner.push_back(arena_.line());
        inner.push_back(tok(Op::kNone, "if"));
        inner.push_back(space());
        inner.push_back(expr(condition));
      }
    }
    --brackets_;
    return arena_.group({o.head, arena_.indent(std::move(inner)), arena_.soft_line(), tok(close)});
  }

  DocId call(const ps::Call& c) {
    const DocId func = expr(*c.func);
    if (c.args.size() == 1 && c.keywords.empty()) {
      const Expr& only = c.args[0];
      // f(x for x in y): the generator owns the call's parentheses.
      if (only.kind() == ps::ExprKind::kGeneratorExp && only.paren_count == 0 &&
          only.range.start == c.arguments_range.start) {
        return arena_.concat({func, expr(only)});
      }
      // f((a)), f((a, b)): the argument's own parentheses do the work.
      const auto* tuple = only.as<ps::Tuple>();
      const bool own_parens = only.paren_count > 0 || (tuple && tuple->parenthesized) ||
                              only.kind() == ps::ExprKind::kGeneratorExp;
      // With a single argument in its own parentheses and no trailing comma, the call's
      // parentheses hug it, so "f((a, b))" indents only once.
      if (own_parens && !c.trailing_comma) {
        const DocId open = tok(Op::kLParen);
        ++brackets_;
        const DocId arg = expr(only);
        --brackets_;
        return arena_.concat({func, open, arg, tok(Op::kRParen)});
      }
    }
    // Positional and keyword arguments sit in separate lists of the tree; they are merged by start
    // offset to meet their tokens in source order, as in "f(a, b=1, *c, **d)".
    struct Item {
      uint32_t start;
      const Expr* positional;
      const ps::Keyword* keyword;
    };
    std::vector<Item> items;
    for (const auto& a : c.args) items.push_back({a.outer_range.start, &a, nullptr});
    for (const auto& k : c.keywords) items.push_back({k.range.start, nullptr, &k});
    stable_order(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.start < b.start; });
    const DocId args = bracketed(Op::kLParen, Op::kRParen, items.size(), [&](size_t i) {
      const Item& item = items[i];
      if (item.positional) return expr(*item.positional);
      if (!item.keyword->arg) return arena_.concat({tok(Op::kDoubleStar), expr(*item.keyword->value)});
      // A named keyword is its name, "=" and value, all without blanks.
      return arena_.concat({tok(), tok(Op::kEqual), expr(*item.keyword->value)});
    }, c.trailing_comma, true, true);
    return arena_.concat({func, args});
  }

  DocId subscript(const ps::Subscript& s) {
    const DocId value = expr(*s.value);
    const Expr& index = *s.slice;
    // A bare tuple index is bracketed item by item without added comma, and its written comma
    // keeps it expanded only with two or more elements, so "a[1,]" stays flat.
    if (is_bare_tuple(index) && !index.as<ps::Tuple>()->elements.empty()) {
      const auto& t = *index.as<ps::Tuple>();
      return arena_.concat({value, bracketed(Op::kLSquare, Op::kRSquare, t.elements.size(),
                                             [&](size_t i) { return expr(t.elements[i]); },
                                             t.trailing_comma, t.elements.size() > 1, false)});
    }
    // Any other index is one item that never gets a comma and never forces a break.
    return arena_.concat({value, bracketed(Op::kLSquare, Op::kRSquare, 1,
                                           [&](size_t) { return expr(index); }, false, false, false)});
  }

  DocId slice(const ps::Slice& s) {
    // For "a[x + 1 :]" the lower bound is not simple and the upper is missing, so only a blank
    // before the colon is added; "a[1:2, ::3]" has only simple bounds and no blanks.
    const bool spaced = !is_simple_slice_operand(s.lower.get()) || !is_simple_slice_operand(s.upper.get()) ||
                        !is_simple_slice_operand(s.step.get());
    DocIds parts;
    if (s.lower) parts.push_back(expr(*s.lower));
    auto colon = [&](const Expr* before, const Expr* after) {
      if (spaced && before) parts.push_back(space());
      parts.push_back(tok(Op::kColon));
      if (spaced && after) parts.push_back(space());
    };
    colon(s.lower.get(), s.upper.get());
    if (s.upper) parts.push_back(expr(*s.upper));
    // A second colon may be written without a step ("a[1:2:]").
    const Token* next = peek();
    // The tree has no step for "a[1:2:]", so the second colon is found from the next token.
    if (s.step || (next && next->kind == TokenKind::kOperator && next->op == Op::kColon)) {
      colon(s.upper.get(), s.step.get());
      if (s.step) parts.push_back(expr(*s.step));
    }
    return arena_.concat(std::move(parts));
  }

  // String literals are kept as written; implicitly concatenated pieces may
  // go on lines of their own.
  DocId string_parts(const std::vector<ps::StringPart>& parts) {
    DocIds docs;
    for (size_t i = 0; i < parts.size(); ++i) {
      const auto& part = parts[i];
      if (i > 0) docs.push_back(line());
      if (!peek_starts_at(part.range.start)) {
        fail("formatter expected a string at byte " + std::to_string(part.range.start));
        return arena_.text("");
      }
      while (cursor_ + 1 < sig_tokens_.size() && sig_tokens_[cursor_ + 1]->range.start < part.range.end) ++cursor_;
      const size_t last = cursor_++;
      const std::string text = normalize_newlines(source_.substr(part.range.start, part.range.length()));
      // Comments after the part's last token follow its text.
      docs.push_back(after_[last].empty() ? arena_.text(text)
                                          : arena_.concat({arena_.text(text), comments_only(last)}));
    }
    // A single part needs no group; several parts may break between them.
    if (docs.size() == 1) return docs[0];
    return arena_.group(std::move(docs));
  }

  // Token text and the offsets compared with the tree are read from this view, so the source must
  // outlive the Builder.
  std::string_view source_;
  DocArena& arena_;
  std::vector<const Token*> sig_tokens_;
  // Indexed like sig_tokens_: the comments after each significant token.
  std::vector<std::vector<Attached>> after_;
  std::vector<Attached> leading_;
  size_t cursor_ = 0;
  // Open brackets around the spot being built; line() breaks only when this is above zero.
  size_t brackets_ = 0;
  size_t depth_ = 0;
  // The greatest depth reached, which format_wrapped_expression compares with its own limit.
  size_t deepest_ = 0;
  std::string error_;
};

// The text that Builder's document prints when every group of it lies
// flat, written out directly: each token as written, one space where the
// document has a space or a line, nothing at a soft line. It follows the
// cases of Builder::node one by one; a construct it does not follow, or
// one that would force its group to break, gives none.
class FlatText {
 public:
  explicit FlatText(std::string_view source) : source_(source) {}

  bool expr(const Expr& e) {
    // Past the depth limit the flat text is abandoned and the general formatter is used instead.
    if (++depth_ > kMaxFlatDepth) return false;
    // Written parentheses print as many times as written, hugging the construct.
    for (uint16_t i = 0; i < e.paren_count; ++i) out_ += '(';
    const bool done = node(e);
    for (uint16_t i = 0; i < e.paren_count; ++i) out_ += ')';
    --depth_;
    return done;
  }
  std::string take() { return std::move(out_); }
  // Whether it stopped at a written trailing comma that keeps a collection,
  // a call or a subscript expanded: the layout breaks that at any width.
  bool expanded() const { return expanded_; }

 private:
  // Deeper trees go the general way.
  static constexpr size_t kMaxFlatDepth = 64;

  void text(ps::TextRange range) { out_ += source_.substr(range.start, range.length()); }

  // Notes a trailing comma that keeps its brackets expanded.
  bool kept_expanded(bool magic_comma) {
    // Once set, expanded_ stays set for the rest of the walk; the result is whether this comma
    // stops the flat text.
    expanded_ = expanded_ || magic_comma;
    return magic_comma;
  }

  bool node(const Expr& e) {
    using K = ps::ExprKind;
    switch (e.kind()) {
      case K::kName:
      case K::kNumberLiteral:
      case K::kBooleanLiteral:
      case K::kNoneLiteral:
      case K::kEllipsisLiteral:
        // Simple tokens print as written, copied from the source by their range.
        text(e.range);
        return true;
      case K::kStringLiteral: return string_parts(e.as<ps::StringLiteral>()->parts);
      case K::kBytesLiteral: return string_parts(e.as<ps::BytesLiteral>()->parts);
      case K::kFString: return string_parts(e.as<ps::FString>()->parts);
      case K::kTString: return string_parts(e.as<ps::TString>()->parts);
      case K::kAttribute: {
        const auto& a = *e.as<ps::Attribute>();
        if (!expr(*a.value)) return false;
        const auto* number = a.value->as<ps::NumberLiteral>();
        // Same rule as Builder: only an unparenthesised integer gets the blank before the dot.
        if (number && a.value->paren_count == 0 && number->kind == ps::NumberKind::kInteger) out_ += ' ';
        out_ += '.';
        text(a.attr_range);
        return true;
      }
      case K::kSubscript: return subscript(*e.as<ps::Subscript>());
      case K::kSlice: return slice(e);
      case K::kCall: return call(*e.as<ps::Call>());
      case K::kStarred:
        out_ += '*';
        return expr(*e.as<ps::Starred>()->value);
      case K::kUnaryOp: {
        const auto& u = *e.as<ps::UnaryOp>();
        out_ += unary_text(u.op);
        return expr(*u.operand);
      }
      case K::kBinOp: {
        const auto& b = *e.as<ps::BinOp>();
        // Same hugging rule as Builder's bin_op, so "a**b" but "a ** f(b)".
        const bool hugged = b.op == ps::BinaryOperator::kPow && is_simple_power_operand(*b.left) &&
                            is_simple_power_operand(*b.right);
        if (!expr(*b.left)) return false;
        if (!hugged) out_ += ' ';
        out_ += binary_text(b.op);
        if (!hugged) out_ += ' ';
        return expr(*b.right);
      }
      case K::kBoolOp: {
        const auto& b = *e.as<ps::BoolOp>();
        for (size_t i = 0; i < b.values.size(); ++i) {
          if (i > 0) out_ += b.op == ps::BoolOperator::kAnd ? " and " : " or ";
          if (!expr(b.values[i])) return false;
        }
        return true;
      }
      case K::kCompare: {
        const auto& c = *e.as<ps::Compare>();
        if (!expr(*c.left)) return false;
        for (size_t i = 0; i < c.ops.size(); ++i) {
          out_ += ' ';
          out_ += compare_text(c.ops[i]);
          out_ += ' ';
          if (!expr(c.comparators[i])) return false;
        }
        return true;
      }
      case K::kIfExp: {
        const auto& n = *e.as<ps::IfExp>();
        if (!expr(*n.body)) return false;
        out_ += " if ";
        if (!expr(*n.test)) return false;
        out_ += " else ";
        return expr(*n.orelse);
      }
      case K::kNamedExpr: {
        const auto& n = *e.as<ps::NamedExpr>();
        if (!expr(*n.target)) return false;
        out_ += " := ";
        return expr(*n.value);
      }
      case K::kList: {
        const auto& l = *e.as<ps::List>();
        return !kept_expanded(l.trailing_comma) && items("[", "]", l.elements);
      }
      case K::kSet: {
        const auto& s = *e.as<ps::Set>();
        return !kept_expanded(s.trailing_comma) && items("{", "}", s.elements);
      }
      case K::kTuple: {
        const auto& t = *e.as<ps::Tuple>();
        if (!t.parenthesized) return bare_tuple(t);
        // One element keeps its comma without expanding; more expand.
        if (kept_expanded(t.trailing_comma && t.elements.size() > 1)) return false;
        out_ += '(';
        if (!joined(t.elements)) return false;
        if (t.trailing_comma) out_ += ',';
        out_ += ')';
        return true;
      }
      case K::kDict: {
        const auto& d = *e.as<ps::Dict>();
        // A written trailing comma in a dict always expands it, whatever the number of items.
        if (kept_expanded(d.trailing_comma)) return false;
        out_ += '{';
        for (size_t i = 0; i < d.items.size(); ++i) {
          if (i > 0) out_ += ", ";
          const auto& item = d.items[i];
          if (item.key) {
            if (!expr(*item.key)) return false;
            out_ += ": ";
          } else {
            out_ += "**";
          }
          if (!expr(*item.value)) return false;
        }
        out_ += '}';
        return true;
      }
      case K::kListComp: {
        const auto& c = *e.as<ps::ListComp>();
        return comprehension("[", "]", *c.element, nullptr, c.generators);
      }
      case K::kSetComp: {
        const auto& c = *e.as<ps::SetComp>();
        return comprehension("{", "}", *c.element, nullptr, c.generators);
      }
      case K::kDictComp: {
        const auto& c = *e.as<ps::DictComp>();
        return comprehension("{", "}", *c.key, c.value.get(), c.generators);
      }
      case K::kGeneratorExp: {
        const auto& c = *e.as<ps::GeneratorExp>();
        return comprehension("(", ")", *c.element, nullptr, c.generators);
      }
      default:  // lambdas, await, yield
        return false;
    }
  }

  // Operator texts in the order of their enumerations.
  static std::string_view unary_text(ps::UnaryOperator op) {
    // Indexed by the enumerator value, so these tables follow the order of the enumerations; "not
    // " carries its own blank.
    static constexpr std::string_view kTexts[] = {"~", "not ", "+", "-"};
    return kTexts[static_cast<size_t>(op)];
  }
  static std::string_view binary_text(ps::BinaryOperator op) {
    static constexpr std::string_view kTexts[] = {"+",  "-", "*",  "@", "/", "%", "**",
                                                  "<<", ">>", "|", "^", "&", "//"};
    return kTexts[static_cast<size_t>(op)];
  }
  static std::string_view compare_text(ps::CompareOperator op) {
    static constexpr std::string_view kTexts[] = {"==", "!=", "<",      "<=", ">",
                                                  ">=", "is", "is not", "in", "not in"};
    return kTexts[static_cast<size_t>(op)];
  }

  bool joined(const std::vector<Expr>& elements) {
    for (size_t i = 0; i < elements.size(); ++i) {
      if (i > 0) out_ += ", ";
      if (!expr(elements[i])) return false;
    }
    return true;
  }

  // A list or set written flat, its elements separated by ", ".
  bool items(std::string_view open, std::string_view close, const std::vector<Expr>& elements) {
    out_ += open;
    if (!joined(elements)) return false;
    out_ += close;
    return true;
  }

  bool bare_tuple(const ps::Tuple& t) {
    if (!joined(t.elements)) return false;
    if (t.trailing_comma) out_ += ',';
    return true;
  }

  // Pieces of an implicit concatenation are joined by a line; a piece over
  // several lines never lies flat in the printer's sense.
  bool string_parts(const std::vector<ps::StringPart>& parts) {
    for (size_t i = 0; i < parts.size(); ++i) {
      const std::string_view piece = source_.substr(parts[i].range.start, parts[i].range.length());
      if (piece.find_first_of("\r\n") != std::string_view::npos) return false;
      if (i > 0) out_ += ' ';
      out_ += piece;
    }
    return true;
  }

  bool comprehension(std::string_view open, std::string_view close, const Expr& element,
                     const Expr* value, const std::vector<ps::Comprehension>& generators) {
    out_ += open;
    if (!expr(element)) return false;
    if (value) {
      out_ += ": ";
      if (!expr(*value)) return false;
    }
    for (const auto& g : generators) {
      // Async generators go the general way.
      if (g.is_async) return false;
      out_ += " for ";
      if (!expr(*g.target)) return false;
      out_ += " in ";
      if (!expr(*g.iter)) return false;
      for (const auto& condition : g.ifs) {
        out_ += " if ";
        if (!expr(condition)) return false;
      }
    }
    out_ += close;
    return true;
  }

  // In flat text, parentheses around a single argument print the same either way, so only the
  // generator sharing the call's parentheses needs its own branch.
  bool call(const ps::Call& c) {
    if (!expr(*c.func)) return false;
    if (c.args.size() == 1 && c.keywords.empty()) {
      const Expr& only = c.args[0];
      // The generator's own parentheses are the call's.
      if (only.kind() == ps::ExprKind::kGeneratorExp && only.paren_count == 0 &&
          only.range.start == c.arguments_range.start) {
        return expr(only);
      }
    }
    // A written trailing comma expands every call, as Builder passes magic as true for calls.
    if (kept_expanded(c.trailing_comma)) return false;
    struct Item {
      uint32_t start;
      const Expr* positional;
      const ps::Keyword* keyword;
    };
    std::vector<Item> items;
    items.reserve(c.args.size() + c.keywords.size());
    for (const auto& a : c.args) items.push_back({a.outer_range.start, &a, nullptr});
    for (const auto& k : c.keywords) items.push_back({k.range.start, nullptr, &k});
    stable_order(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.start < b.start; });
    out_ += '(';
    for (size_t i = 0; i < items.size(); ++i) {
      if (i > 0) out_ += ", ";
      const Item& item = items[i];
      if (item.positional) {
        if (!expr(*item.positional)) return false;
        continue;
      }
      if (item.keyword->arg) {
        text(item.keyword->arg_range);
        out_ += '=';
      } else {
        out_ += "**";
      }
      if (!expr(*item.keyword->value)) return false;
    }
    out_ += ')';
    return true;
  }

  bool subscript(const ps::Subscript& s) {
    if (!expr(*s.value)) return false;
    out_ += '[';
    const Expr& index = *s.slice;
    if (is_bare_tuple(index) && !index.as<ps::Tuple>()->elements.empty()) {
      const auto& t = *index.as<ps::Tuple>();
      // As in Builder, only a bare tuple index of two or more elements is expanded by its comma.
      if (kept_expanded(t.trailing_comma && t.elements.size() > 1)) return false;
      if (!bare_tuple(t)) return false;
    } else if (!expr(index)) {
      return false;
    }
    out_ += ']';
    return true;
  }

  bool slice(const Expr& e) {
    const auto& s = *e.as<ps::Slice>();
    // A second colon written without a step ("a[1:2:]") is printed from
    // its token; such slices go the general way.
    const std::string_view written = source_.substr(e.range.start, e.range.length());
    // Two or more colons in the written text with no step mean a colon without step, as in
    // "a[1:2:]"; any such text is left to the general formatter.
    if (!s.step && std::count(written.begin(), written.end(), ':') > 1) return false;
    const bool spaced = !is_simple_slice_operand(s.lower.get()) || !is_simple_slice_operand(s.upper.get()) ||
                        !is_simple_slice_operand(s.step.get());
    const auto colon = [&](const Expr* before, const Expr* after) {
      if (spaced && before) out_ += ' ';
      out_ += ':';
      if (spaced && after) out_ += ' ';
    };
    if (s.lower && !expr(*s.lower)) return false;
    colon(s.lower.get(), s.upper.get());
    if (s.upper && !expr(*s.upper)) return false;
    if (s.step) {
      colon(s.upper.get(), s.step.get());
      if (!expr(*s.step)) return false;
    }
    return true;
  }

  std::string_view source_;
  std::string out_;
  size_t depth_ = 0;
  bool expanded_ = false;
};

}  // namespace

// Turns the blanks before the first line of code, and those of blank and comment lines before it,
// into line feeds, keeping the length so byte offsets still match the original. "  foo( a,b )  "
// becomes "\n\nfoo( a,b )  ". The comment text itself is kept; a comment without a line break
// after it ends the scan.
std::string blank_leading_indentation(std::string_view text) {
  std::string out(text);
  auto is_blank = [](char c) { return c == ' ' || c == '\t' || c == '\f'; };
  size_t i = 0;
  while (i < out.size()) {
    size_t j = i;
    while (j < out.size() && is_blank(out[j])) out[j++] = '\n';
    if (j < out.size() && (out[j] == '\n' || out[j] == '\r')) {
      i = j + 1;  // a blank line
      continue;
    }
    if (j < out.size() && out[j] == '#') {
      const size_t end = out.find_first_of("\r\n", j);
      if (end == std::string::npos) break;
      i = end + 1;  // a comment line
      continue;
    }
    break;  // the first line of code
  }
  // Blanks after the last line break (the indentation of a closing "}}").
  size_t end = out.size();
  while (end > 0 && is_blank(out[end - 1])) --end;
  // Blanks after the last line break, such as the indentation before a closing "}}", become line
  // feeds too; blanks after code on the last line stay.
  if (end > 0 && end < out.size() && (out[end - 1] == '\n' || out[end - 1] == '\r')) {
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(end), out.end(), '\n');
  }
  return out;
}

// Tries the text as written first, and only when blanking changes it tries again; if the retry
// also fails the first error is returned, so its positions refer to the text as given.
std::expected<python_syntax::ParsedExpression, python_syntax::SyntaxError> parse_expression_leniently(
    std::string_view text) {
  auto parsed = python_syntax::parse_expression(text);
  if (parsed) return parsed;
  const std::string blanked = blank_leading_indentation(text);
  if (blanked == text) return parsed;
  auto retry = python_syntax::parse_expression(blanked);
  return retry ? std::move(retry) : std::move(parsed);
}

namespace {

// The wrapper adds these two bytes before the text, so offsets inside it shift by two.
constexpr uint32_t kWrapperOpen = 2;  // "(" and a line feed

bool opens_bracket(const Token& token) {
  return token.kind == TokenKind::kOperator &&
         (token.op == Op::kLParen || token.op == Op::kLSquare || token.op == Op::kLBrace);
}

bool closes_bracket(const Token& token) {
  return token.kind == TokenKind::kOperator &&
         (token.op == Op::kRParen || token.op == Op::kRSquare || token.op == Op::kRBrace);
}

// The template parser's reading of `text`, between parentheses on lines of
// their own, with the parentheses' tokens left out and the other tokens'
// offsets those of `text`. None when that does not read, when it reads as
// the parentheses alone (a text without an expression: blank, or only
// comments), or when the text closes a bracket that it did not open; only
// in that last case is `*closes` set.
std::optional<ps::ParsedExpression> read_inside_wrapper(std::string_view text, bool* closes) {
  *closes = false;
  // The text between parentheses on lines of their own, as the template parser reads it.
  std::string wrapped = "(\n";
  wrapped += text;
  wrapped += "\n)";
  auto parsed = python_syntax::parse_expression(wrapped);
  if (!parsed) return std::nullopt;
  const auto* tuple = parsed->expression.as<ps::Tuple>();
  // An empty tuple spanning the whole wrapped text is the "()" of the wrapper alone: the text held
  // only blanks or comments.
  if (tuple && tuple->elements.empty() && parsed->expression.range.start == 0 &&
      parsed->expression.range.end == wrapped.size()) {
    return std::nullopt;
  }
  std::vector<Token> tokens;
  tokens.reserve(parsed->tokens.size());
  int depth = 0;
  for (Token token : parsed->tokens) {
    // Tokens outside the text's bytes are the wrapper's parentheses and are left out.
    if (token.range.start < kWrapperOpen || token.range.end > kWrapperOpen + text.size()) continue;
    if (opens_bracket(token)) ++depth;
    // A closing bracket past depth zero pairs with the wrapper's own "(".
    if (closes_bracket(token) && --depth < 0) {
      *closes = true;
      return std::nullopt;
    }
    // Offsets are moved back by two so they point into `text`.
    token.range.start -= kWrapperOpen;
    token.range.end -= kWrapperOpen;
    tokens.push_back(token);
  }
  parsed->tokens = std::move(tokens);
  return std::move(*parsed);
}

// Whether three quotes `q` start at `at`.
bool three_quotes(std::string_view text, size_t at, char q) {
  // Bounds-checked, so a quote near the end of the text never reads past it.
  return at + 2 < text.size() && text[at] == q && text[at + 1] == q && text[at + 2] == q;
}

// The end of the string literal whose opening quote is at `quote`, or npos
// when it does not end (or a line break ends a one-line literal).
size_t string_literal_end(std::string_view text, size_t quote) {
  // A backslash skips the character after it, so an escaped quote does not end the literal and a
  // continued line stays inside it.
  const char q = text[quote];
  const bool triple = three_quotes(text, quote, q);
  for (size_t i = quote + (triple ? 3 : 1); i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      ++i;  // an escaped character, or a line continued
    } else if (c == q && (!triple || three_quotes(text, i, q))) {
      return i + (triple ? 3 : 1);
    } else if (!triple && (c == '\n' || c == '\r')) {
      return std::string_view::npos;
    }
  }
  return std::string_view::npos;
}

}  // namespace

// needed_wrapper is set true whenever the lenient parse fails, even when the wrapped reading fails
// too; in that case the lenient parse's error is returned.
std::expected<python_syntax::ParsedExpression, python_syntax::SyntaxError> parse_template_expression(
    std::string_view text, bool* needed_wrapper) {
  if (needed_wrapper) *needed_wrapper = false;
  auto parsed = parse_expression_leniently(text);
  if (parsed) return parsed;
  if (needed_wrapper) *needed_wrapper = true;
  // A text that closes more brackets than it opens ("a)+(b") only parses
  // because the added parentheses pair with its own: it is no expression of
  // its own and stays refused here (see `closes_template_wrapper`).
  bool closes = false;
  auto retry = read_inside_wrapper(text, &closes);
  if (!retry) return parsed;
  return std::move(*retry);
}

// A quick scan without tokenising: comments and plain strings are skipped, and any closing bracket
// past depth zero answers true. It may answer true wrongly, never false wrongly, since
// closes_template_wrapper confirms by parsing: "a] + [b" passes here, as kinds are not paired, but
// the parse then refuses it.
bool may_close_template_wrapper(std::string_view text) {
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '#') {
      i = text.find_first_of("\r\n", i);
      if (i == std::string_view::npos) return false;
    } else if (c == '\'' || c == '"') {
      // A prefix has at most two letters.
      for (size_t back = 1; back <= 2 && back <= i; ++back) {
        const char letter = text[i - back];
        if (letter == 'f' || letter == 'F' || letter == 't' || letter == 'T') return true;
      }
      const size_t end = string_literal_end(text, i);
      // An unterminated string cannot be scanned past, so true is the cautious answer.
      if (end == std::string_view::npos) return true;
      i = end - 1;
    } else if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if ((c == ')' || c == ']' || c == '}') && --depth < 0) {
      return true;
    }
  }
  return false;
}

bool closes_template_wrapper(std::string_view text) {
  // The parse only runs when the quick scan finds a possible close.
  if (!may_close_template_wrapper(text)) return false;
  bool closes = false;
  read_inside_wrapper(text, &closes);
  return closes;
}

// Same retry rule as parse_expression_leniently, for a run of expression statements.
std::expected<python_syntax::ParsedStatements, python_syntax::SyntaxError> parse_statements_leniently(
    std::string_view text) {
  auto parsed = python_syntax::parse_expression_statements(text);
  if (parsed) return parsed;
  const std::string blanked = blank_leading_indentation(text);
  if (blanked == text) return parsed;
  auto retry = python_syntax::parse_expression_statements(blanked);
  return retry ? std::move(retry) : std::move(parsed);
}

std::expected<std::string, std::string> format_python_module(std::string_view source,
                                                             const PythonFormatOptions& options) {
  auto parsed = parse_statements_leniently(source);
  if (!parsed) return std::unexpected(parsed.error().render());
  return format_parsed_module(source, *parsed, options);
}

namespace {

// Appends one printed statement as a module holds it.
void append_statement(std::string& out, std::string printed) {
  // Trailing blanks of the printed statement are dropped, and a line feed is added when it does
  // not end with one.
  if (out.empty()) out = std::move(printed);
  else out += printed;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  if (!out.empty() && out.back() != '\n') out += '\n';
}

// Only "\n" bytes are rewritten, so the text must hold no other line breaks by then; string parts
// are normalised when built.
std::string with_line_ending(std::string out, const PythonFormatOptions& options) {
  if (options.line_ending == "\n") return out;
  std::string converted;
  converted.reserve(out.size());
  for (char c : out) {
    if (c == '\n') converted += options.line_ending;
    else converted += c;
  }
  return converted;
}

// Far below the parser's bounds on nesting and height, so that the call
// around the expression could not take it past them.
constexpr size_t kWrappedMaxBytes = 160;
// Counts brackets open at the same time, not the total written.
constexpr size_t kWrappedMaxBrackets = 16;
constexpr size_t kWrappedMaxDepth = 32;

// Refuses any text with a comment, over 160 bytes, or with more than 16 brackets open at once.
bool fits_wrapped_bounds(std::string_view source, const python_syntax::ParsedExpression& parsed) {
  if (source.size() > kWrappedMaxBytes) return false;
  size_t open = 0;
  for (const Token& t : parsed.tokens) {
    // Comments would attach to the call's parentheses.
    if (t.kind == TokenKind::kComment) return false;
    if (opens_bracket(t)) {
      if (++open > kWrappedMaxBrackets) return false;
    } else if (closes_bracket(t) && open > 0) {
      --open;
    }
  }
  // Inside the call's parentheses a bare tuple would read as a
  // parenthesised one, and a starred item as an argument.
  const Expr& e = parsed.expression;
  if (const auto* tuple = e.as<ps::Tuple>(); tuple && !tuple->parenthesized) return false;
  return e.kind() != ps::ExprKind::kStarred;
}

// The document pools of this thread, lent to one document at a time: a
// page formats hundreds of short expressions one after the other. They are
// emptied when given back, and a long document's pools are let go then.
// Should a document be built while the pools are lent, it gets its own.
class ScratchArena {
 public:
  // The first scratch arena on a thread borrows the shared pools; one made while they are lent
  // uses own_. lent_ is declared before own_ and arena_, so it is set before arena_ binds and own_
  // exists before arena_ may refer to it.
  ScratchArena() : lent_(!in_use()), arena_(lent_ ? shared() : own_) { in_use() = true; }
  ~ScratchArena() {
    // Only the borrower clears the shared pools and hands them back; a private arena goes with the
    // object.
    if (!lent_) return;
    arena_.clear();
    in_use() = false;
  }
  ScratchArena(const ScratchArena&) = delete;
  ScratchArena& operator=(const ScratchArena&) = delete;
  DocArena& get() { return arena_; }

 private:
  static DocArena& shared() {
    thread_local DocArena arena;
    return arena;
  }
  static bool& in_use() {
    thread_local bool lent = false;
    return lent;
  }
  bool lent_;
  DocArena own_;
  DocArena& arena_;
};

// The printed comments before the first statement or expression; empty
// without any, where printing would give nothing anyway.
std::string print_leading_comments(Builder& builder, DocArena& arena,
                                   const PythonFormatOptions& options) {
  // Printing is skipped when there are no leading comments.
  if (!builder.has_leading_comments()) return {};
  return arena.print(builder.leading_comments(), options.line_width, options.indent_width);
}

}  // namespace

std::expected<std::string, std::string> format_parsed_module(std::string_view source,
                                                             const python_syntax::ParsedStatements& parsed,
                                                             const PythonFormatOptions& options) {
  // The arena must stay alive until every document built from it has been printed.
  ScratchArena scratch;
  DocArena& arena = scratch.get();
  Builder builder(source, parsed.tokens, arena);
  std::string out = print_leading_comments(builder, arena, options);
  for (const Expr& statement : parsed.statements) {
    const DocId doc = builder.statement(statement);
    // The first statement that fails ends formatting with the builder's message.
    if (builder.has_error()) return std::unexpected(builder.error());
    append_statement(out, arena.print(doc, options.line_width, options.indent_width));
  }
  // finish() catches tokens the statements never took.
  if (auto done = builder.finish(); !done) return std::unexpected(done.error());
  return with_line_ending(std::move(out), options);
}

std::optional<std::string> flat_expression_text(std::string_view source, const python_syntax::Expr& e) {
  FlatText flat(source);
  if (!flat.expr(e)) return std::nullopt;
  return flat.take();
}

// The expanded flag is reported only when the flat text fails; a successful flat text never had a
// written trailing comma that expands.
FlatLayout flat_expression_layout(std::string_view source, const python_syntax::Expr& e) {
  FlatText flat(source);
  if (!flat.expr(e)) return {std::nullopt, flat.expanded()};
  return {flat.take(), false};
}

std::optional<std::string> format_wrapped_expression(std::string_view source,
                                                     const python_syntax::ParsedExpression& parsed,
                                                     const PythonFormatOptions& options) {
  // Every refusal, by bounds, by a builder error, by depth over 32 or by tokens left untaken,
  // gives nullopt rather than an error message.
  if (!fits_wrapped_bounds(source, parsed)) return std::nullopt;
  ScratchArena scratch;
  DocArena& arena = scratch.get();
  Builder builder(source, parsed.tokens, arena);
  std::string out = print_leading_comments(builder, arena, options);
  const DocId doc = builder.wrapped_call(parsed.expression);
  if (builder.has_error() || builder.deepest() > kWrappedMaxDepth) return std::nullopt;
  append_statement(out, arena.print(doc, options.line_width, options.indent_width));
  if (!builder.finish()) return std::nullopt;
  return with_line_ending(std::move(out), options);
}

// "#  fmt: skip  " loses its "#", is trimmed to "fmt: skip", and the command after the prefix is
// trimmed to "skip", which matches; case matters, and the command must be an exact word, so "offf"
// does not match.
bool is_suppression_comment(std::string_view comment) {
  if (!comment.empty() && comment[0] == '#') comment.remove_prefix(1);
  comment = trim_white_space(comment);
  auto command = [&](std::string_view prefix) -> std::optional<std::string_view> {
    if (!comment.starts_with(prefix)) return std::nullopt;
    return trim_white_space(comment.substr(prefix.size()));
  };
  if (auto fmt = command("fmt:")) return *fmt == "off" || *fmt == "on" || *fmt == "skip";
  if (auto yapf = command("yapf:")) return *yapf == "disable" || *yapf == "enable";
  return false;
}

}  // namespace dravo::formatter
