// Tokens of Python source, as the tokenizer produces them.
#ifndef DRAVO_PYTHON_SYNTAX_TOKEN_H_
#define DRAVO_PYTHON_SYNTAX_TOKEN_H_

#include <cstdint>
#include <string_view>

#include "python_syntax/text_range.h"

namespace dravo::python_syntax {

enum class TokenKind : uint8_t {
  kName,               // identifiers, keywords and soft keywords
  kNumber,
  kString,             // a whole plain string or bytes literal, prefix included
  kFStringStart,       // f-string prefix and opening quote
  kFStringMiddle,      // literal text of an f-string (also of a format spec)
  kFStringEnd,         // closing quote of an f-string
  kTStringStart,       // the same three for template strings
  kTStringMiddle,
  kTStringEnd,
  kOperator,           // punctuation; see `Token::op`
  kComment,            // "#" to the end of the line
  kNewline,            // end of a logical line
  kNonLogicalNewline,  // a line break inside brackets or on a blank line
  kIndent,
  kDedent,
  kEndOfFile,
};

// The operators and delimiters of the language.
enum class Op : uint8_t {
  kNone,
  kLParen, kRParen, kLSquare, kRSquare, kLBrace, kRBrace,
  kColon, kComma, kSemicolon, kDot, kEllipsis, kArrow,
  kPlus, kMinus, kStar, kSlash, kDoubleSlash, kPercent, kAt, kDoubleStar,
  kVBar, kAmper, kCircumflex, kTilde, kLeftShift, kRightShift,
  kLess, kGreater, kEqEqual, kNotEqual, kLessEqual, kGreaterEqual,
  kEqual, kColonEqual, kExclamation,
  // Augmented assignments: never valid in an expression, but tokens.
  kAugAssign,
};

// The keywords of the language, which the tokenizer marks on name tokens
// so that the parser tests a byte instead of comparing text.
enum class KeywordId : uint8_t {
  kNoKeyword,  // an identifier (soft keywords included)
  kFalse, kNone, kTrue, kAnd, kAs, kAssert, kAsync, kAwait, kBreak, kClass,
  kContinue, kDef, kDel, kElif, kElse, kExcept, kFinally, kFor, kFrom, kGlobal,
  kIf, kImport, kIn, kIs, kLambda, kNonlocal, kNot, kOr, kPass, kRaise,
  kReturn, kTry, kWhile, kWith, kYield,
};

// The keyword spelled exactly as `text`, or kNoKeyword.
KeywordId keyword_of(std::string_view text);

struct Token {
  TokenKind kind = TokenKind::kEndOfFile;
  Op op = Op::kNone;
  KeywordId keyword = KeywordId::kNoKeyword;  // for kName tokens
  // For the ":" that opens the format spec of an f- or t-string's
  // replacement field: 'f' or 't' (the parser refuses a lambda that it
  // would end); 0 for every other token.
  char opens_format_spec = 0;
  TextRange range;

  std::string_view text(std::string_view source) const {
    return source.substr(range.start, range.length());
  }
};

// A fixed name for each token kind ("NAME", "OP", "COMMENT", ...), for
// describing tokens in messages and comparisons.
std::string_view token_kind_name(TokenKind kind);

}  // namespace dravo::python_syntax

#endif  // DRAVO_PYTHON_SYNTAX_TOKEN_H_
