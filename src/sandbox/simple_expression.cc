#include "sandbox/simple_expression.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>

namespace dravo::sandbox {
namespace {

// Longer texts, deeper brackets and longer runs of prefix operators go to
// the full analysis, which bounds them itself; these limits keep every
// accepted text far from the parser's own.
constexpr size_t kMaxLength = 256;
constexpr int kMaxDepth = 16;
constexpr int kMaxPrefixRun = 16;
constexpr size_t kMaxKeywords = 8;

enum class Kind : uint8_t {
  kName,
  kLiteral,  // a plain number or string, True, False, None
  kBinary,   // a binary operator other than + and -
  kSign,     // + or -
  kTilde,
  kNot,
  kAnd,
  kOr,
  kIn,
  kIs,
  kDot,
  kComma,
  kEqual,
  kOpenParen,
  kCloseParen,
  kOpenBracket,
  kCloseBracket,
  kOpenBrace,
  kCloseBrace,
  kColon,
  kEnd,
  kOther,  // anything else: the text is not simple
};

struct Token {
  Kind kind = Kind::kEnd;
  uint32_t start = 0;
  uint32_t end = 0;
};

constexpr bool is_name_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_name_char(char c) { return is_name_start(c) || is_digit(c); }

// is_name_char of each byte: the rest of a name is read one lookup a byte.
constexpr std::array<bool, 256> kNameChars = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = is_name_char(static_cast<char>(c));
  return table;
}();

// The kind of a name token. Keywords other than the operators and the
// constants may not stand as names, and "__debug__" is refused as a name in
// some places: those are left to the full analysis.
Kind word_kind(std::string_view word) {
  auto any_of = [word](std::initializer_list<std::string_view> words) {
    return std::find(words.begin(), words.end(), word) != words.end();
  };
  switch (word[0]) {
    case 'a':
      if (word == "and") return Kind::kAnd;
      return any_of({"as", "assert", "async", "await"}) ? Kind::kOther : Kind::kName;
    case 'b':
      return word == "break" ? Kind::kOther : Kind::kName;
    case 'c':
      return any_of({"class", "continue"}) ? Kind::kOther : Kind::kName;
    case 'd':
      return any_of({"def", "del"}) ? Kind::kOther : Kind::kName;
    case 'e':
      return any_of({"elif", "else", "except"}) ? Kind::kOther : Kind::kName;
    case 'f':
      return any_of({"finally", "for", "from"}) ? Kind::kOther : Kind::kName;
    case 'g':
      return word == "global" ? Kind::kOther : Kind::kName;
    case 'i':
      if (word == "in") return Kind::kIn;
      if (word == "is") return Kind::kIs;
      return any_of({"if", "import"}) ? Kind::kOther : Kind::kName;
    case 'l':
      return word == "lambda" ? Kind::kOther : Kind::kName;
    case 'n':
      if (word == "not") return Kind::kNot;
      return word == "nonlocal" ? Kind::kOther : Kind::kName;
    case 'o':
      return word == "or" ? Kind::kOr : Kind::kName;
    case 'p':
      return word == "pass" ? Kind::kOther : Kind::kName;
    case 'r':
      return any_of({"raise", "return"}) ? Kind::kOther : Kind::kName;
    case 't':
      return word == "try" ? Kind::kOther : Kind::kName;
    case 'w':
      return any_of({"while", "with"}) ? Kind::kOther : Kind::kName;
    case 'y':
      return word == "yield" ? Kind::kOther : Kind::kName;
    case 'T':
    case 'F':
    case 'N':
      return any_of({"True", "False", "None"}) ? Kind::kLiteral : Kind::kName;
    case '_':
      return word == "__debug__" ? Kind::kOther : Kind::kName;
    default:
      return Kind::kName;
  }
}

class Reader {
 public:
  Reader(std::string_view text, std::vector<NameRecord>& names) : text_(text), names_(names) {
    advance();
  }

  bool read_all() { return expression() && cur_.kind == Kind::kEnd; }

  // The clause after "for": the targets, "in", the iterable and the
  // conditions; the names read go to the reader's list.
  bool read_loop(std::vector<NameRecord>& targets) {
    for (;;) {
      if (cur_.kind != Kind::kName) return false;
      targets.push_back(record(cur_));
      advance();
      if (cur_.kind != Kind::kComma) break;
      advance();
    }
    if (cur_.kind != Kind::kIn) return false;
    advance();
    if (!disjunction()) return false;
    while (is_word("if")) {
      const size_t first = names_.size();
      advance();
      if (!disjunction()) return false;
      // A condition sees the clause's own targets.
      auto bound = [&](const NameRecord& name) {
        return std::any_of(targets.begin(), targets.end(), [&](const NameRecord& target) {
          return target.content == name.content;
        });
      };
      names_.erase(std::remove_if(names_.begin() + first, names_.end(), bound), names_.end());
    }
    return cur_.kind == Kind::kEnd;
  }

