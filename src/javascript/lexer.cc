#include "javascript/lexer.h"

#include <array>
#include <bit>
#include <clocale>
#include <cstdlib>
#include <iterator>
#include <locale.h>
#include <vector>

#include "javascript/regexp.h"
#include "javascript/unicode.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dravo::javascript {
namespace {

bool is_digit(uint32_t c) { return c >= '0' && c <= '9'; }

int digit_value(uint32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return 99;
}

// Letters, digits, '$' and '_': one load per character of every name.
constexpr auto kAsciiNameChars = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' ||
               c == '_';
  }
  return table;
}();

bool is_ascii_name_char(char c) { return kAsciiNameChars[static_cast<uint8_t>(c)]; }

// The bytes that may begin white space, a line terminator or a comment:
// any other byte starts the token at once.
constexpr auto kSpaceStarts = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == '/' || c >= 0x80;
  }
  return table;
}();

// The token of each byte that is a whole punctuator by itself (no longer
// punctuator starts with it), or Eof.
constexpr auto kSingleTokens = [] {
  std::array<TokenType, 256> table{};
  table['{'] = TokenType::LBrace;
  table['}'] = TokenType::RBrace;
  table['('] = TokenType::LParen;
  table[')'] = TokenType::RParen;
  table['['] = TokenType::LBracket;
  table[']'] = TokenType::RBracket;
  table[';'] = TokenType::Semicolon;
  table[','] = TokenType::Comma;
  table[':'] = TokenType::Colon;
  table['~'] = TokenType::BitNot;
  return table;
}();

// The bytes that start a punctuator of one or more characters, other than
// '/' (which may start a comment) and those of kSingleTokens; a '.' before
// a digit starts a number instead.
constexpr auto kOperatorStarts = [] {
  std::array<bool, 256> table{};
  for (char c : std::string_view("=!+-*%<>&|^?.")) table[static_cast<uint8_t>(c)] = true;
  return table;
}();

// Whether a comment's scan must stop on byte `b`: at a '*' when `star` (it
// may close a block comment), at a line break when `line_break`, and at
// any byte of a multi-byte character (which is decoded, checked, and may
// be a line terminator).
inline bool is_comment_stop(uint8_t b, bool star, bool line_break) {
  return b >= 0x80 || (star && b == '*') || (line_break && (b == '\n' || b == '\r'));
}

// The first offset from `at` whose byte is a stop (see is_comment_stop()),
// or `size`. Comments are a good part of library sources, and between the
// stops there is nothing to do, so they are found sixteen bytes at a time
// where the processor allows.
size_t comment_stop(const char* text, size_t at, size_t size, bool star, bool line_break) {
#if defined(__SSE2__)
  const __m128i stars = _mm_set1_epi8('*');
  const __m128i feeds = _mm_set1_epi8('\n');
  const __m128i returns = _mm_set1_epi8('\r');
  for (; at + 16 <= size; at += 16) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    // The high bit of each byte marks a hit: non-ASCII bytes have it already.
    __m128i hits = chunk;
    if (star) hits = _mm_or_si128(hits, _mm_cmpeq_epi8(chunk, stars));
    if (line_break) {
      hits = _mm_or_si128(hits, _mm_or_si128(_mm_cmpeq_epi8(chunk, feeds), _mm_cmpeq_epi8(chunk, returns)));
    }
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (mask != 0) return at + static_cast<size_t>(std::countr_zero(mask));
  }
#endif
  while (at < size && !is_comment_stop(static_cast<uint8_t>(text[at]), star, line_break)) ++at;
  return at;
}

// The first offset from `at` whose byte ends a plain run of a string
// literal quoted with `quote`: the quote, a backslash, a line break or a
// byte of a multi-byte character; or `size`. Long strings (the shader
// sources of graphics libraries, say) are scanned sixteen bytes at a time.
size_t string_stop(const char* text, size_t at, size_t size, char quote) {
#if defined(__SSE2__)
  const __m128i quotes = _mm_set1_epi8(quote);
  const __m128i backslashes = _mm_set1_epi8('\\');
  const __m128i feeds = _mm_set1_epi8('\n');
  const __m128i returns = _mm_set1_epi8('\r');
  for (; at + 16 <= size; at += 16) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, quotes), _mm_cmpeq_epi8(chunk, backslashes)),
                                _mm_or_si128(_mm_cmpeq_epi8(chunk, feeds), _mm_cmpeq_epi8(chunk, returns)));
    // The high bit of each byte marks a hit: non-ASCII bytes have it already.
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(hits, chunk)));
    if (mask != 0) return at + static_cast<size_t>(std::countr_zero(mask));
  }
#endif
  while (at < size && text[at] != quote && text[at] != '\\' && text[at] != '\n' && text[at] != '\r' &&
         static_cast<uint8_t>(text[at]) < 0x80) {
    ++at;
  }
  return at;
}

// The end of the run of spaces, tabs and line breaks from `at`. Indented
// code has such a run before the first token of every line.
size_t space_run_end(const char* text, size_t at, size_t size) {
#if defined(__SSE2__)
  for (; at + 16 <= size; at += 16) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    __m128i spaces = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\r'))),
        _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\t'))));
    unsigned others = ~static_cast<unsigned>(_mm_movemask_epi8(spaces)) & 0xFFFFu;
    if (others != 0) return at + static_cast<size_t>(std::countr_zero(others));
  }
