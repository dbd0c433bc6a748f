/*
 * Writes an expression tree back as Python source. `SourceWriter::write` first offers each node to
 * `write_instead` and, if that declines, dispatches on the node kind to an overload of `node`,
 * passing the precedence its context demands; each overload compares that with its own precedence
 * and wraps itself in parentheses through `Parens` when needed, then writes its children at the
 * precedence each position allows. Strings are re-escaped from their decoded values.
 * `generate_source` keeps each literal's quote, `u` prefix and number spelling; `comparable_form`
 * sets `comparable_` so that quotes, prefixes and number spellings are normalised.
 */
#include "python_syntax/generator.h"

#include <algorithm>
#include <cstdio>

#include "python_syntax/unicode.h"

namespace dravo::python_syntax {
namespace {

using Prec = SourceWriter::Precedence;
// Plain `int` copies, so the free helpers below can return them and compare them with the `int`
// precedences the writer passes around.
constexpr int kNamedExpr = Prec::kNamedExpr, kBor = Prec::kBor, kBxor = Prec::kBxor,
              kBand = Prec::kBand, kShift = Prec::kShift, kArith = Prec::kArith,
              kTerm = Prec::kTerm, kPower = Prec::kPower;

// The `default` branch covers `*`, `@`, `/`, `%` and `//`, which all share `kTerm`.
int binop_precedence(BinaryOperator op) {
  switch (op) {
    case BinaryOperator::kBitOr: return kBor;
    case BinaryOperator::kBitXor: return kBxor;
    case BinaryOperator::kBitAnd: return kBand;
    case BinaryOperator::kLShift:
    case BinaryOperator::kRShift: return kShift;
    case BinaryOperator::kAdd:
    case BinaryOperator::kSub: return kArith;
    case BinaryOperator::kPow: return kPower;
    default: return kTerm;
  }
}

const char* binop_text(BinaryOperator op) {
  switch (op) {
    case BinaryOperator::kAdd: return " + ";
    case BinaryOperator::kSub: return " - ";
    case BinaryOperator::kMult: return " * ";
    case BinaryOperator::kMatMult: return " @ ";
    case BinaryOperator::kDiv: return " / ";
    case BinaryOperator::kMod: return " % ";
    case BinaryOperator::kPow: return " ** ";
    case BinaryOperator::kLShift: return " << ";
    case BinaryOperator::kRShift: return " >> ";
    case BinaryOperator::kBitOr: return " | ";
    case BinaryOperator::kBitXor: return " ^ ";
    case BinaryOperator::kBitAnd: return " & ";
    case BinaryOperator::kFloorDiv: return " // ";
  }
  // Reached only for a value outside the enumerators.
  return "";
}

const char* compare_text(CompareOperator op) {
  switch (op) {
    case CompareOperator::kEq: return " == ";
    case CompareOperator::kNotEq: return " != ";
    case CompareOperator::kLt: return " < ";
    case CompareOperator::kLtE: return " <= ";
    case CompareOperator::kGt: return " > ";
    case CompareOperator::kGtE: return " >= ";
    case CompareOperator::kIs: return " is ";
    case CompareOperator::kIsNot: return " is not ";
    case CompareOperator::kIn: return " in ";
    case CompareOperator::kNotIn: return " not in ";
  }
  return "";
}

void append_escape(std::string& out, uint32_t cp) {
  char buf[16];
  if (cp < 0x100) {
    std::snprintf(buf, sizeof buf, "\\x%02x", cp);
  } else if (cp < 0x10000) {
    std::snprintf(buf, sizeof buf, "\\u%04x", cp);
  } else {
    std::snprintf(buf, sizeof buf, "\\U%08x", cp);
  }
  out += buf;
}

// Escapes `value` for the inside of a literal quoted with `quote`; in an
// f- or t-string (`braces`) literal braces are doubled.
void append_escaped(std::string& out, std::string_view value, char quote, bool bytes,
                    bool braces) {
  // Printable ASCII other than the quote, the backslash and (in f- and
  // t-strings) the braces stands for itself: runs of it, most of every
  // identifier and literal, are copied at once.
  auto plain = [&](char c) {
    return c >= 0x20 && c < 0x7F && c != quote && c != '\\' &&
           !(braces && (c == '{' || c == '}'));
  };
  for (size_t i = 0; i < value.size();) {
    if (plain(value[i])) {
      size_t end = i + 1;
      while (end < value.size() && plain(value[end])) ++end;
      out.append(value.substr(i, end - i));
      i = end;
      continue;
    }
    size_t len = 1;
    // In bytes mode each byte is its own value; otherwise one code point is decoded as WTF-8 (so
    // lone surrogates decode too), with `len` receiving its byte count so that `i` steps over the
    // whole sequence.
    const int32_t cp = bytes ? static_cast<unsigned char>(value[i]) : decode_wtf8(value, i, &len);
    if (cp < 0) {  // not expected in a decoded value; keep the byte visible
      append_escape(out, static_cast<unsigned char>(value[i]));
    } else if (cp == quote || cp == '\\') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (braces && (cp == '{' || cp == '}')) {
      out += static_cast<char>(cp);
      out += static_cast<char>(cp);
    } else if (cp == '\t') {
      out += "\\t";
    } else if (cp == '\n') {
      out += "\\n";
    } else if (cp == '\r') {
      out += "\\r";
    } else if (bytes ? (cp < 0x20 || cp >= 0x7F) : !is_printable(cp)) {
      append_escape(out, static_cast<uint32_t>(cp));
    } else {
      out.append(value.substr(i, len));
    }
    i += len;
  }
}

// Writes "(" when a node of precedence `own` stands where `prec` is needed.
class Parens {
 public:
  // ")" is appended by the destructor, after the rest of the `node` overload has written the node,
  // so the `Parens` must be declared before anything that belongs inside it.
  Parens(std::string& out, bool on) : out_(out), on_(on) {
    if (on_) out_ += '(';
  }
  ~Parens() {
    if (on_) out_ += ')';
  }

