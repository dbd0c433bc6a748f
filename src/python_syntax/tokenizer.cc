/*
 * Turns Python source text into a flat list of tokens with byte ranges, or into the first syntax
 * error found. run checks the input's size, NUL bytes and UTF-8 as a whole, then calls step until
 * finish emits the end marker or fail records an error. step picks a scanner by the next
 * character, and each scanner appends tokens through emit and advances pos_. The scanners share
 * the bracket stack, the stack of open f- and t-string frames with their replacement fields, the
 * indentation stack and the per-line flags. keyword_of and token_kind_name are plain lookups used
 * with the token list.
 */
#include "python_syntax/tokenizer.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <utility>

#include "python_syntax/ast.h"
#include "python_syntax/string_literal.h"
#include "python_syntax/unicode.h"

namespace dravo::python_syntax {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// ASCII-only lowercasing by adding 32 in the range 'A' to 'Z'; every other byte, UTF-8 lead bytes
// included, passes through unchanged.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// The operator spelled at the start of `s` and its length, longest match
// first; {kNone, 0} when there is none.
std::pair<Op, size_t> match_operator(std::string_view s) {
  // Bytes past the end read as NUL, which is never a second or third operator character, so a
  // short input ends as the shorter operator; the caller must pass a non-empty view because s[0]
  // is read unchecked.
  const char c0 = s[0];
  const char c1 = s.size() > 1 ? s[1] : '\0';
  const char c2 = s.size() > 2 ? s[2] : '\0';
  switch (c0) {
    case ':': return c1 == '=' ? std::pair{Op::kColonEqual, 2} : std::pair{Op::kColon, 1};
    case ',': return {Op::kComma, 1};
    case ';': return {Op::kSemicolon, 1};
    case '.':
      return c1 == '.' && c2 == '.' ? std::pair{Op::kEllipsis, 3} : std::pair{Op::kDot, 1};
    case '~': return {Op::kTilde, 1};
    case '=': return c1 == '=' ? std::pair{Op::kEqEqual, 2} : std::pair{Op::kEqual, 1};
    case '!': return c1 == '=' ? std::pair{Op::kNotEqual, 2} : std::pair{Op::kExclamation, 1};
    case '-':
      // Tested before '=' so that "->" is the arrow; then "-=" is an augmented assignment and a
      // lone "-" is kMinus.
      if (c1 == '>') return {Op::kArrow, 2};
      return c1 == '=' ? std::pair{Op::kAugAssign, 2} : std::pair{Op::kMinus, 1};
    case '+': case '%': case '@': case '&': case '|': case '^': {
      // Any of these six followed by '=' is an augmented assignment, e.g. "@=" gives {kAugAssign,
      // 2}; otherwise the table maps the character to its one-byte operator.
      if (c1 == '=') return {Op::kAugAssign, 2};
      constexpr std::pair<char, Op> kSingle[] = {{'+', Op::kPlus}, {'%', Op::kPercent},
                                                 {'@', Op::kAt},   {'&', Op::kAmper},
                                                 {'|', Op::kVBar}, {'^', Op::kCircumflex}};
      for (const auto& [ch, op] : kSingle) {
        if (ch == c0) return {op, 1};
      }
      break;
    }
    case '*': case '/': {
      // "*", "**", "*=", "**=" and "/", "//", "/=", "//=".
      const bool doubled = c1 == c0;
      // For "**=" doubled is true and c2 is '=', giving {kAugAssign, 3}; for "*=" c1 is '=',
      // giving 2; "**" alone falls through to kDoubleStar.
      if ((doubled ? c2 : c1) == '=') return {Op::kAugAssign, doubled ? 3 : 2};
      if (c0 == '*') return doubled ? std::pair{Op::kDoubleStar, 2} : std::pair{Op::kStar, 1};
      return doubled ? std::pair{Op::kDoubleSlash, 2} : std::pair{Op::kSlash, 1};
    }
    case '<': case '>': {
      // "<", "<=", "<<", "<<=" and their mirror images.
      const bool less = c0 == '<';
      // The doubled form is tested first because in "<<=" the '=' is the third byte; ">>" gives
      // kRightShift and "<=" gives kLessEqual.
      if (c1 == c0) {
        if (c2 == '=') return {Op::kAugAssign, 3};
        return {less ? Op::kLeftShift : Op::kRightShift, 2};
      }
      if (c1 == '=') return {less ? Op::kLessEqual : Op::kGreaterEqual, 2};
      return {less ? Op::kLess : Op::kGreater, 1};
    }
    default: break;
  }
  // Reached for characters that begin no operator, such as '$' or '?'; scan_operator then reports
  // invalid syntax.
  return {Op::kNone, 0};
}

// All scanning state lives in one instance and starts empty at construction; run scans the source
// once from offset 0.
class Tokenizer {
 public:
  explicit Tokenizer(std::string_view source) : src_(source) {}
  // Appends to `storage` after clearing it, so that its room is reused.
  Tokenizer(std::string_view source, std::vector<Token>&& storage)
      : src_(source), tokens_(std::move(storage)) {
    tokens_.clear();
  }