#endif
  while (at < size && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
  return at;
}

// space_run_end(), setting `newline` when the run holds a line break.
size_t plain_space_end(const char* text, size_t at, size_t size, bool& newline) {
  size_t end = space_run_end(text, at, size);
  for (size_t k = at; k < end && !newline; ++k) newline = text[k] == '\n' || text[k] == '\r';
  return end;
}

// Combines a low surrogate with a high surrogate that an escape wrote just
// before it, so "\uD83D\uDE00" becomes one character. Source text is
// well-formed UTF-8, so an encoded surrogate in `out` always came from an
// escape.
void append_code_point(std::string& out, uint32_t cp) {
  size_t n = out.size();
  if (cp >= 0xDC00 && cp <= 0xDFFF && n >= 3 && static_cast<uint8_t>(out[n - 3]) == 0xED &&
      (static_cast<uint8_t>(out[n - 2]) & 0xF0) == 0xA0) {
    uint32_t high = 0xD000 | ((static_cast<uint8_t>(out[n - 2]) & 0x3F) << 6) |
                    (static_cast<uint8_t>(out[n - 1]) & 0x3F);
    out.resize(n - 3);
    append_utf8(out, 0x10000 + ((high - 0xD800) << 10) + (cp - 0xDC00));
    return;
  }
  append_utf8(out, cp);
}

}  // namespace

void raise_syntax_error(std::string message, uint32_t start, uint32_t end) {
  throw SyntaxError{std::move(message), start, end};
}

namespace {

// The keyword that `name` spells, for the lexer, which looks up every name
// it scans and has this inlined.
inline Keyword keyword_of(std::string_view name) {
  struct Entry {
    std::string_view name;
    Keyword keyword;
  };
  static constexpr Entry kEntries[] = {
      {"await", Keyword::Await}, {"break", Keyword::Break}, {"case", Keyword::Case},
      {"catch", Keyword::Catch}, {"class", Keyword::Class}, {"const", Keyword::Const},
      {"continue", Keyword::Continue}, {"debugger", Keyword::Debugger},
      {"default", Keyword::Default}, {"delete", Keyword::Delete}, {"do", Keyword::Do},
      {"else", Keyword::Else}, {"enum", Keyword::Enum}, {"export", Keyword::Export},
      {"extends", Keyword::Extends}, {"false", Keyword::False}, {"finally", Keyword::Finally},
      {"for", Keyword::For}, {"function", Keyword::Function}, {"if", Keyword::If},
      {"import", Keyword::Import}, {"in", Keyword::In}, {"instanceof", Keyword::Instanceof},
      {"new", Keyword::New}, {"null", Keyword::Null}, {"return", Keyword::Return},
      {"super", Keyword::Super}, {"switch", Keyword::Switch}, {"this", Keyword::This},
      {"throw", Keyword::Throw}, {"true", Keyword::True}, {"try", Keyword::Try},
      {"typeof", Keyword::Typeof}, {"var", Keyword::Var}, {"void", Keyword::Void},
      {"while", Keyword::While}, {"with", Keyword::With}, {"yield", Keyword::Yield},
      {"let", Keyword::Let}, {"static", Keyword::Static}, {"implements", Keyword::Implements},
      {"interface", Keyword::Interface}, {"package", Keyword::Package},
      {"private", Keyword::Private}, {"protected", Keyword::Protected},
      {"public", Keyword::Public}, {"async", Keyword::Async}, {"of", Keyword::Of},
      {"get", Keyword::Get}, {"set", Keyword::Set}, {"as", Keyword::As},
      {"from", Keyword::From}, {"target", Keyword::Target}, {"meta", Keyword::Meta},
      {"arguments", Keyword::Arguments}, {"eval", Keyword::Eval},
      {"constructor", Keyword::Constructor}, {"using", Keyword::Using}};
  // Every name is looked up, so the table is bucketed by first letter and
  // length, and a bucket holds at most a few words.
  struct Buckets {
    uint8_t count[26][12] = {};
    uint8_t entry[26][12][4] = {};
  };
  static constexpr Buckets kBuckets = [] {
    Buckets b;
    for (size_t i = 0; i < std::size(kEntries); ++i) {
      const Entry& e = kEntries[i];
      int letter = e.name[0] - 'a';
      size_t length = e.name.size();
      b.entry[letter][length][b.count[letter][length]++] = static_cast<uint8_t>(i);
    }
    return b;
  }();
  if (name.size() < 2 || name.size() > 11) return Keyword::None;
  unsigned letter = static_cast<unsigned char>(name[0]) - 'a';
  if (letter >= 26) return Keyword::None;
  for (unsigned k = 0; k < kBuckets.count[letter][name.size()]; ++k) {
    const Entry& e = kEntries[kBuckets.entry[letter][name.size()][k]];
    // Names are short: a loop beats a call to memcmp.
    size_t i = 1;
    while (i < name.size() && e.name[i] == name[i]) ++i;
    if (i == name.size()) return e.keyword;
  }
  return Keyword::None;
}

}  // namespace