 private:
  std::string& out_;
  bool on_;
};

// The other quote is taken only when it removes every escape: preferring ' for "it's" gives
// "it's". When both quotes occur, the preferred one stays and `append_escaped` backslashes it.
char choose_quote(std::string_view value, char preferred) {
  const char other = preferred == '"' ? '\'' : '"';
  const bool has_preferred = value.find(preferred) != std::string_view::npos;
  const bool has_other = value.find(other) != std::string_view::npos;
  return (has_preferred && !has_other) ? other : preferred;
}

}  // namespace

void SourceWriter::write(const Expr& e, int prec) {
  if (write_instead(e, prec)) return;
  std::visit([&](const auto& n) { node(e, n, prec); }, e.node);
}

template <typename V>
void SourceWriter::elements(const V& v, int prec) {
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) out_ += ", ";
    write(v[i], prec);
  }
}

void SourceWriter::node(const Expr&, const BoolOp& n, int prec) {
  // Operands are written one level above the node's own precedence, so a nested `BoolOp` that
  // stands as an operand keeps its parentheses and the tree's grouping survives.
  const int own = n.op == BoolOperator::kOr ? kOr : kAnd;
  Parens p(out_, prec > own);
  for (size_t i = 0; i < n.values.size(); ++i) {
    if (i) out_ += n.op == BoolOperator::kOr ? " or " : " and ";
    write(n.values[i], own + 1);
  }
}

void SourceWriter::node(const Expr&, const NamedExpr& n, int prec) {
  Parens p(out_, prec > kNamedExpr);
  // The target is written at `kAtom`, so anything but an atom target gets parentheses.
  write(*n.target, kAtom);
  out_ += " := ";
  write(*n.value, kTest);
}

void SourceWriter::node(const Expr&, const BinOp& n, int prec) {
  const int own = binop_precedence(n.op);
  Parens p(out_, prec > own);
  // `**` groups to the right, so its left operand is written one level up (`(a ** b) ** c` keeps
  // its parentheses) and its right operand at `kFactor`, the grammar's place after `**`. The other
  // operators group to the left, so their right operand goes one level up: `a - (b - c)` keeps its
  // parentheses while `(a - b) - c` is written as `a - b - c`.
  const bool pow = n.op == BinaryOperator::kPow;
  write(*n.left, pow ? own + 1 : own);
  out_ += binop_text(n.op);
  write(*n.right, pow ? kFactor : own + 1);
}

