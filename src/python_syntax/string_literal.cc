/*
 * Turns the raw text of Python string literals into their values, and reads literal prefixes and
 * openings into StringFlags. decode_string_body hands each body to a one-shot Decoder whose run
 * loop walks the body once while appending to out_. In that loop, line breaks become "\n", doubled
 * braces in interpolated pieces become one brace, and backslashes go to escape unless the literal
 * is raw; other runs are copied whole. escape, hex_escape and named_escape write through
 * put_code_point, so bytes literals get single bytes and text gets UTF-8. Errors carry body
 * indexes shifted by offset_ into source byte offsets.
 */
#include "python_syntax/string_literal.h"

#include "python_syntax/unicode.h"

namespace dravo::python_syntax {
namespace {

// Gives a character's base-16 digit value, or -1 for anything else; hex_escape treats -1 as a
// truncated escape.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// run moves out_ into its result, so a Decoder serves one call.
class Decoder {
 public:
  Decoder(std::string_view body, uint32_t offset, const StringFlags& flags, bool interpolated)
      : body_(body), offset_(offset), flags_(flags), interpolated_(interpolated) {}

  std::expected<std::string, SyntaxError> run() {
    out_.reserve(body_.size());
    size_t i = 0;
    while (i < body_.size()) {
      const char c = body_[i];
      // CR and CRLF both become one LF: "a\r\nb" yields "a\nb", with i stepping 2 past the pair.
      if (c == '\r') {
        out_ += '\n';
        i += (i + 1 < body_.size() && body_[i + 1] == '\n') ? 2 : 1;
      } else if (interpolated_ && (c == '{' || c == '}') && i + 1 < body_.size() &&
                 body_[i + 1] == c) {
        out_ += c;
        i += 2;
      } else if (c == '\\' && !flags_.raw && i + 1 < body_.size()) {
        // escape appends the decoded value itself and returns the index just past the sequence.
        auto next = escape(i);
        if (!next) return std::unexpected(next.error());
        i = *next;
      } else if (flags_.bytes && static_cast<unsigned char>(c) >= 0x80) {
        return fail("bytes can only contain ASCII literal characters", i, i + 1);
      } else {
        // Copy the run of characters that stand for themselves at once.
        size_t end = i + 1;
        while (end < body_.size() && !is_special(body_[end])) ++end;
        // The first character is copied even if special, which covers a lone brace, a raw
        // backslash or a final backslash; the inner loop stops at whatever a branch above handles,
        // so is_special must stay in step with those branches.
        out_.append(body_.substr(i, end - i));
        i = end;
      }
    }
    return std::move(out_);
  }

 private:
  // Body indexes become source offsets: with offset 10, body range 3..5 is reported as 13..15.
  std::unexpected<SyntaxError> fail(std::string description, size_t start, size_t end) const {
    return std::unexpected(SyntaxError{
        std::move(description),
        {offset_ + static_cast<uint32_t>(start), offset_ + static_cast<uint32_t>(end)}});
  }

  // In bytes mode only the low 8 bits of the value are kept.
  void put_code_point(uint32_t cp) {
    if (flags_.bytes) {
      out_ += static_cast<char>(cp & 0xFF);
    } else {
      append_utf8(out_, cp);
    }
  }

  // Whether `c` may need more than copying: a line break to normalise, a
  // brace that may be doubled, a backslash, or a non-ASCII byte of bytes.
  bool is_special(char c) const {
    return c == '\r' || c == '\\' || (interpolated_ && (c == '{' || c == '}')) ||
           (flags_.bytes && static_cast<unsigned char>(c) >= 0x80);
  }

  // Decodes the escape sequence at body_[i] == '\\'; returns the index after it.
  std::expected<size_t, SyntaxError> escape(size_t i) {
    // The caller checked that i + 1 is inside the body.
    const char c = body_[i + 1];
    switch (c) {
      // Backslash-newline is a line continuation and contributes nothing.
      case '\n':
        return i + 2;
      case '\r':
        // Backslash followed by CRLF consumes all three characters.
        return (i + 2 < body_.size() && body_[i + 2] == '\n') ? i + 3 : i + 2;
      case '\\': out_ += '\\'; return i + 2;
      case '\'': out_ += '\''; return i + 2;
      case '"': out_ += '"'; return i + 2;
      case 'a': out_ += '\a'; return i + 2;
      case 'b': out_ += '\b'; return i + 2;
      case 'f': out_ += '\f'; return i + 2;
      case 'n': out_ += '\n'; return i + 2;
      case 'r': out_ += '\r'; return i + 2;
      case 't': out_ += '\t'; return i + 2;
      case 'v': out_ += '\v'; return i + 2;
      case 'x':
        return hex_escape(i, 2);
      default:
        break;
    }
    // j starts at the first digit itself and reads at most three octal digits: "\101" gives 65 and
    // returns i + 4, while "\18" reads only "1" and returns i + 2.
    if (c >= '0' && c <= '7') {
      uint32_t value = 0;
      size_t j = i + 1;
      for (int n = 0; n < 3 && j < body_.size() && body_[j] >= '0' && body_[j] <= '7'; ++n, ++j) {
        value = value * 8 + (body_[j] - '0');
      }
      put_code_point(value);
      return j;
    }
    if (!flags_.bytes) {
      if (c == 'u') return hex_escape(i, 4);
      if (c == 'U') return hex_escape(i, 8);
      if (c == 'N') return named_escape(i);
    }
    // Not an escape: the backslash stays (the language only warns).
    out_ += '\\';
    // Returning i + 1 lets run treat the following character as ordinary text.
    return i + 1;
  }