Keyword lookup_keyword(std::string_view name) { return keyword_of(name); }

Lexer::Lexer(std::string_view source, Arena& arena) : src_(source), arena_(arena) {
  if (src_.size() >= 2 && src_[0] == '#' && src_[1] == '!') {
    pos_ = 2;
    while (pos_ < src_.size()) {
      size_t length;
      uint32_t c = code_point_at(pos_, length);
      if (is_line_terminator(c)) break;
      pos_ += static_cast<uint32_t>(length);
    }
  }
}

void Lexer::fail(std::string message, uint32_t start, uint32_t end) const {
  raise_syntax_error(std::move(message), start, end);
}

void Lexer::fail_here(std::string message) const {
  uint32_t end = pos_ < src_.size() ? pos_ + 1 : pos_;
  fail(std::move(message), pos_, end);
}

uint32_t Lexer::code_point_at(uint32_t pos, size_t& length) const {
  uint32_t c = decode_utf8(src_, pos, length);
  if (c == UINT32_MAX) fail("Invalid UTF-8 in source", pos, pos + 1);
  return c;
}

bool Lexer::skip_space_and_comments() {
  bool newline = false;
  while (pos_ < src_.size()) {
    pos_ = static_cast<uint32_t>(plain_space_end(src_.data(), pos_, src_.size(), newline));
    if (pos_ >= src_.size()) break;
    char c = src_[pos_];
    if (c == ' ' || c == '\t') {
      ++pos_;
    } else if (c == '\n' || c == '\r') {
      ++pos_;
      newline = true;
    } else if (c == '/' && pos_ + 1 < src_.size() && src_[pos_ + 1] == '/') {
      pos_ += 2;
      while (pos_ < src_.size()) {
        // ASCII needs no decoding: only '\n' and '\r' end the comment there.
        pos_ = static_cast<uint32_t>(comment_stop(src_.data(), pos_, src_.size(), false, true));
        if (pos_ >= src_.size()) break;
        uint8_t byte = static_cast<uint8_t>(src_[pos_]);
        if (byte < 0x80) break;  // a line break
        size_t length;
        uint32_t cp = code_point_at(pos_, length);
        if (is_line_terminator(cp)) break;
        pos_ += static_cast<uint32_t>(length);
      }
    } else if (c == '/' && pos_ + 1 < src_.size() && src_[pos_ + 1] == '*') {
      uint32_t start = pos_;
      pos_ += 2;
      for (;;) {
        // Once a line break is seen, only '*' and multi-byte characters matter.
        pos_ = static_cast<uint32_t>(comment_stop(src_.data(), pos_, src_.size(), true, !newline));
        if (pos_ >= src_.size()) fail("Unterminated comment", start, start + 2);
        if (src_[pos_] == '*' && pos_ + 1 < src_.size() && src_[pos_ + 1] == '/') {
          pos_ += 2;
          break;
        }
        uint8_t byte = static_cast<uint8_t>(src_[pos_]);
        if (byte < 0x80) {
          if (byte == '\n' || byte == '\r') newline = true;
          ++pos_;
          continue;
        }
        size_t length;
        uint32_t cp = code_point_at(pos_, length);
        if (is_line_terminator(cp)) newline = true;
        pos_ += static_cast<uint32_t>(length);
      }
    } else if (static_cast<uint8_t>(c) < 0x80) {
      if (c == 0x0B || c == 0x0C) {
        ++pos_;
      } else {
        break;
      }
    } else {
      size_t length;
      uint32_t cp = code_point_at(pos_, length);
      if (is_line_terminator(cp)) {
        newline = true;
      } else if (!is_whitespace(cp)) {
        break;
      }
      pos_ += static_cast<uint32_t>(length);
    }
  }
  return newline;
}

void Lexer::next(Token& t) {
  // Most tokens are a name of ASCII characters or a punctuator of one
  // character, after one space or none, or first on a line after its
  // indentation: they are scanned here, in a function small enough to need
  // few saved registers, and everything else by next_general().
  const char* text = src_.data();
  const size_t size = src_.size();
  size_t pos = pos_;
  bool newline = false;
  if (pos < size && text[pos] == ' ') {
    ++pos;
  } else if (pos < size && text[pos] == '\n') {
    newline = true;
    pos = space_run_end(text, pos, size);
  }
  if (pos < size) {
    uint8_t c = static_cast<uint8_t>(text[pos]);
    if (TokenType single = kSingleTokens[c]; single != TokenType::Eof) {
      t = Token{};
      t.newline_before = newline;
      t.type = single;
      t.start = static_cast<uint32_t>(pos);
      t.end = static_cast<uint32_t>(pos + 1);
      pos_ = static_cast<uint32_t>(pos + 1);
      return;
    }
    if (is_ascii_name_char(static_cast<char>(c)) && !is_digit(c)) {
      size_t at = pos + 1;
      while (at < size && is_ascii_name_char(text[at])) ++at;
      if (at >= size || (text[at] != '\\' && static_cast<uint8_t>(text[at]) < 0x80)) {
        std::string_view value(text + pos, at - pos);
        t = Token{};
        t.newline_before = newline;
        t.type = TokenType::Name;
        t.keyword = keyword_of(value);
        t.start = static_cast<uint32_t>(pos);
        t.end = static_cast<uint32_t>(at);
        t.value = value;
        pos_ = static_cast<uint32_t>(at);
        return;
      }
    }
    if (kOperatorStarts[c] && !(c == '.' && pos + 1 < size && is_digit(static_cast<uint8_t>(text[pos + 1])))) {
      t = Token{};
      t.newline_before = newline;
      t.start = static_cast<uint32_t>(pos);
      pos_ = static_cast<uint32_t>(pos);
      scan_punctuator(t);
      t.end = pos_;
      return;
    }
  }
  // From the token's start again, white space and all.
  next_general(t);
}