void SourceWriter::node(const Expr&, const UnaryOp& n, int prec) {
  const int own = n.op == UnaryOperator::kNot ? kNot : kFactor;
  Parens p(out_, prec > own);
  switch (n.op) {
    case UnaryOperator::kNot: out_ += "not "; break;
    case UnaryOperator::kInvert: out_ += '~'; break;
    case UnaryOperator::kUAdd: out_ += '+'; break;
    case UnaryOperator::kUSub: out_ += '-'; break;
  }
  // The operand is written at the operator's own level, so "not not x" and "--x" need no
  // parentheses.
  write(*n.operand, own);
}

// One `first` flag runs across all parameter groups, so commas separate parameters of different
// groups as well.
void SourceWriter::parameter(const Parameter& p, bool* first) {
  if (!*first) out_ += ", ";
  *first = false;
  out_ += p.name;
  if (p.default_value) {
    out_ += '=';
    write(*p.default_value, kTest);
  }
}

void SourceWriter::node(const Expr&, const Lambda& n, int prec) {
  Parens p(out_, prec > kTest);
  out_ += "lambda";
  write_parameters(n.parameters);
  out_ += ": ";
  write(*n.body, kTest);
}

void SourceWriter::write_parameters(const Parameters& ps) {
  // With no parameters the result is "lambda: body"; otherwise a blank follows "lambda".
  const bool any = !ps.posonly.empty() || !ps.args.empty() || ps.vararg ||
                   !ps.kwonly.empty() || ps.kwarg;
  if (any) {
    out_ += ' ';
    bool first = true;
    for (const Parameter& a : ps.posonly) parameter(a, &first);
    // "/" follows the positional-only group; `first` is already false there, as that group was not
    // empty.
    if (!ps.posonly.empty()) {
      out_ += ", /";
    }
    for (const Parameter& a : ps.args) parameter(a, &first);
    // A bare "*" is written when keyword-only parameters exist without `*args`, as in "lambda *,
    // k: k". `vararg` and `kwarg` are written by name only, as they take no default.
    if (ps.vararg || !ps.kwonly.empty()) {
      if (!first) out_ += ", ";
      first = false;
      out_ += '*';
      if (ps.vararg) out_ += ps.vararg->name;
    }
    for (const Parameter& a : ps.kwonly) parameter(a, &first);
    if (ps.kwarg) {
      if (!first) out_ += ", ";
      out_ += "**";
      out_ += ps.kwarg->name;
    }
  }
}

void SourceWriter::node(const Expr&, const IfExp& n, int prec) {
  Parens p(out_, prec > kTest);
  // Body and test are one level up, so a conditional standing there gets parentheses; `orelse`
  // stays at `kTest`, so chains such as "a if b else c if d else e" stay bare.
  write(*n.body, kTest + 1);
  out_ += " if ";
  write(*n.test, kTest + 1);
  out_ += " else ";
  write(*n.orelse, kTest);
}

void SourceWriter::node(const Expr&, const Dict& n, int) {
  out_ += '{';
  for (size_t i = 0; i < n.items.size(); ++i) {
    if (i) out_ += ", ";
    const DictItem& item = n.items[i];
    if (item.key) {
      write(*item.key, kTest);
      out_ += ": ";
      write(*item.value, kTest);
    } else {
      out_ += "**";
      write(*item.value, kExpr);
    }
  }
  out_ += '}';
}

void SourceWriter::node(const Expr&, const Set& n, int) {
  // "{}" would read back as a dict, so an empty set is written as a set display unpacking an empty
  // tuple.
  if (n.elements.empty()) {
    out_ += "{*()}";
    return;
  }
  out_ += '{';
  elements(n.elements, kTest);
  out_ += '}';
}