  std::expected<std::vector<Token>, SyntaxError> run() {
    // Token ranges hold 32-bit offsets, so longer input is refused before any scanning.
    if (src_.size() > UINT32_MAX) return fail("source is too long", 0, 0);
    // A NUL at byte 5 is reported as the range [5, 6). Refusing real NULs lets at() use '\0' as
    // its past-the-end value without confusing it with content.
    if (size_t nul = src_.find('\0'); nul != std::string_view::npos) {
      return fail("source code string cannot contain null bytes", nul, nul + 1);
    }
    // Validates the whole input as UTF-8 before any token is emitted, so an encoding error
    // anywhere is reported instead of a later syntax error.
    for (size_t i = 0; i < src_.size();) {
      // Eight ASCII bytes at a time: most source has nothing else.
      if (i + 8 <= src_.size()) {
        uint64_t word;
        std::memcpy(&word, src_.data() + i, 8);
        // Each byte of the mask keeps only its top bit, so a zero result means all eight bytes are
        // below 0x80; memcpy reads the word without an alignment requirement.
        if ((word & 0x8080808080808080ull) == 0) {
          i += 8;
          continue;
        }
      }
      if (static_cast<unsigned char>(src_[i]) < 0x80) {
        ++i;
        continue;
      }
      size_t len = 1;
      // decode_utf8 sets len to the sequence's length; a negative result marks an invalid
      // sequence, reported at its first byte.
      if (decode_utf8(src_, i, &len) < 0) return fail("invalid UTF-8 in source", i, i + 1);
      i += len;
    }
    // About one token per three bytes in everyday expressions; growing
    // from empty would copy the list several times.
    tokens_.reserve(src_.size() / 3 + 4);
    // step returns false only after finish has run; a failure recorded during a step stops the
    // loop, and run then returns the error instead of the tokens.
    while (!failed_ && step()) {
    }
    if (failed_) return std::unexpected(error_);
    return std::move(tokens_);
  }

 private:
  // An open bracket and its offset, kept so that a bracket never closed is reported where it was
  // opened.
  struct Bracket {
    char ch;
    uint32_t pos;
  };
  // One open replacement field. level is brackets_.size() just after the field's '{' was pushed,
  // so the field is the current one only while no inner bracket is open; in_spec turns on at its
  // top-level ':'.
  struct Field {
    size_t level;  // bracket depth with the field's "{" on the stack
    bool in_spec = false;
  };
  // One open f- or t-string: its prefix flags, quote kind, quote length (1 or 3), start offset for
  // error ranges, and its stack of open replacement fields; frames nest when a field holds another
  // such string.
  struct Frame {
    StringFlags flags;
    uint32_t start;
    size_t quote_len;
    std::vector<Field> fields;
  };

  // Keeps only the first error: later calls leave error_ as it is, so follow-on errors cannot
  // replace it. The narrowing to 32 bits stays exact because run refused longer input.
  std::unexpected<SyntaxError> fail(std::string description, size_t start, size_t end) {
    if (!failed_) {
      failed_ = true;
      error_ = SyntaxError{std::move(description),
                           {static_cast<uint32_t>(start), static_cast<uint32_t>(end)}};
    }
    return std::unexpected(error_);
  }

  // Every token passes through here. Any kind other than a comment or NL marks the current line as
  // holding code, which later decides between NEWLINE and NL for its line break.
  void emit(TokenKind kind, size_t start, size_t end, Op op = Op::kNone) {
    tokens_.push_back(Token{kind, op, KeywordId::kNoKeyword, 0,
                           {static_cast<uint32_t>(start), static_cast<uint32_t>(end)}});
    if (kind != TokenKind::kComment && kind != TokenKind::kNonLogicalNewline) {
      line_has_tokens_ = true;
    }
  }

  // Reads past the end as NUL; since run refuses NUL bytes, a NUL here always means the end of
  // input.
  char at(size_t i) const { return i < src_.size() ? src_[i] : '\0'; }
  bool at_end() const { return pos_ >= src_.size(); }

  int line_of(size_t offset) const {
    int line = 1;
    for (size_t i = 0; i < offset && i < src_.size(); ++i) {
      if (src_[i] == '\n' || (src_[i] == '\r' && at(i + 1) != '\n')) ++line;
    }
    return line;
  }