void Lexer::next_general(Token& t) {
  // The position and the text are kept in locals: a store to the token
  // might change pos_ as far as the compiler knows (both are uint32_t), so
  // every use of the members would be loaded again.
  const char* text = src_.data();
  const size_t size = src_.size();
  size_t pos = pos_;
  bool newline = false;
  // Tokens are mostly apart by one space or none.
  if (pos < size && text[pos] == ' ') ++pos;
  if (pos < size && kSpaceStarts[static_cast<uint8_t>(text[pos])]) {
    // A lone line feed before a token ends most lines, and both sides of
    // every wrapped snippet.
    if (text[pos] == '\n' && (pos + 1 >= size || !kSpaceStarts[static_cast<uint8_t>(text[pos + 1])])) {
      ++pos;
      newline = true;
    } else {
      pos_ = static_cast<uint32_t>(pos);
      newline = skip_space_and_comments();
      pos = pos_;
    }
  }
  t = Token{};
  t.newline_before = newline;
  t.start = static_cast<uint32_t>(pos);
  if (pos >= size) {
    pos_ = static_cast<uint32_t>(pos);
    t.type = TokenType::Eof;
    t.end = static_cast<uint32_t>(pos);
    return;
  }
  char c = text[pos];
  // Punctuators of one character that no longer one starts with.
  if (TokenType single = kSingleTokens[static_cast<uint8_t>(c)]; single != TokenType::Eof) {
    t.type = single;
    pos_ = static_cast<uint32_t>(pos + 1);
    t.end = static_cast<uint32_t>(pos + 1);
    return;
  }
  pos_ = static_cast<uint32_t>(pos);
  if (is_ascii_name_char(c) && !is_digit(static_cast<uint8_t>(c))) {
    scan_name(t, false);
  } else if (c == '\\') {
    scan_name(t, false);
  } else if (is_digit(static_cast<uint8_t>(c)) ||
             (c == '.' && pos + 1 < size && is_digit(static_cast<uint8_t>(text[pos + 1])))) {
    scan_number(t);
  } else if (c == '"' || c == '\'') {
    scan_string(t, c);
  } else if (c == '`') {
    ++pos_;
    scan_template_part(t);
  } else if (c == '#') {
    ++pos_;
    if (pos_ >= src_.size()) fail("Unexpected character '#'", t.start, t.start + 1);
    size_t length;
    uint32_t cp = code_point_at(pos_, length);
    if (!(cp == '\\' || is_identifier_start(cp))) fail("Unexpected character '#'", t.start, t.start + 1);
    scan_name(t, true);
  } else if (static_cast<uint8_t>(c) >= 0x80) {
    size_t length;
    uint32_t cp = code_point_at(pos_, length);
    if (!is_identifier_start(cp)) fail("Unexpected character", pos_, pos_ + static_cast<uint32_t>(length));
    scan_name(t, false);
  } else {
    scan_punctuator(t);
  }
  t.end = pos_;
}

uint32_t Lexer::scan_name_escape() {
  // At "\u": a name may contain \uXXXX or \u{X...} only.
  uint32_t start = pos_;
  if (pos_ + 1 >= src_.size() || src_[pos_ + 1] != 'u') {
    fail("Expecting Unicode escape sequence \\uXXXX", start, start + 1);
  }
  pos_ += 2;
  uint32_t bad = 0;
  uint32_t cp;
  if (pos_ < src_.size() && src_[pos_] == '{') {
    ++pos_;
    cp = 0;
    uint32_t digits = 0;
    while (pos_ < src_.size() && digit_value(static_cast<uint8_t>(src_[pos_])) < 16) {
      cp = cp * 16 + digit_value(static_cast<uint8_t>(src_[pos_]));
      if (cp > 0x10FFFF) fail("Code point out of bounds", start, pos_ + 1);
      ++pos_;
      ++digits;
    }
    if (digits == 0 || pos_ >= src_.size() || src_[pos_] != '}') {
      fail("Bad character escape sequence", start, pos_);
    }
    ++pos_;
  } else {
    cp = scan_hex_digits(4, bad);
    if (bad) fail("Bad character escape sequence", start, pos_);
  }
  return cp;
}

