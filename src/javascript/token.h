// Tokens of the JavaScript lexical grammar.
#ifndef DRAVO_JAVASCRIPT_TOKEN_H_
#define DRAVO_JAVASCRIPT_TOKEN_H_

#include <cstdint>
#include <string_view>

namespace dravo::javascript {

enum class TokenType : uint8_t {
  Eof, Name, PrivateName, String, Number, BigInt, Template, RegExp,
  LBrace, RBrace, LParen, RParen, LBracket, RBracket, Dot, Ellipsis, Semicolon,
  Comma, Colon, Question, QuestionDot, Arrow,
  // Operators, in the order of Operator where they coincide.
  Assign, AddAssign, SubAssign, MulAssign, DivAssign, ModAssign, ExpAssign,
  ShlAssign, ShrAssign, UshrAssign, BitAndAssign, BitOrAssign, BitXorAssign,
  AndAssign, OrAssign, NullishAssign,
  Or, And, Nullish, BitOr, BitXor, BitAnd, Eq, Ne, StrictEq, StrictNe, Lt, Gt,
  Le, Ge, Shl, Shr, Ushr, Add, Sub, Mul, Div, Mod, Exp, Not, BitNot, Inc, Dec,
};

// Reserved words of module code (which is always strict) come first, then
// the names that only some productions treat specially.
enum class Keyword : uint8_t {
  None,
  Await, Break, Case, Catch, Class, Const, Continue, Debugger, Default, Delete,
  Do, Else, Enum, Export, Extends, False, Finally, For, Function, If, Import,
  In, Instanceof, New, Null, Return, Super, Switch, This, Throw, True, Try,
  Typeof, Var, Void, While, With, Yield, Let, Static, Implements, Interface,
  Package, Private, Protected, Public,
  // Contextual names.
  Async, Of, Get, Set, As, From, Target, Meta, Arguments, Eval, Constructor, Using,
};

inline bool is_reserved_word(Keyword k) {
  return k != Keyword::None && k <= Keyword::Public;
}

Keyword lookup_keyword(std::string_view name);

struct Token {
  TokenType type = TokenType::Eof;
  Keyword keyword = Keyword::None;
  bool newline_before = false;
  // A name written with \u escapes (it may not serve as a keyword).
  bool escaped = false;
  // Template parts: ends with '`' (tail) rather than "${"; cooked text exists.
  bool template_tail = false;
  bool cooked_valid = true;
  uint32_t start = 0;
  uint32_t end = 0;
  // Template parts without cooked text: where the first invalid escape is.
  uint32_t invalid_escape = 0;
  // Names: the identifier with escapes decoded; strings: the value; template
  // parts: the cooked text; regular expressions: the pattern; BigInt: the
  // digits without separators or the trailing 'n'.
  std::string_view value;
  // Template parts: the raw text; regular expressions: the flags.
  std::string_view extra;
  double number = 0;
};

}  // namespace dravo::javascript

#endif  // DRAVO_JAVASCRIPT_TOKEN_H_