  // One scanning step; false when the end-of-file token has been emitted.
  bool step() {
    // Inside an f- or t-string the literal scanner runs instead of ordinary tokens: always when no
    // field is open, and in a field once its format spec has begun and no bracket opened inside
    // the spec is still open.
    if (!frames_.empty()) {
      Frame& frame = frames_.back();
      if (frame.fields.empty()) {
        scan_literal(false);
        return true;
      }
      const Field& field = frame.fields.back();
      if (field.in_spec && brackets_.size() == field.level) {
        scan_literal(true);
        return true;
      }
    }
    // Indentation is measured only at a line start outside brackets and strings; when it fails,
    // the step returns true and run stops on failed_.
    if (at_line_start_) {
      at_line_start_ = false;
      if (brackets_.empty() && frames_.empty() && !handle_indentation()) return true;
    }
    while (!at_end() && (src_[pos_] == ' ' || src_[pos_] == '\t' || src_[pos_] == '\f')) ++pos_;
    if (at_end()) {
      finish();
      return false;
    }
    const char c = src_[pos_];
    // Tested before the switch; an ASCII letter or '_' may also begin a string prefix, which
    // scan_name detects.
    if (is_ascii_letter(c) || c == '_') {  // names first: the most common token
      scan_name();
      return true;
    }
    switch (c) {
      case '\n': case '\r':
        scan_newline();
        break;
      case '#': {
        size_t end = pos_;
        while (end < src_.size() && src_[end] != '\n' && src_[end] != '\r') ++end;
        emit(TokenKind::kComment, pos_, end);
        pos_ = end;
        break;
      }
      case '\\':
        scan_continuation();
        break;
      case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8':
      case '9':
        scan_number();
        break;
      case '.':
        // ".5" is a float; otherwise '.' is an operator, "." or "...".
        if (is_digit(at(pos_ + 1))) {
          scan_number();
        } else {
          scan_operator();
        }
        break;
      case '"': case '\'':
        scan_string(pos_, StringFlags{});
        break;
      default:
        // A non-ASCII byte can only begin an identifier; scan_name reports the character when it
        // cannot.
        if (static_cast<unsigned char>(c) >= 0x80) {
          scan_name();
        } else {
          scan_operator();
        }
    }
    return true;
  }

  // At the start of a line outside brackets: measures the indentation and
  // emits INDENT or DEDENT tokens. Returns false when it failed.
  bool handle_indentation() {
    // Columns follow the tab rule of moving to the next multiple of 8, and a form feed resets the
    // count to 0.
    size_t col = 0;
    size_t p = pos_;
    for (; p < src_.size(); ++p) {
      if (src_[p] == ' ') {
        ++col;
      } else if (src_[p] == '\t') {
        // E.g. col 3 becomes 8 and col 8 becomes 16.
        col = (col / 8 + 1) * 8;
      } else if (src_[p] == '\f') {
        col = 0;
      } else {
        break;
      }
    }
    const char c = at(p);
    // Blank lines do not change the indentation; trailing blanks at the very
    // end of the input do (as in CPython, where they are an unexpected indent).
    if ((p >= src_.size() && col == 0) || c == '\n' || c == '\r' || c == '#' ||
        (c == '\\' && (at(p + 1) == '\n' || at(p + 1) == '\r'))) {
      return true;
    }
    // A deeper line pushes exactly one level, and its INDENT covers the leading blanks.
    if (col > indent()) {
      indents_.push_back(col);
      emit(TokenKind::kIndent, pos_, p);
    } else {
      // With levels 4 and 8 stored, col 4 emits one DEDENT; col 2 pops both levels, emits two
      // DEDENTs, then fails because 2 matches neither 0 nor any stored level.
      while (col < indent()) {
        indents_.pop_back();
        emit(TokenKind::kDedent, p, p);
      }
      if (col != indent()) {
        fail("unindent does not match any outer indentation level", pos_, p);
        return false;
      }
    }
    // pos_ moves past the blanks only when indentation was taken; on a blank line it stays, and
    // step's skip loop passes them.
    pos_ = p;
    return true;
  }

  void scan_newline() {
    const size_t start = pos_;
    // "\r\n" is one two-byte token; a lone '\r' or '\n' is one byte.
    pos_ += (src_[pos_] == '\r' && at(pos_ + 1) == '\n') ? 2 : 1;
    // A break inside brackets, or on a line that emitted only comments or NL, is NL; otherwise the
    // logical line ends with NEWLINE.
    if (!brackets_.empty() || !line_has_tokens_) {
      emit(TokenKind::kNonLogicalNewline, start, pos_);
    } else {
      emit(TokenKind::kNewline, start, pos_);
    }
    // Inside brackets the line state is kept, so the logical line goes on and the next physical
    // line gets no indentation check.
    if (brackets_.empty()) {
      line_has_tokens_ = false;
      at_line_start_ = true;
    }
  }

  // A backslash must be followed directly by a line break; both are skipped with no token, joining
  // the two physical lines.
  void scan_continuation() {
    const char next = at(pos_ + 1);
    if (pos_ + 1 >= src_.size()) {
      fail("unexpected EOF while parsing", pos_, pos_ + 1);
    } else if (next == '\n') {
      pos_ += 2;
    } else if (next == '\r') {
      pos_ += at(pos_ + 2) == '\n' ? 3 : 2;
    } else {
      fail("unexpected character after line continuation character", pos_, pos_ + 1);
    }
    // Input ending right after the joined break is also an error, since the logical line could not
    // continue.
    if (!failed_ && at_end()) fail("unexpected EOF while parsing", pos_, pos_);
  }