void SourceWriter::generators(const std::vector<Comprehension>& gens) {
  for (const Comprehension& c : gens) {
    // The target is written at `kTuple`, so "for a, b in ..." stays bare. The iterable and
    // conditions go one level above `kTest`, so a lambda or a conditional standing there gets
    // parentheses.
    out_ += c.is_async ? " async for " : " for ";
    write(*c.target, kTuple);
    out_ += " in ";
    write(*c.iter, kTest + 1);
    for (const Expr& cond : c.ifs) {
      out_ += " if ";
      write(cond, kTest + 1);
    }
  }
}

void SourceWriter::node(const Expr&, const ListComp& n, int) {
  out_ += '[';
  write(*n.element, kTest);
  generators(n.generators);
  out_ += ']';
}

void SourceWriter::node(const Expr&, const SetComp& n, int) {
  out_ += '{';
  write(*n.element, kTest);
  generators(n.generators);
  out_ += '}';
}

void SourceWriter::node(const Expr&, const DictComp& n, int) {
  out_ += '{';
  write(*n.key, kTest);
  out_ += ": ";
  write(*n.value, kTest);
  generators(n.generators);
  out_ += '}';
}

void SourceWriter::node(const Expr&, const GeneratorExp& n, int) {
  // A generator expression always writes its own parentheses, so as the sole argument of a call it
  // comes out as "f((x for x in y))".
  out_ += '(';
  write(*n.element, kTest);
  generators(n.generators);
  out_ += ')';
}

void SourceWriter::node(const Expr&, const Await& n, int prec) {
  Parens p(out_, prec > kAwait);
  out_ += "await ";
  write(*n.value, kAtom);
}

void SourceWriter::node(const Expr&, const Yield& n, int prec) {
  Parens p(out_, prec > kYield);
  out_ += "yield";
  if (n.value) {
    out_ += ' ';
    // A bare tuple may follow "yield", another yield may not.
    const ExprKind k = n.value->kind();
    write(*n.value, k == ExprKind::kYield || k == ExprKind::kYieldFrom ? kYield + 1 : kTuple);
  }
}

void SourceWriter::node(const Expr&, const YieldFrom& n, int prec) {
  Parens p(out_, prec > kYield);
  out_ += "yield from ";
  write(*n.value, kTest);
}

void SourceWriter::node(const Expr&, const Compare& n, int prec) {
  Parens p(out_, prec > kCmp);
  // Operands are one level above `kCmp`, so a nested comparison such as "(a < b) < c" stays
  // parenthesised and is not read back as the chain "a < b < c".
  write(*n.left, kCmp + 1);
  for (size_t i = 0; i < n.ops.size(); ++i) {
    out_ += compare_text(n.ops[i]);
    write(n.comparators[i], kCmp + 1);
  }
}

void SourceWriter::node(const Expr&, const Call& n, int) {
  write(*n.func, kAtom);
  out_ += '(';
  // Positional and keyword arguments in the order of their positions.
  // Mostly they stand in that order already (positional ones first) and
  // are written as they are.
  uint32_t last = 0;
  // Checks whether the starts of all positional arguments (parentheses included), followed by all
  // keywords, ascend. For "f(*a, k=1, *b)" the positional starts are 2 and 11, then the keyword at
  // 6 falls below 11, so the slower path below is taken. Nodes built by callers with all ranges at
  // zero count as in order.
  bool in_order = true;
  for (const Expr& a : n.args) {
    in_order = in_order && a.outer_range.start >= last;
    last = a.outer_range.start;
  }
  for (const Keyword& k : n.keywords) {
    in_order = in_order && k.range.start >= last;
    last = k.range.start;
  }
  if (in_order) {
    for (size_t i = 0; i < n.args.size(); ++i) {
      if (i) out_ += ", ";
      write(n.args[i], kTest);
    }
    for (size_t i = 0; i < n.keywords.size(); ++i) {
      if (i || !n.args.empty()) out_ += ", ";
      write_keyword(n.keywords[i]);
    }
    out_ += ')';
    return;
  }
  // Keyword `i` is stored as `-1 - i`, so index 0 is left to the first positional argument.
  // `stable_sort` keeps arguments with equal starts in the positional-then-keyword order they were
  // pushed in.
  std::vector<std::pair<uint32_t, int>> order;  // (start, index; keywords negative)
  for (size_t i = 0; i < n.args.size(); ++i) {
    order.emplace_back(n.args[i].outer_range.start, static_cast<int>(i));
  }
  for (size_t i = 0; i < n.keywords.size(); ++i) {
    order.emplace_back(n.keywords[i].range.start, -1 - static_cast<int>(i));
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < order.size(); ++i) {
    if (i) out_ += ", ";
    if (order[i].second >= 0) {
      write(n.args[order[i].second], kTest);
    } else {
      write_keyword(n.keywords[-1 - order[i].second]);
    }
  }
  out_ += ')';
}