void Lexer::scan_name(Token& t, bool private_name) {
  uint32_t name_start = pos_;
  // A local position and text: a store to pos_ might change the text, as
  // far as the compiler knows, so pos_ itself would be written back on
  // every character.
  const char* text = src_.data();
  const size_t size = src_.size();
  size_t at = name_start;
  while (at < size && is_ascii_name_char(text[at])) ++at;
  pos_ = static_cast<uint32_t>(at);
  bool slow = at < size && (text[at] == '\\' || static_cast<uint8_t>(text[at]) >= 0x80);
  std::string_view value(text + name_start, at - name_start);
  if (slow) {
    std::string out(value);
    scan_name_slow(t, out, at > name_start);
    value = arena_.copy_string(out);
  }
  t.value = value;
  t.type = private_name ? TokenType::PrivateName : TokenType::Name;
  if (!private_name) t.keyword = keyword_of(value);
}

void Lexer::scan_name_slow(Token& t, std::string& out, bool first_seen) {
  while (pos_ < src_.size()) {
    uint32_t at = pos_;
    uint32_t cp;
    bool escape = src_[pos_] == '\\';
    if (escape) {
      cp = scan_name_escape();
      t.escaped = true;
    } else {
      size_t length;
      cp = code_point_at(pos_, length);
      bool ok = first_seen ? is_identifier_part(cp) : is_identifier_start(cp);
      if (!ok) break;
      pos_ += static_cast<uint32_t>(length);
    }
    bool ok = first_seen ? is_identifier_part(cp) : is_identifier_start(cp);
    if (escape && !ok) fail("Invalid Unicode escape", at, pos_);
    append_utf8(out, cp);
    first_seen = true;
  }
}

uint32_t Lexer::scan_hex_digits(uint32_t count, uint32_t& bad_pos) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < count; ++i) {
    int d = pos_ < src_.size() ? digit_value(static_cast<uint8_t>(src_[pos_])) : 99;
    if (d >= 16) {
      bad_pos = pos_ == 0 ? 1 : pos_;
      return 0;
    }
    value = value * 16 + static_cast<uint32_t>(d);
    ++pos_;
  }
  return value;
}

namespace {

// Scans a run of digits of `radix` with numeric separators; returns the
// number of digits. A separator must stand between two digits.
uint32_t scan_digit_run(std::string_view src, uint32_t& pos, int radix) {
  uint32_t digits = 0;
  bool last_was_separator = false;
  while (pos < src.size()) {
    char c = src[pos];
    if (c == '_') {
      if (digits == 0 || last_was_separator) {
        raise_syntax_error("Numeric separator is not allowed here", pos, pos + 1);
      }
      last_was_separator = true;
      ++pos;
      continue;
    }
    if (digit_value(static_cast<uint8_t>(c)) >= radix) break;
    last_was_separator = false;
    ++digits;
    ++pos;
  }
  if (last_was_separator) raise_syntax_error("Numeric separator is not allowed here", pos - 1, pos);
  return digits;
}

// Most literals in code are short: "0", "2", "0.5", "255". One of at most
// 15 digits, with a fraction part or none and no exponent, is m / 10^k with
// m below 2^53 and k at most 15, both exact as doubles, so their quotient,
// which the processor rounds correctly, is the correctly rounded value; it
// is taken here without the general conversion. False for other texts.
bool exact_short_decimal(std::string_view text, double& value) {
  static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  uint64_t mantissa = 0;
  int digits = 0;
  int fraction = -1;  // digits after the point, once there is one
  for (char c : text) {
    if (c == '.' && fraction < 0) {
      fraction = 0;
      continue;
    }
    if (c < '0' || c > '9' || ++digits > 15) return false;
    mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
    if (fraction >= 0) ++fraction;
  }
  if (digits == 0) return false;
  value = static_cast<double>(mantissa) / kPowers[fraction > 0 ? fraction : 0];
  return true;
}

// Reads a decimal or "0x" hexadecimal literal, correctly rounded, with
// overflow to infinity and gradual underflow, whatever the process locale.
double parse_number_text(const std::string& text) {
  if (double value; exact_short_decimal(text, value)) return value;
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return strtod_l(text.c_str(), nullptr, c_locale);
}

// Rewrites binary or octal digits as hexadecimal ones of the same value.
std::string to_hex_digits(std::string_view digits, int radix) {
  int bits_per_digit = radix == 2 ? 1 : 3;
  std::string bits;
  bits.reserve(digits.size() * bits_per_digit + 3);
  for (char d : digits) {
    int v = d - '0';
    for (int b = bits_per_digit - 1; b >= 0; --b) bits.push_back(static_cast<char>('0' + ((v >> b) & 1)));
  }
  bits.insert(0, (4 - bits.size() % 4) % 4, '0');
  std::string hex;
  hex.reserve(bits.size() / 4);
  for (size_t i = 0; i < bits.size(); i += 4) {
    int v = (bits[i] - '0') * 8 + (bits[i + 1] - '0') * 4 + (bits[i + 2] - '0') * 2 + (bits[i + 3] - '0');
    hex.push_back("0123456789abcdef"[v]);
  }
  return hex;
}

std::string without_separators(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '_') out.push_back(c);
  }
  return out;
}

}  // namespace