  // An open f-string or bracket at end of input is reported at its start. Otherwise a last NEWLINE
  // is added when the final line holds code without a line break, then one DEDENT per stored level
  // and ENDMARKER, all as empty ranges at the end.
  void finish() {
    if (!frames_.empty()) {
      const Frame& f = frames_.back();
      fail(f.fields.empty() ? "unterminated f-string literal" : "f-string: expecting '}'",
           f.start, src_.size());
      return;
    }
    if (!brackets_.empty()) {
      const Bracket& b = brackets_.back();
      fail(std::string("'") + b.ch + "' was never closed", b.pos, b.pos + 1);
      return;
    }
    if (line_has_tokens_) emit(TokenKind::kNewline, src_.size(), src_.size());
    while (!indents_.empty()) {
      indents_.pop_back();
      emit(TokenKind::kDedent, src_.size(), src_.size());
    }
    emit(TokenKind::kEndOfFile, src_.size(), src_.size());
  }

  // ---- names -------------------------------------------------------------

  void scan_name() {
    // ASCII letters, digits and '_' are taken without decoding; other characters are decoded and
    // tested against the identifier start or continue classes.
    const size_t start = pos_;
    bool first = true;
    while (!at_end()) {
      // ASCII letters, digits and "_" need no decoding.
      const char c = src_[pos_];
      if (is_ascii_letter(c) || c == '_' || (!first && is_digit(c))) {
        first = false;
        ++pos_;
        continue;
      }
      // After the first character, any other ASCII byte ends the name.
      if (!first && static_cast<unsigned char>(c) < 0x80) break;  // no other ASCII continues
      size_t len = 1;
      const int32_t cp = decode_utf8(src_, pos_, &len);
      if (cp < 0) {
        // A bad first character is an error; a bad later one only ends the name and is left for
        // the next step.
        if (first) {
          fail("invalid UTF-8 in source", pos_, pos_ + 1);
          return;
        }
        break;
      }
      if (first ? !is_identifier_start(cp) : !is_identifier_continue(cp)) {
        if (first) {
          report_invalid_character(cp, len);
          return;
        }
        break;
      }
      first = false;
      pos_ += len;
    }
    StringFlags flags;
    // A name of at most two characters directly before a quote may be a string prefix; when
    // parse_string_prefix accepts it and fills flags, the string starts at the prefix's offset so
    // its token covers the prefix.
    if (pos_ - start <= 2 && (at(pos_) == '\'' || at(pos_) == '"') &&
        parse_string_prefix(src_.substr(start, pos_ - start), &flags)) {
      scan_string(start, flags);
      return;
    }
    emit(TokenKind::kName, start, pos_);
    // The keyword goes on the token that emit just pushed.
    tokens_.back().keyword = keyword_of(src_.substr(start, pos_ - start));
  }

  void report_invalid_character(int32_t cp, size_t len) {
    char buf[16];
    // The code point is written as U+ with at least four hex digits; a printable character is also
    // quoted by its own UTF-8 bytes.
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
    if (!is_printable(cp)) {
      fail(std::string("invalid non-printable character ") + buf, pos_, pos_ + len);
    } else {
      fail("invalid character '" + std::string(src_.substr(pos_, len)) + "' (" + buf + ")",
           pos_, pos_ + len);
    }
  }

  // ---- numbers -----------------------------------------------------------

  // Digits with single underscores between them; returns false (after
  // reporting `what`) on a misplaced underscore.
  bool scan_digits(bool (*digit)(char), const char* what) {
    // An underscore is accepted only between two digits of the given kind: "1_000" passes, while
    // "1__0" and a trailing "1_" fail at the underscore.
    while (!at_end()) {
      if (digit(src_[pos_])) {
        ++pos_;
      } else if (src_[pos_] == '_' && digit(at(pos_ + 1))) {
        pos_ += 2;
      } else if (src_[pos_] == '_') {
        fail(std::string("invalid ") + what + " literal", pos_, pos_ + 1);
        return false;
      } else {
        break;
      }
    }
    return true;
  }