void SourceWriter::write_keyword(const Keyword& k) {
  if (k.arg) {
    out_ += *k.arg;
    out_ += '=';
  } else {
    out_ += "**";
  }
  write(*k.value, kTest);
}

// The quote a literal is written with: its own first one, or always the
// single quote in the comparable form.
char SourceWriter::quote_of(const std::vector<StringPart>& parts) const {
  return comparable_ || parts.empty() ? '\'' : parts.front().flags.quote;
}

// The whole implicit concatenation becomes one literal with a single prefix and quote. Plain parts
// are merged in with their braces doubled: 'a{' f"{b}" becomes f'a{{{b}'.
void SourceWriter::interpolated(const std::vector<StringPart>& parts, char prefix) {
  const char quote = quote_of(parts);
  out_ += prefix;
  out_ += quote;
  for (const StringPart& part : parts) {
    if (!part.flags.fstring && !part.flags.tstring) {
      append_escaped(out_, part.value, quote, false, true);
      continue;
    }
    interpolated_elements(part.elements, quote, true);
  }
  out_ += quote;
}

void SourceWriter::interpolated_elements(const std::vector<InterpolatedElement>& els,
                                         char quote, bool braces) {
  for (const InterpolatedElement& el : els) {
    if (el.is_literal) {
      append_escaped(out_, el.value, quote, false, braces);
      continue;
    }
    out_ += '{';
    if (el.debug_text) {
      // The debug text is already source text, the "=" included, so it is copied unchanged.
      out_ += *el.debug_text;
    } else {
      // "{ {a}}": a field that begins with a brace is set off from the
      // field's own.
      const size_t at = out_.size();
      // One level above `kTest`, so a lambda or conditional in a field is parenthesised and its
      // ":" cannot be read as the start of a format spec.
      write(*el.expression, kTest + 1);
      if (out_.size() > at && out_[at] == '{') out_.insert(at, 1, ' ');
    }
    if (el.conversion) {
      out_ += '!';
      out_ += el.conversion;
    }
    if (el.has_format_spec) {
      out_ += ':';
      // Literal text inside a format spec is written with `braces` false, so its braces are not
      // doubled; nested fields still get their own braces from this function.
      interpolated_elements(el.format_spec, quote, false);
    }
    out_ += '}';
  }
}

void SourceWriter::node(const Expr&, const FString& n, int) { interpolated(n.parts, 'f'); }
void SourceWriter::node(const Expr&, const TString& n, int) { interpolated(n.parts, 't'); }

void SourceWriter::node(const Expr&, const StringLiteral& n, int) {
  if (!comparable_ && !n.parts.empty() && n.parts.front().flags.unicode) out_ += 'u';
  // `value` is already decoded and concatenated, so an implicit concatenation is written as one
  // literal.
  append_quoted_string(out_, n.value, quote_of(n.parts), false);
}

void SourceWriter::node(const Expr&, const BytesLiteral& n, int) {
  append_quoted_string(out_, n.value, quote_of(n.parts), true);
}

void SourceWriter::node(const Expr&, const NumberLiteral& n, int) {
  // The comparable form drops underscores and lowercases ASCII letters, so "0XFF_FF" becomes
  // "0xffff" and "1E5J" becomes "1e5j".
  if (!comparable_) {
    out_ += n.text;
    return;
  }
  for (char c : n.text) {
    if (c != '_') out_ += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  }
}
void SourceWriter::node(const Expr&, const BooleanLiteral& n, int) { out_ += n.value ? "True" : "False"; }
void SourceWriter::node(const Expr&, const NoneLiteral&, int) { out_ += "None"; }
void SourceWriter::node(const Expr&, const EllipsisLiteral&, int) { out_ += "..."; }