void Lexer::scan_number(Token& t) {
  uint32_t start = pos_;
  t.type = TokenType::Number;
  char c0 = src_[pos_];
  char c1 = pos_ + 1 < src_.size() ? src_[pos_ + 1] : '\0';
  int radix = 10;
  if (c0 == '0' && (c1 == 'x' || c1 == 'X')) radix = 16;
  if (c0 == '0' && (c1 == 'o' || c1 == 'O')) radix = 8;
  if (c0 == '0' && (c1 == 'b' || c1 == 'B')) radix = 2;
  if (radix != 10) {
    pos_ += 2;
    uint32_t digits_start = pos_;
    if (scan_digit_run(src_, pos_, radix) == 0) fail("Expected number in radix", start, pos_);
    std::string digits = without_separators(src_.substr(digits_start, pos_ - digits_start));
    if (pos_ < src_.size() && src_[pos_] == 'n') {
      ++pos_;
      t.type = TokenType::BigInt;
      t.value = arena_.copy_string(std::string(src_.substr(start, 2)) + digits);
    } else {
      t.number = parse_number_text("0x" + (radix == 16 ? digits : to_hex_digits(digits, radix)));
    }
  } else if (c0 == '0' && is_digit(static_cast<uint8_t>(c1))) {
    fail("Octal literal in strict mode", start, start + 2);
  } else {
    bool is_integer = true;
    if (c0 == '0') {
      ++pos_;
      if (pos_ < src_.size() && src_[pos_] == '_') fail("Numeric separator is not allowed here", pos_, pos_ + 1);
    } else if (c0 != '.') {
      scan_digit_run(src_, pos_, 10);
    }
    if (pos_ < src_.size() && src_[pos_] == '.') {
      is_integer = false;
      ++pos_;
      if (pos_ < src_.size() && src_[pos_] == '_') fail("Numeric separator is not allowed here", pos_, pos_ + 1);
      scan_digit_run(src_, pos_, 10);
    }
    if (pos_ < src_.size() && (src_[pos_] == 'e' || src_[pos_] == 'E')) {
      is_integer = false;
      ++pos_;
      if (pos_ < src_.size() && (src_[pos_] == '+' || src_[pos_] == '-')) ++pos_;
      if (pos_ < src_.size() && src_[pos_] == '_') fail("Numeric separator is not allowed here", pos_, pos_ + 1);
      if (scan_digit_run(src_, pos_, 10) == 0) fail("Invalid number", start, pos_);
    }
    std::string text = without_separators(src_.substr(start, pos_ - start));
    if (is_integer && pos_ < src_.size() && src_[pos_] == 'n') {
      ++pos_;
      t.type = TokenType::BigInt;
      t.value = arena_.copy_string(text);
    } else {
      t.number = parse_number_text(text);
    }
  }
  if (pos_ < src_.size()) {
    size_t length;
    uint32_t cp = code_point_at(pos_, length);
    if (cp == '\\' || is_identifier_start(cp) || is_digit(cp)) {
      fail("Identifier directly after number", pos_, pos_ + static_cast<uint32_t>(length));
    }
  }
}

bool Lexer::scan_escape(std::string& out, bool in_template, uint32_t& bad) {
  // `pos_` is at the character after the backslash.
  uint32_t escape_start = pos_ - 1;
  if (pos_ >= src_.size()) fail("Unterminated string constant", escape_start, pos_);
  size_t length;
  uint32_t c = code_point_at(pos_, length);
  pos_ += static_cast<uint32_t>(length);
  switch (c) {
    case 'n': out.push_back('\n'); return true;
    case 't': out.push_back('\t'); return true;
    case 'r': out.push_back('\r'); return true;
    case 'b': out.push_back('\b'); return true;
    case 'f': out.push_back('\f'); return true;
    case 'v': out.push_back('\v'); return true;
    case '\r':
      if (pos_ < src_.size() && src_[pos_] == '\n') ++pos_;
      return true;
    case '\n':
    case 0x2028:
    case 0x2029:
      return true;
    case 'x': {
      uint32_t bad_pos = 0;
      uint32_t v = scan_hex_digits(2, bad_pos);
      if (bad_pos) {
        bad = escape_start;
        if (!in_template) fail("Bad character escape sequence", escape_start, pos_);
        return false;
      }
      append_code_point(out, v);
      return true;
    }
    case 'u': {
      uint32_t v = 0;
      if (pos_ < src_.size() && src_[pos_] == '{') {
        ++pos_;
        uint32_t digits = 0;
        bool too_big = false;
        while (pos_ < src_.size() && digit_value(static_cast<uint8_t>(src_[pos_])) < 16) {
          v = v * 16 + digit_value(static_cast<uint8_t>(src_[pos_]));
          if (v > 0x10FFFF) too_big = true, v = 0x110000;
          ++pos_;
          ++digits;
        }
        if (digits == 0 || too_big || pos_ >= src_.size() || src_[pos_] != '}') {
          bad = escape_start;
          if (!in_template) fail(too_big ? "Code point out of bounds" : "Bad character escape sequence", escape_start, pos_);
          return false;
        }
        ++pos_;
      } else {
        uint32_t bad_pos = 0;
        v = scan_hex_digits(4, bad_pos);
        if (bad_pos) {
          bad = escape_start;
          if (!in_template) fail("Bad character escape sequence", escape_start, pos_);
          return false;
        }
      }
      append_code_point(out, v);
      return true;
    }
    default:
      break;
  }
  if (c >= '0' && c <= '9') {
    bool next_is_digit = pos_ < src_.size() && is_digit(static_cast<uint8_t>(src_[pos_]));
    if (c == '0' && !next_is_digit) {
      out.push_back('\0');
      return true;
    }
    bad = escape_start;
    if (!in_template) fail("Octal literal in strict mode", escape_start, pos_);
    return false;
  }
  append_utf8(out, c);
  return true;
}