  void scan_number() {
    const size_t start = pos_;
    const char* what = "decimal";
    // A '0' followed by x, o or b in either case is a based integer.
    if (src_[pos_] == '0' && (lower(at(pos_ + 1)) == 'x' || lower(at(pos_ + 1)) == 'o' ||
                              lower(at(pos_ + 1)) == 'b')) {
      scan_based_integer(start);
      return;
    }
    bool is_float = false;
    if (src_[pos_] == '.') {
      is_float = true;
      ++pos_;
      if (!scan_digits(is_digit, what)) return;
    } else {
      const bool leading_zero = src_[pos_] == '0';
      if (!scan_digits(is_digit, what)) return;
      bool nonzero = false;
      // nonzero is set when any digit of the integer part is not 0: "007" sets it, "000" and "0_0"
      // do not.
      for (size_t i = start; i < pos_; ++i) nonzero |= src_[i] != '0' && src_[i] != '_';
      if (at(pos_) == '.') {
        is_float = true;
        ++pos_;
        // "1." is a float with no fraction; fraction digits are scanned only when a digit follows
        // the dot.
        if (is_digit(at(pos_)) && !scan_digits(is_digit, what)) return;
      }
      const bool exponent = lower(at(pos_)) == 'e' &&
                            (is_digit(at(pos_ + 1)) ||
                             ((at(pos_ + 1) == '+' || at(pos_ + 1) == '-') && is_digit(at(pos_ + 2))));
      // "012" is refused, while "00", "012.5", "012e1" and "012j" pass because they are zero,
      // float, exponent or imaginary.
      if (leading_zero && nonzero && !is_float && !exponent && lower(at(pos_)) != 'j') {
        fail("leading zeros in decimal integer literals are not permitted; use an 0o prefix "
             "for octal integers",
             start, pos_);
        return;
      }
    }
    // An 'e' is an exponent only with digits after an optional sign; otherwise the number ends
    // before the 'e', and end_of_number accepts that only when a listed keyword such as "else"
    // starts there.
    if (lower(at(pos_)) == 'e') {
      const size_t e = pos_;
      size_t p = pos_ + 1;
      if (at(p) == '+' || at(p) == '-') ++p;
      if (is_digit(at(p))) {
        pos_ = p;
        if (!scan_digits(is_digit, what)) return;
      } else {
        // "1else": the number ends before the "e" if a keyword follows.
        pos_ = e;
        if (!end_of_number(start, what)) return;
        emit(TokenKind::kNumber, start, pos_);
        return;
      }
    }
    // A trailing j or J makes the number imaginary, and later errors name that kind.
    if (lower(at(pos_)) == 'j') {
      ++pos_;
      what = "imaginary";
    }
    if (!end_of_number(start, what)) return;
    emit(TokenKind::kNumber, start, pos_);
  }

  void scan_based_integer(size_t start) {
    // The caller already checked the base letter, in either case.
    const char base = lower(src_[pos_ + 1]);
    pos_ += 2;
    // Unary plus turns each captureless lambda into a plain function pointer, so all three
    // branches have one type.
    bool (*digit)(char) = base == 'x'   ? is_hex_digit
                          : base == 'o' ? +[](char c) { return c >= '0' && c <= '7'; }
                                        : +[](char c) { return c == '0' || c == '1'; };
    const char* what = base == 'x' ? "hexadecimal" : base == 'o' ? "octal" : "binary";
    // One underscore may follow the prefix, as in "0x_ff".
    if (at(pos_) == '_') ++pos_;
    if (!digit(at(pos_))) {
      // A decimal digit outside the base is named: "0b2" reports invalid digit '2' in binary
      // literal; anything else, as with "0x" alone, reports the literal from its start.
      if (is_digit(at(pos_))) {
        fail(std::string("invalid digit '") + at(pos_) + "' in " + what + " literal", pos_,
             pos_ + 1);
      } else {
        fail(std::string("invalid ") + what + " literal", start, pos_);
      }
      return;
    }
    if (!scan_digits(digit, what)) return;
    // scan_digits stops at the first byte outside the base, so "0o78" arrives here at '8' and
    // reports it.
    if (is_digit(at(pos_))) {
      fail(std::string("invalid digit '") + at(pos_) + "' in " + what + " literal", pos_,
           pos_ + 1);
      return;
    }
    if (!end_of_number(start, what)) return;
    emit(TokenKind::kNumber, start, pos_);
  }

  // A number may be followed directly by a keyword ("1if x else 2"), but not
  // by any other identifier character.
  bool end_of_number(size_t start, const char* what) {
    if (at_end()) return true;
    if (const char c = src_[pos_]; static_cast<unsigned char>(c) < 0x80 && !is_ascii_letter(c) &&
                                   !is_digit(c) && c != '_') {
      return true;  // most numbers end at a blank, an operator or a bracket
    }
    size_t len = 1;
    const int32_t cp = at_end() ? -1 : decode_utf8(src_, pos_, &len);
    // A following byte that cannot continue an identifier, or that does not decode, also ends the
    // number.
    if (cp < 0 || !is_identifier_continue(cp)) return true;
    static constexpr std::string_view kKeywords[] = {"and", "else", "for", "if",
                                                     "in",  "is",   "not", "or"};
    // Only these keywords may follow directly: "1if" is 1 then if, while "1abc" fails with a range
    // over the number and the next character.
    for (std::string_view kw : kKeywords) {
      if (src_.substr(pos_, kw.size()) == kw) return true;
    }
    fail(std::string("invalid ") + what + " literal", start, pos_ + len);
    return false;
  }

  // ---- strings -----------------------------------------------------------