 private:
  // The next token, written field by field into `out`: a token put
  // together in one piece and read back at once stalls the load.
  void scan(Token& out) {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
    const uint32_t start = static_cast<uint32_t>(pos_);
    auto token = [&](Kind kind, size_t length) {
      pos_ += length;
      out.kind = kind;
      out.start = start;
      out.end = static_cast<uint32_t>(pos_);
    };
    if (pos_ == text_.size()) return token(Kind::kEnd, 0);
    const char c = text_[pos_];
    if (is_name_start(c)) {
      size_t end = pos_ + 1;
      while (end < text_.size() && kNameChars[static_cast<unsigned char>(text_[end])]) ++end;
      return token(word_kind(text_.substr(pos_, end - pos_)), end - pos_);
    }
    if (is_digit(c)) {
      size_t end = pos_ + 1;
      while (end < text_.size() && is_digit(text_[end])) ++end;
      // Leading zeros, bases, floats, exponents, imaginaries, underscores
      // and a number directly followed by a name are for the full analysis.
      if (c == '0' && end - pos_ > 1) return token(Kind::kOther, 1);
      if (end < text_.size() && (is_name_char(text_[end]) || text_[end] == '.')) {
        return token(Kind::kOther, 1);
      }
      return token(Kind::kLiteral, end - pos_);
    }
    if (c == '\'' || c == '"') {
      // One plain literal on one line, without escapes.
      size_t end = pos_ + 1;
      while (end < text_.size() && text_[end] != c) {
        const char d = text_[end];
        if (d == '\\' || d < 0x20 || d > 0x7e) return token(Kind::kOther, 1);
        ++end;
      }
      if (end == text_.size()) return token(Kind::kOther, 1);
      return token(Kind::kLiteral, end + 1 - pos_);
    }
    const char next = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0';
    switch (c) {
      case '*':
      case '/':
      case '<':
      case '>':
        // "**", "//", "<<", ">>", "<=", ">=" or the operator alone.
        if (next == c || (next == '=' && (c == '<' || c == '>'))) return token(Kind::kBinary, 2);
        return token(Kind::kBinary, 1);
      case '=':
        return next == '=' ? token(Kind::kBinary, 2) : token(Kind::kEqual, 1);
      case '!':
        return next == '=' ? token(Kind::kBinary, 2) : token(Kind::kOther, 1);
      case '%':
      case '@':
      case '&':
      case '|':
      case '^':
        return token(Kind::kBinary, 1);
      case '+':
      case '-':
        return token(Kind::kSign, 1);
      case '~':
        return token(Kind::kTilde, 1);
      case '.':
        return token(Kind::kDot, 1);
      case ',':
        return token(Kind::kComma, 1);
      case '(':
        return token(Kind::kOpenParen, 1);
      case ')':
        return token(Kind::kCloseParen, 1);
      case '{':
        return token(Kind::kOpenBrace, 1);
      case '}':
        return token(Kind::kCloseBrace, 1);
      case ':':
        // ":=" is for the full analysis.
        return next == '=' ? token(Kind::kOther, 2) : token(Kind::kColon, 1);
      case '[':
        return token(Kind::kOpenBracket, 1);
      case ']':
        return token(Kind::kCloseBracket, 1);
      default:
        return token(Kind::kOther, 1);
    }
  }

  void advance() { scan(cur_); }

  // Whether the token after the current one is a lone "=".
  bool next_is_equal() {
    const size_t saved = pos_;
    Token next;
    scan(next);
    const bool equal = next.kind == Kind::kEqual;
    pos_ = saved;
    return equal;
  }

  std::string_view text(const Token& token) const {
    return text_.substr(token.start, token.end - token.start);
  }

  // Every accepted text is one line of ASCII: the column follows the offset.
  NameRecord record(const Token& token) const {
    return NameRecord{std::string(text(token)), token.start, token.end,
                      LineColumn{1, token.start + 1}};
  }

  // Whether the current token is the keyword `word` (one the reader leaves
  // to the full analysis elsewhere).
  bool is_word(std::string_view word) const {
    return cur_.kind == Kind::kOther && text(cur_) == word;
  }

  bool enter() { return ++depth_ <= kMaxDepth; }

  // A disjunction, or a conditional "body if test else orelse".
  bool expression() {
    if (!disjunction()) return false;
    if (!is_word("if")) return true;
    advance();
    if (!disjunction() || !is_word("else")) return false;
    advance();
    return expression();
  }

  // Inversions joined by "and" and "or".
  bool disjunction() {
    for (;;) {
      for (int run = 0; cur_.kind == Kind::kNot; ++run) {
        if (run == kMaxPrefixRun) return false;
        advance();
      }
      if (!chain()) return false;
      if (cur_.kind != Kind::kAnd && cur_.kind != Kind::kOr) return true;
      advance();
    }
  }

  // Operands joined by binary and comparison operators. Which operator binds
  // tighter changes no name and no order, so they are read as one chain.
  bool chain() {
    for (;;) {
      if (!operand()) return false;
      switch (cur_.kind) {
        case Kind::kBinary:
        case Kind::kSign:
        case Kind::kIn:
          advance();
          break;
        case Kind::kIs:
          advance();
          if (cur_.kind == Kind::kNot) advance();
          break;
        case Kind::kNot:
          advance();
          if (cur_.kind != Kind::kIn) return false;
          advance();
          break;
        default:
          return true;
      }
    }
  }