void Lexer::scan_string(Token& t, char quote) {
  uint32_t start = pos_;
  ++pos_;
  uint32_t chunk = pos_;
  std::string out;
  bool escaped = false;
  for (;;) {
    pos_ = static_cast<uint32_t>(string_stop(src_.data(), pos_, src_.size(), quote));
    if (pos_ >= src_.size()) fail("Unterminated string constant", start, pos_);
    char c = src_[pos_];
    if (c == quote) break;
    if (c == '\\') {
      out.append(src_.substr(chunk, pos_ - chunk));
      ++pos_;
      uint32_t bad = 0;
      scan_escape(out, false, bad);
      escaped = true;
      chunk = pos_;
    } else if (c == '\n' || c == '\r') {
      fail("Unterminated string constant", start, pos_);
    } else if (static_cast<uint8_t>(c) >= 0x80) {
      size_t length;
      code_point_at(pos_, length);
      pos_ += static_cast<uint32_t>(length);
    } else {
      ++pos_;
    }
  }
  if (escaped) {
    out.append(src_.substr(chunk, pos_ - chunk));
    t.value = arena_.copy_string(out);
  } else {
    t.value = src_.substr(start + 1, pos_ - start - 1);
  }
  ++pos_;
  t.type = TokenType::String;
}

void Lexer::scan_template_part(Token& t) {
  // `pos_` is just after the opening '`' or the closing '}'.
  t.type = TokenType::Template;
  uint32_t raw_start = pos_;
  std::string cooked;
  std::string raw;
  bool raw_normalised = false;
  uint32_t chunk = pos_;
  uint32_t bad = 0;
  for (;;) {
    if (pos_ >= src_.size()) fail("Unterminated template", t.start, pos_);
    char c = src_[pos_];
    if (c == '`') {
      t.template_tail = true;
      break;
    }
    if (c == '$' && pos_ + 1 < src_.size() && src_[pos_ + 1] == '{') break;
    if (c == '\\') {
      cooked.append(src_.substr(chunk, pos_ - chunk));
      ++pos_;
      if (!scan_escape(cooked, true, bad)) t.cooked_valid = false;
      chunk = pos_;
    } else if (c == '\r') {
      // CR and CRLF read as LF in both the cooked and the raw text.
      cooked.append(src_.substr(chunk, pos_ - chunk));
      cooked.push_back('\n');
      ++pos_;
      if (pos_ < src_.size() && src_[pos_] == '\n') ++pos_;
      chunk = pos_;
      raw_normalised = true;
    } else if (static_cast<uint8_t>(c) >= 0x80) {
      size_t length;
      code_point_at(pos_, length);
      pos_ += static_cast<uint32_t>(length);
    } else {
      ++pos_;
    }
  }
  cooked.append(src_.substr(chunk, pos_ - chunk));
  std::string_view raw_text = src_.substr(raw_start, pos_ - raw_start);
  if (raw_normalised) {
    for (size_t i = 0; i < raw_text.size(); ++i) {
      if (raw_text[i] == '\r') {
        raw.push_back('\n');
        if (i + 1 < raw_text.size() && raw_text[i + 1] == '\n') ++i;
      } else {
        raw.push_back(raw_text[i]);
      }
    }
    t.extra = arena_.copy_string(raw);
  } else {
    t.extra = raw_text;
  }
  if (t.cooked_valid) {
    t.value = cooked == raw_text ? raw_text : arena_.copy_string(cooked);
  } else {
    t.invalid_escape = bad;
  }
  pos_ += t.template_tail ? 1 : 2;
}

Token Lexer::rescan_template(const Token& brace) {
  Token t;
  t.start = brace.start;
  t.newline_before = brace.newline_before;
  pos_ = brace.start + 1;
  scan_template_part(t);
  t.end = pos_;
  return t;
}

Token Lexer::rescan_regexp(const Token& slash) {
  Token t;
  t.type = TokenType::RegExp;
  t.start = slash.start;
  t.newline_before = slash.newline_before;
  pos_ = slash.start + 1;
  bool in_class = false;
  for (;;) {
    if (pos_ >= src_.size()) fail("Unterminated regular expression", t.start, pos_);
    size_t length;
    uint32_t c = code_point_at(pos_, length);
    if (is_line_terminator(c)) fail("Unterminated regular expression", t.start, pos_);
    if (c == '\\') {
      pos_ += 1;
      if (pos_ >= src_.size()) fail("Unterminated regular expression", t.start, pos_);
      uint32_t escaped = code_point_at(pos_, length);
      if (is_line_terminator(escaped)) fail("Unterminated regular expression", t.start, pos_);
    } else if (c == '[') {
      in_class = true;
    } else if (c == ']') {
      in_class = false;
    } else if (c == '/' && !in_class) {
      break;
    }
    pos_ += static_cast<uint32_t>(length);
  }
  t.value = src_.substr(t.start + 1, pos_ - t.start - 1);
  ++pos_;
  uint32_t flags_start = pos_;
  while (pos_ < src_.size()) {
    size_t length;
    uint32_t c = code_point_at(pos_, length);
    if (c == '\\') fail("Invalid regular expression flags", pos_, pos_ + 1);
    if (!is_identifier_part(c)) break;
    pos_ += static_cast<uint32_t>(length);
  }
  t.extra = src_.substr(flags_start, pos_ - flags_start);
  t.end = pos_;
  if (auto error = validate_regexp(t.value, t.extra)) {
    fail("Invalid regular expression: /" + std::string(t.value) + "/" + std::string(t.extra) + ": " + *error,
         t.start, t.end);
  }
  return t;
}