  void scan_string(size_t start, StringFlags flags) {
    // pos_ is at the opening quote and start at the prefix or the quote; three equal quotes make
    // the string triple-quoted.
    const char quote = src_[pos_];
    flags.quote = quote;
    flags.triple = at(pos_ + 1) == quote && at(pos_ + 2) == quote;
    const size_t qlen = flags.triple ? 3 : 1;
    pos_ += qlen;
    // For f- and t-strings only the opening token is emitted here and a frame is pushed; their
    // content comes from later steps through scan_literal.
    if (flags.fstring || flags.tstring) {
      emit(flags.fstring ? TokenKind::kFStringStart : TokenKind::kTStringStart, start, pos_);
      frames_.push_back(Frame{flags, static_cast<uint32_t>(start), qlen, {}});
      return;
    }
    while (true) {
      if (at_end()) {
        fail(std::string(flags.triple ? "unterminated triple-quoted string literal"
                                      : "unterminated string literal") +
                 " (detected at line " + std::to_string(line_of(src_.size())) + ")",
             start, src_.size());
        return;
      }
      const char c = src_[pos_];
      // A triple-quoted string ends only at three quotes, so single quotes inside it stay content.
      if (c == quote && (!flags.triple || (at(pos_ + 1) == quote && at(pos_ + 2) == quote))) {
        pos_ += qlen;
        break;
      }
      // A backslash skips the next byte so an escaped quote does not end the string; before "\r\n"
      // it skips both bytes of the break.
      if (c == '\\' && pos_ + 1 < src_.size()) {
        pos_ += (at(pos_ + 1) == '\r' && at(pos_ + 2) == '\n') ? 3 : 2;
        continue;
      }
      // A single-quoted string cannot span lines; the range runs from the string's start to the
      // break.
      if ((c == '\n' || c == '\r') && !flags.triple) {
        fail("unterminated string literal (detected at line " +
                 std::to_string(line_of(pos_)) + ")",
             start, pos_);
        return;
      }
      ++pos_;
    }
    emit(TokenKind::kString, start, pos_);
  }

  // Literal text of the innermost f- or t-string (or of a format spec, when
  // `spec` is set), then the token that ends it.
  void scan_literal(bool spec) {
    // Reads literal text up to the closing quote or a '{' or '}' that is not doubled, emits it as
    // one MIDDLE token with doubled braces kept as written, then acts on the character that
    // stopped it.
    Frame& frame = frames_.back();
    const StringFlags& flags = frame.flags;
    const TokenKind middle =
        flags.fstring ? TokenKind::kFStringMiddle : TokenKind::kTStringMiddle;
    const size_t start = pos_;
    while (!at_end()) {
      const char c = src_[pos_];
      if (c == flags.quote &&
          (!flags.triple || (at(pos_ + 1) == flags.quote && at(pos_ + 2) == flags.quote))) {
        break;
      }
      if (c == '\\') {
        const char n = at(pos_ + 1);
        if (pos_ + 1 >= src_.size()) {
          ++pos_;
          break;
        }
        if (!flags.raw && n == 'N' && at(pos_ + 2) == '{') {
          // "\N{NAME}" is one escape, not a replacement field. Names hold
          // letters, digits, blanks and hyphens only, which keeps this scan
          // from running over the rest of the input again and again.
          size_t p = pos_ + 3;
          while (p < src_.size() && (std::isalnum(static_cast<unsigned char>(src_[p])) ||
                                     src_[p] == ' ' || src_[p] == '-')) {
            ++p;
          }
          if (at(p) == '}') {
            pos_ = p + 1;
            continue;
          }
        }
        // Only the backslash is passed, so the brace is seen next and can open or close a field.
        if (n == '{' || n == '}') {
          ++pos_;
          continue;
        }
        pos_ += (n == '\r' && at(pos_ + 2) == '\n') ? 3 : 2;
        continue;
      }
      if ((c == '\n' || c == '\r') && !flags.triple) {
        fail(std::string(flags.fstring ? "unterminated f-string literal"
                                       : "unterminated t-string literal") +
                 " (detected at line " + std::to_string(line_of(pos_)) + ")",
             frame.start, pos_);
        return;
      }
      if (c == '{') {
        // In a format spec a doubled brace is no escape: each '{' opens a nested field.
        if (!spec && at(pos_ + 1) == '{') {
          pos_ += 2;
          continue;
        }
        break;
      }
      if (c == '}') {
        if (!spec && at(pos_ + 1) == '}') {
          pos_ += 2;
          continue;
        }
        // In a spec a single '}' ends the spec and closes the field.
        if (spec) break;
        fail(std::string(flags.fstring ? "f" : "t") + "-string: single '}' is not allowed", pos_,
             pos_ + 1);
        return;
      }
      ++pos_;
    }
    // Empty text, as between two adjacent fields, gives no MIDDLE token.
    if (pos_ > start) emit(middle, start, pos_);
    if (at_end()) {
      fail(std::string(flags.fstring ? "unterminated f-string literal"
                                     : "unterminated t-string literal") +
               " (detected at line " + std::to_string(line_of(src_.size())) + ")",
           frame.start, src_.size());
      return;
    }
    const char c = src_[pos_];
    if (c == '{') {
      // At most three fields of one string may be open at a time, counting fields nested in specs.
      if (frame.fields.size() >= 3) {
        fail(std::string(flags.fstring ? "f" : "t") + "-string: expressions nested too deeply",
             pos_, pos_ + 1);
        return;
      }
      // The '{' is pushed as a bracket before the field is recorded, so the field's level counts
      // it.
      if (!open_bracket('{')) return;
      frame.fields.push_back(Field{brackets_.size()});
    } else if (c == '}') {
      close_field();
    } else if (spec) {
      fail(std::string(flags.fstring ? "f" : "t") + "-string: expecting '}'", pos_, pos_ + 1);
    } else {
      // The closing quote ends the frame; step then returns to ordinary tokens unless an enclosing
      // frame is still open.
      emit(flags.fstring ? TokenKind::kFStringEnd : TokenKind::kTStringEnd, pos_,
           pos_ + frame.quote_len);
      pos_ += frame.quote_len;
      frames_.pop_back();
    }
  }