  bool operand() {
    for (int run = 0; cur_.kind == Kind::kSign || cur_.kind == Kind::kTilde; ++run) {
      if (run == kMaxPrefixRun) return false;
      advance();
    }
    switch (cur_.kind) {
      case Kind::kLiteral:
        // A literal takes no trailer here ("'a'.join", "1(x)"): the parser
        // has its own views on those.
        advance();
        return true;
      case Kind::kName:
        names_.push_back(record(cur_));
        advance();
        break;
      case Kind::kOpenParen:
        if (!enter()) return false;
        advance();
        if (!expression()) return false;
        if (cur_.kind == Kind::kComma) return display_rest(Kind::kCloseParen);
        if (cur_.kind != Kind::kCloseParen) return false;
        advance();
        --depth_;
        break;
      case Kind::kOpenBracket:
        if (!enter()) return false;
        advance();
        if (cur_.kind == Kind::kCloseBracket) return display_end();
        return expression() && display_rest(Kind::kCloseBracket);
      case Kind::kOpenBrace:
        if (!enter()) return false;
        advance();
        if (cur_.kind == Kind::kCloseBrace) return display_end();
        if (!expression()) return false;
        if (cur_.kind != Kind::kColon) return display_rest(Kind::kCloseBrace);
        advance();
        return expression() && dict_rest();
      default:
        return false;
    }
    return trailers();
  }

  // A display (tuple, list, set or dict) takes no trailer here either.
  bool display_end() {
    advance();
    --depth_;
    return true;
  }

  // After the first element of a tuple, list or set: more elements, an
  // optional trailing comma and `close`.
  bool display_rest(Kind close) {
    while (cur_.kind == Kind::kComma) {
      advance();
      if (cur_.kind == close) break;
      if (!expression()) return false;
    }
    return cur_.kind == close && display_end();
  }

  // After the first "key: value" of a dict: more of them, an optional
  // trailing comma and "}".
  bool dict_rest() {
    while (cur_.kind == Kind::kComma) {
      advance();
      if (cur_.kind == Kind::kCloseBrace) break;
      if (!expression() || cur_.kind != Kind::kColon) return false;
      advance();
      if (!expression()) return false;
    }
    return cur_.kind == Kind::kCloseBrace && display_end();
  }

  // The index of a subscript, or one slice "lower:upper:step" with each part
  // optional.
  bool subscript() {
    if (cur_.kind != Kind::kColon && !expression()) return false;
    for (int colons = 0; colons < 2 && cur_.kind == Kind::kColon; ++colons) {
      advance();
      if (cur_.kind != Kind::kColon && cur_.kind != Kind::kCloseBracket && !expression()) {
        return false;
      }
    }
    return true;
  }

  bool trailers() {
    for (;;) {
      switch (cur_.kind) {
        case Kind::kDot:
          advance();
          if (cur_.kind != Kind::kName) return false;
          advance();
          break;
        case Kind::kOpenBracket:
          if (!enter()) return false;
          advance();
          if (!subscript() || cur_.kind != Kind::kCloseBracket) return false;
          advance();
          --depth_;
          break;
        case Kind::kOpenParen:
          if (!enter()) return false;
          advance();
          if (!arguments()) return false;
          --depth_;
          break;
        default:
          return true;
      }
    }
  }

  // After "(": positional arguments, then keyword arguments of distinct
  // names, an optional trailing comma and ")".
  bool arguments() {
    std::array<std::string_view, kMaxKeywords> keywords;
    size_t keyword_count = 0;
    while (cur_.kind != Kind::kCloseParen) {
      if (cur_.kind == Kind::kName && next_is_equal()) {
        const std::string_view keyword = text(cur_);
        for (size_t i = 0; i < keyword_count; ++i) {
          if (keywords[i] == keyword) return false;
        }
        if (keyword_count == kMaxKeywords) return false;
        keywords[keyword_count++] = keyword;
        advance();
        advance();
        if (!expression()) return false;
      } else {
        if (keyword_count > 0 || !expression()) return false;
      }
      if (cur_.kind == Kind::kComma) {
        advance();
      } else if (cur_.kind != Kind::kCloseParen) {
        return false;
      }
    }
    advance();
    return true;
  }

  std::string_view text_;
  std::vector<NameRecord>& names_;
  size_t pos_ = 0;
  Token cur_;
  int depth_ = 0;
};

}  // namespace

bool read_simple_expression(std::string_view source, std::vector<NameRecord>& names) {
  names.clear();
  // Room for the names of most expressions at once.
  names.reserve(4);
  if (source.size() > kMaxLength) return false;
  return Reader(source, names).read_all();
}

bool read_simple_loop(std::string_view each, SimpleLoop& loop) {
  loop.targets.clear();
  loop.reads.clear();
  if (each.size() > kMaxLength) return false;
  return Reader(each, loop.reads).read_loop(loop.targets);
}

}  // namespace dravo::sandbox