void Lexer::scan_punctuator(Token& t) {
  auto at = [&](uint32_t offset) -> char {
    return pos_ + offset < src_.size() ? src_[pos_ + offset] : '\0';
  };
  auto take = [&](TokenType type, uint32_t length) {
    t.type = type;
    pos_ += length;
  };
  char c = at(0);
  switch (c) {
    case '{': return take(TokenType::LBrace, 1);
    case '}': return take(TokenType::RBrace, 1);
    case '(': return take(TokenType::LParen, 1);
    case ')': return take(TokenType::RParen, 1);
    case '[': return take(TokenType::LBracket, 1);
    case ']': return take(TokenType::RBracket, 1);
    case ';': return take(TokenType::Semicolon, 1);
    case ',': return take(TokenType::Comma, 1);
    case ':': return take(TokenType::Colon, 1);
    case '~': return take(TokenType::BitNot, 1);
    case '.':
      if (at(1) == '.' && at(2) == '.') return take(TokenType::Ellipsis, 3);
      return take(TokenType::Dot, 1);
    case '?':
      if (at(1) == '?') return at(2) == '=' ? take(TokenType::NullishAssign, 3) : take(TokenType::Nullish, 2);
      if (at(1) == '.' && !is_digit(static_cast<uint8_t>(at(2)))) return take(TokenType::QuestionDot, 2);
      return take(TokenType::Question, 1);
    case '=':
      if (at(1) == '=') return at(2) == '=' ? take(TokenType::StrictEq, 3) : take(TokenType::Eq, 2);
      if (at(1) == '>') return take(TokenType::Arrow, 2);
      return take(TokenType::Assign, 1);
    case '!':
      if (at(1) == '=') return at(2) == '=' ? take(TokenType::StrictNe, 3) : take(TokenType::Ne, 2);
      return take(TokenType::Not, 1);
    case '+':
      if (at(1) == '+') return take(TokenType::Inc, 2);
      if (at(1) == '=') return take(TokenType::AddAssign, 2);
      return take(TokenType::Add, 1);
    case '-':
      if (at(1) == '-') return take(TokenType::Dec, 2);
      if (at(1) == '=') return take(TokenType::SubAssign, 2);
      return take(TokenType::Sub, 1);
    case '*':
      if (at(1) == '*') return at(2) == '=' ? take(TokenType::ExpAssign, 3) : take(TokenType::Exp, 2);
      if (at(1) == '=') return take(TokenType::MulAssign, 2);
      return take(TokenType::Mul, 1);
    case '/':
      if (at(1) == '=') return take(TokenType::DivAssign, 2);
      return take(TokenType::Div, 1);
    case '%':
      if (at(1) == '=') return take(TokenType::ModAssign, 2);
      return take(TokenType::Mod, 1);
    case '<':
      if (at(1) == '<') return at(2) == '=' ? take(TokenType::ShlAssign, 3) : take(TokenType::Shl, 2);
      if (at(1) == '=') return take(TokenType::Le, 2);
      return take(TokenType::Lt, 1);
    case '>':
      if (at(1) == '>') {
        if (at(2) == '>') return at(3) == '=' ? take(TokenType::UshrAssign, 4) : take(TokenType::Ushr, 3);
        return at(2) == '=' ? take(TokenType::ShrAssign, 3) : take(TokenType::Shr, 2);
      }
      if (at(1) == '=') return take(TokenType::Ge, 2);
      return take(TokenType::Gt, 1);
    case '&':
      if (at(1) == '&') return at(2) == '=' ? take(TokenType::AndAssign, 3) : take(TokenType::And, 2);
      if (at(1) == '=') return take(TokenType::BitAndAssign, 2);
      return take(TokenType::BitAnd, 1);
    case '|':
      if (at(1) == '|') return at(2) == '=' ? take(TokenType::OrAssign, 3) : take(TokenType::Or, 2);
      if (at(1) == '=') return take(TokenType::BitOrAssign, 2);
      return take(TokenType::BitOr, 1);
    case '^':
      if (at(1) == '=') return take(TokenType::BitXorAssign, 2);
      return take(TokenType::BitXor, 1);
    default:
      break;
  }
  fail_here(std::string("Unexpected character '") + (c >= 0x20 && c < 0x7F ? std::string(1, c) : "?") + "'");
}

}  // namespace dravo::javascript