  // Closes the innermost field: emits '}', pops the bracket pushed with the field's '{' and pops
  // the field. Both callers reach it only when the field's level equals the bracket depth, so the
  // popped bracket is that '{'.
  void close_field() {
    emit(TokenKind::kOperator, pos_, pos_ + 1, Op::kRBrace);
    ++pos_;
    brackets_.pop_back();
    frames_.back().fields.pop_back();
  }

  // ---- operators ---------------------------------------------------------

  bool open_bracket(char ch) {
    // The depth limit also bounds the fixed array behind BracketStack.
    if (brackets_.size() >= kMaxBracketNesting) {
      fail("too many nested parentheses", pos_, pos_ + 1);
      return false;
    }
    brackets_.push_back(Bracket{ch, static_cast<uint32_t>(pos_)});
    emit(TokenKind::kOperator, pos_, pos_ + 1,
         ch == '(' ? Op::kLParen : ch == '[' ? Op::kLSquare : Op::kLBrace);
    ++pos_;
    return true;
  }

  // The innermost replacement field whose "{" is the innermost open bracket.
  Field* current_field() {
    if (frames_.empty() || frames_.back().fields.empty()) return nullptr;
    Field& f = frames_.back().fields.back();
    // A matching level means no bracket opened inside the field is still open, so in "{d[1:2]}"
    // the ':' lies inside '[' and stays a slice colon.
    return f.level == brackets_.size() ? &f : nullptr;
  }

  void scan_operator() {
    const char c = src_[pos_];
    if (c == '(' || c == '[' || c == '{') {
      open_bracket(c);
      return;
    }
    if (c == ')' || c == ']' || c == '}') {
      // A '}' that closes a field pops the field as well as its bracket.
      if (Field* field = current_field(); field && c == '}') {
        close_field();
        return;
      }
      if (brackets_.empty()) {
        fail(std::string("unmatched '") + c + "'", pos_, pos_ + 1);
        return;
      }
      // A mismatch such as "(]" is reported at the closing character.
      const char open = brackets_.back().ch;
      const char expected = open == '(' ? ')' : open == '[' ? ']' : '}';
      if (c != expected) {
        fail(std::string("closing parenthesis '") + c + "' does not match opening parenthesis '" +
                 open + "'",
             pos_, pos_ + 1);
        return;
      }
      brackets_.pop_back();
      emit(TokenKind::kOperator, pos_, pos_ + 1,
           c == ')' ? Op::kRParen : c == ']' ? Op::kRSquare : Op::kRBrace);
      ++pos_;
      return;
    }
    if (Field* field = current_field()) {
      // Inside a replacement field, ":" starts the format spec (also in
      // "{x:=10}", whose spec is "=10").
      if (c == ':') {
        emit(TokenKind::kOperator, pos_, pos_ + 1, Op::kColon);
        tokens_.back().opens_format_spec = frames_.back().flags.tstring ? 't' : 'f';
        ++pos_;
        // From here step hands the text after ':' to scan_literal(true) while the field's '{' is
        // the top bracket.
        field->in_spec = true;
        return;
      }
    }
    // The view is non-empty because step checked at_end before dispatching.
    const auto [op, length] = match_operator(src_.substr(pos_));
    if (op == Op::kNone) {
      fail("invalid syntax", pos_, pos_ + 1);
      return;
    }
    emit(TokenKind::kOperator, pos_, pos_ + length, op);
    pos_ += length;
  }

  std::string_view src_;
  size_t pos_ = 0;
  std::vector<Token> tokens_;
  // Bounded by kMaxBracketNesting, so held in place: most sources open a
  // bracket, and a list would allocate for it.
  class BracketStack {
   public:
    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }
    const Bracket& back() const { return items_[size_ - 1]; }
    // No check here; open_bracket tests the limit before every push.
    void push_back(Bracket b) { items_[size_++] = b; }
    void pop_back() { --size_; }