  // digits is 2, 4 or 8, and j starts past the backslash and letter. A bad digit reports i..j: for
  // "\x4z" the check fails at j = i + 3, so the range covers "\x4".
  std::expected<size_t, SyntaxError> hex_escape(size_t i, int digits) {
    uint32_t value = 0;
    size_t j = i + 2;
    for (int n = 0; n < digits; ++n, ++j) {
      const int v = j < body_.size() ? hex_value(body_[j]) : -1;
      if (v < 0) {
        const char* kind = digits == 2 ? "\\xXX" : digits == 4 ? "\\uXXXX" : "\\UXXXXXXXX";
        return fail(flags_.bytes ? "(value error) invalid \\x escape"
                                 : std::string("(unicode error) truncated ") + kind + " escape",
                    i, j);
      }
      value = value * 16 + static_cast<uint32_t>(v);
    }
    // Only \U can exceed the limit, for example \U00110000.
    if (value > 0x10FFFF) return fail("(unicode error) illegal Unicode character", i, j);
    put_code_point(value);
    return j;
  }

  // Requires the form \N{name} with a non-empty name; when no '}' follows, the error range runs to
  // the end of the body.
  std::expected<size_t, SyntaxError> named_escape(size_t i) {
    const size_t open = i + 2;
    if (open >= body_.size() || body_[open] != '{') {
      return fail("(unicode error) malformed \\N character escape", i, i + 2);
    }
    const size_t close = body_.find('}', open + 1);
    if (close == std::string_view::npos || close == open + 1) {
      return fail("(unicode error) malformed \\N character escape", i, body_.size());
    }
    // char_from_name gives a negative value for an unknown name.
    const int32_t cp = char_from_name(body_.substr(open + 1, close - open - 1));
    if (cp < 0) return fail("(unicode error) unknown Unicode character name", i, close + 1);
    put_code_point(static_cast<uint32_t>(cp));
    return close + 1;
  }

  // A view into the caller's text, which must outlive the Decoder.
  std::string_view body_;
  // Source byte offset of body_[0].
  uint32_t offset_;
  StringFlags flags_;
  bool interpolated_;
  std::string out_;
};

}  // namespace

// Letters match case-insensitively because c | 0x20 lowercases ASCII letters, for example 'R'
// (0x52) becomes 'r' (0x72). flags is written only on success, and at most two letters are
// accepted.
bool parse_string_prefix(std::string_view prefix, StringFlags* flags) {
  if (prefix.size() > 2) return false;
  StringFlags f;
  for (char c : prefix) {
    bool* flag = nullptr;
    switch (c | 0x20) {
      case 'r': flag = &f.raw; break;
      case 'u': flag = &f.unicode; break;
      case 'b': flag = &f.bytes; break;
      case 'f': flag = &f.fstring; break;
      case 't': flag = &f.tstring; break;
      default: return false;
    }
    if (*flag) return false;  // a letter twice
    *flag = true;
  }
  // "u" stands alone; b, f and t exclude each other; r combines with them.
  if (f.unicode && prefix.size() != 1) return false;
  // bools add as 0 or 1, so this counts how many of the three flags are set.
  if (f.bytes + f.fstring + f.tstring > 1) return false;
  *flags = f;
  return true;
}

// The prefix is everything before the first quote. The literal is triple-quoted when the next two
// characters repeat that quote: "rb'''" gives q = 2 and length 5. f keeps its defaults when the
// prefix does not parse.
StringFlags opening_flags(std::string_view opening, size_t* length) {
  const size_t q = opening.find_first_of("'\"");
  StringFlags f;
  parse_string_prefix(opening.substr(0, q), &f);
  f.quote = opening[q];
  f.triple = opening.size() >= q + 3 && opening[q + 1] == f.quote && opening[q + 2] == f.quote;
  *length = q + (f.triple ? 3 : 1);
  return f;
}

std::expected<std::string, SyntaxError> decode_string_body(std::string_view body,
                                                           uint32_t offset,
                                                           const StringFlags& flags,
                                                           bool interpolated) {
  // A temporary Decoder is built and used for this single call.
  return Decoder(body, offset, flags, interpolated).run();
}

}  // namespace dravo::python_syntax