void SourceWriter::node(const Expr&, const Attribute& n, int) {
  write(*n.value, kAtom);
  // "1 .real": without the blank the dot would belong to the number.
  if (const auto* num = n.value->as<NumberLiteral>();
      num && num->kind == NumberKind::kInteger) {
    out_ += ' ';
  }
  out_ += '.';
  out_ += n.attr;
}

void SourceWriter::node(const Expr&, const Subscript& n, int) {
  write(*n.value, kAtom);
  out_ += '[';
  // A non-empty tuple slice is written without parentheses, as "x[a, b]" or, with one element,
  // "x[a,]". Any other slice, an empty tuple included, goes through `write`.
  const Tuple* tuple = n.slice->as<Tuple>();
  if (tuple && !tuple->elements.empty()) {
    elements(tuple->elements, kTest);
    if (tuple->elements.size() == 1) out_ += ',';
  } else {
    write(*n.slice, kTest);
  }
  out_ += ']';
}

void SourceWriter::node(const Expr&, const Starred& n, int) {
  // The operand is written at `kExpr`, so a looser operand such as a comparison or a conditional
  // gets parentheses.
  out_ += '*';
  write(*n.value, kExpr);
}

void SourceWriter::node(const Expr&, const Name& n, int) { out_ += n.id; }

void SourceWriter::node(const Expr&, const List& n, int) {
  out_ += '[';
  elements(n.elements, kTest);
  out_ += ']';
}

void SourceWriter::node(const Expr&, const Tuple& n, int prec) {
  // At the top, eval mode takes no starred element in a bare tuple; after
  // "yield" and as a "for" target (both at `kTuple`) it may stand.
  const bool starred = std::any_of(n.elements.begin(), n.elements.end(), [](const Expr& e) {
    return e.kind() == ExprKind::kStarred;
  });
  // Parentheses are added for an empty tuple, for a context above `kTuple`, and for a starred
  // tuple in a context below `kTuple` such as the top: "(*a, b)". One element gets a trailing
  // comma, as in "(a,)" or "a,".
  Parens p(out_, n.elements.empty() || prec > kTuple || (starred && prec < kTuple));
  elements(n.elements, kTest);
  if (n.elements.size() == 1) out_ += ',';
}

void SourceWriter::node(const Expr&, const Slice& n, int) {
  // Only the step adds a second colon, so absent bounds give "a[:]" and a lone step gives
  // "a[::2]".
  if (n.lower) write(*n.lower, kTest);
  out_ += ':';
  if (n.upper) write(*n.upper, kTest);
  if (n.step) {
    out_ += ':';
    write(*n.step, kTest);
  }
}

void SourceWriter::node(const Expr&, const IpyEscapeCommand& n, int) { out_ += n.value; }

void append_quoted_string(std::string& out, std::string_view value, char preferred_quote,
                          bool bytes) {
  const char quote = choose_quote(value, preferred_quote);
  if (bytes) out += 'b';
  out += quote;
  append_escaped(out, value, quote, bytes, false);
  out += quote;
}

std::string quote_string(std::string_view value, char preferred_quote, bool bytes) {
  std::string out;
  // Room for the value, both quotes and a possible "b" prefix.
  out.reserve(value.size() + 3);
  append_quoted_string(out, value, preferred_quote, bytes);
  return out;
}

std::string generate_source(const Expr& expr) {
  std::string out;
  // Starting at `kNamedExpr` leaves a top-level walrus bare, while a top-level tuple still follows
  // its own rules above.
  SourceWriter(out).write(expr, kNamedExpr);
  return out;
}

std::string comparable_form(const Expr& expr) {
  std::string out;
  SourceWriter(out, true).write(expr, kNamedExpr);
  return out;
}

}  // namespace dravo::python_syntax