   private:
    Bracket items_[kMaxBracketNesting];
    size_t size_ = 0;
  };
  BracketStack brackets_;
  // Open f- and t-strings, innermost last; a field's expression may open another.
  std::vector<Frame> frames_;
  // Indentation levels above the first (column 0), which is not stored.
  std::vector<size_t> indents_;
  // Column 0 is the implicit bottom level, so unindented code leaves indents_ empty.
  size_t indent() const { return indents_.empty() ? 0 : indents_.back(); }
  // Whether the current logical line emitted a token other than a comment or NL; it picks NEWLINE
  // or NL and tells finish whether to add a last NEWLINE.
  bool line_has_tokens_ = false;
  // Set at the start and after each line break outside brackets, so step measures indentation once
  // per line.
  bool at_line_start_ = true;
  bool failed_ = false;
  SyntaxError error_;
};

}  // namespace

std::expected<std::vector<Token>, SyntaxError> tokenize(std::string_view source) {
  return Tokenizer(source).run();
}

std::expected<void, SyntaxError> tokenize_into(std::string_view source,
                                               std::vector<Token>& tokens) {
  // The caller's vector is moved in so its capacity is reused; on error it is cleared so no
  // partial list is seen, and on success the list is moved back.
  auto result = Tokenizer(source, std::move(tokens)).run();
  if (!result) {
    tokens.clear();
    return std::unexpected(std::move(result).error());
  }
  tokens = std::move(*result);
  return {};
}

// Keywords are bucketed by length, so a name is compared only with keywords of its own length, and
// the first-byte test skips most memcmp calls. Text shorter than 2 bytes, including empty text,
// returns at the default before text[0] is read; soft keywords such as match are absent and give
// kNoKeyword.
KeywordId keyword_of(std::string_view text) {
  struct Entry {
    std::string_view text;
    KeywordId id;
  };
  using K = KeywordId;
  // By length: a name is compared with the few keywords as long as it.
  static constexpr Entry k2[] = {{"as", K::kAs}, {"if", K::kIf}, {"in", K::kIn},
                                 {"is", K::kIs}, {"or", K::kOr}};
  static constexpr Entry k3[] = {{"and", K::kAnd}, {"def", K::kDef}, {"del", K::kDel},
                                 {"for", K::kFor}, {"not", K::kNot}, {"try", K::kTry}};
  static constexpr Entry k4[] = {{"None", K::kNone}, {"True", K::kTrue}, {"elif", K::kElif},
                                 {"else", K::kElse}, {"from", K::kFrom}, {"pass", K::kPass},
                                 {"with", K::kWith}};
  static constexpr Entry k5[] = {{"False", K::kFalse}, {"async", K::kAsync},
                                 {"await", K::kAwait}, {"break", K::kBreak},
                                 {"class", K::kClass}, {"raise", K::kRaise},
                                 {"while", K::kWhile}, {"yield", K::kYield}};
  static constexpr Entry k6[] = {{"assert", K::kAssert}, {"except", K::kExcept},
                                 {"global", K::kGlobal}, {"import", K::kImport},
                                 {"lambda", K::kLambda}, {"return", K::kReturn}};
  static constexpr Entry k7[] = {{"finally", K::kFinally}};
  static constexpr Entry k8[] = {{"continue", K::kContinue}, {"nonlocal", K::kNonlocal}};
  std::span<const Entry> candidates;
  switch (text.size()) {
    case 2: candidates = k2; break;
    case 3: candidates = k3; break;
    case 4: candidates = k4; break;
    case 5: candidates = k5; break;
    case 6: candidates = k6; break;
    case 7: candidates = k7; break;
    case 8: candidates = k8; break;
    default: return K::kNoKeyword;
  }
  for (const Entry& entry : candidates) {
    if (entry.text[0] == text[0] && std::memcmp(entry.text.data(), text.data(), text.size()) == 0) {
      return entry.id;
    }
  }
  return K::kNoKeyword;
}

std::string_view token_kind_name(TokenKind kind) {
  switch (kind) {
    case TokenKind::kName: return "NAME";
    case TokenKind::kNumber: return "NUMBER";
    case TokenKind::kString: return "STRING";
    case TokenKind::kFStringStart: return "FSTRING_START";
    case TokenKind::kFStringMiddle: return "FSTRING_MIDDLE";
    case TokenKind::kFStringEnd: return "FSTRING_END";
    case TokenKind::kTStringStart: return "TSTRING_START";
    case TokenKind::kTStringMiddle: return "TSTRING_MIDDLE";
    case TokenKind::kTStringEnd: return "TSTRING_END";
    case TokenKind::kOperator: return "OP";
    case TokenKind::kComment: return "COMMENT";
    case TokenKind::kNewline: return "NEWLINE";
    case TokenKind::kNonLogicalNewline: return "NL";
    case TokenKind::kIndent: return "INDENT";
    case TokenKind::kDedent: return "DEDENT";
    case TokenKind::kEndOfFile: return "ENDMARKER";
  }
  return "";
}

}  // namespace dravo::python_syntax
