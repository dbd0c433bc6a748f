/*
 * A pull-style JSON reader: the caller walks the text by choosing which typed read or container
 * call to make next, and each call checks the grammar at pos_, consumes what it accepts and
 * returns a value or an Error. Objects are read as begin_object, then next_key followed by one
 * value read per key until it returns false, then end_object; arrays use begin_array, next_element
 * and end_array the same way, and finish checks the tail. A single first_ flag tells next_key and
 * next_element whether a comma is due, depth_ bounds nesting, and scratch_ is a reused buffer for
 * strings that are only skipped or described. Errors get line and column from at(), and the
 * message helpers at the end build the descriptions.
 */
#include "common/json_reader.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "common/json_number_text.h"
#include "common/json_utf8.h"
#include "common/quote_text.h"

namespace dravo::json {
namespace {

constexpr std::string_view kEofValue = "EOF while parsing a value";
constexpr std::string_view kEofString = "EOF while parsing a string";
constexpr std::string_view kInvalidNumber = "invalid number";
constexpr std::string_view kInvalidEscape = "invalid escape";
constexpr std::string_view kLoneSurrogate = "lone leading surrogate in hex escape";

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Only meant for lexemes accepted by parse_number, where '.', 'e' and 'E' appear only as fraction
// or exponent markers; "-0" and "12" count as integers, "1.0" and "1e2" do not.
bool is_integer_lexeme(std::string_view lexeme) {
  return lexeme.find_first_of(".eE") == std::string_view::npos;
}

// The magnitude of an integer lexeme (sign already removed), or false when it
// does not fit 64 bits.
bool parse_magnitude(std::string_view digits, uint64_t& value) {
  // from_chars reports overflow as an error rather than wrapping, so "18446744073709551616" (2^64)
  // gives false; the end check also rejects a partial read.
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return ec == std::errc() && end == digits.data() + digits.size();
}

std::string invalid_type_text(std::string_view found, std::string_view expected) {
  std::string text = "invalid type: ";
  text += found;
  text += ", expected ";
  text += expected;
  return text;
}

std::string invalid_value_text(std::string_view found, std::string_view expected) {
  std::string text = "invalid value: ";
  text += found;
  text += ", expected ";
  text += expected;
  return text;
}

}  // namespace

std::string Error::message() const {
  if (line == 0) return description;
  return description + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

// ---- positions and errors -------------------------------------------------

Error Reader::at(size_t index, std::string_view description) const {
  // peek_error passes pos_ + 1, which can pass the end of the text, hence the clamp. The scan is
  // linear in index, but it only runs when an error is built.
  if (index > text_.size()) index = text_.size();
  size_t line = 1;
  size_t line_start = 0;
  for (size_t i = 0; i < index; ++i) {
    if (text_[i] == '\n') ++line, line_start = i + 1;
  }
  size_t column = 0;
  for (size_t i = line_start; i < index; ++i) {
    // Bytes of the form 10xxxxxx continue a UTF-8 sequence, so each multibyte character adds one
    // column: in "a\né" with index 4 the line is 2 and the column 1.
    if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) ++column;
  }
  // Columns are 1-based: a stop at the very start of a line (or of an empty
  // text) is reported as column 1.
  return Error{std::string(description), line, column == 0 ? 1 : column};
}

// The column counts the characters before pos_, so it names the last consumed character;
// peek_error counts one more and names the unconsumed one. In "[1 x" with pos_ on 'x', error gives
// column 3 and peek_error column 4.
Error Reader::error(std::string_view description) const { return at(pos_, description); }

Error Reader::peek_error(std::string_view description) const {
  return at(pos_ + 1, description);
}

// ---- scanning ---------------------------------------------------------------

void Reader::skip_whitespace() {
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    // Only the four JSON whitespace characters are skipped; a form feed or a non-breaking space
    // stops the scan and then classifies as kInvalid.
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r') break;
    ++pos_;
  }
}

// Classifies the next value by its first character without consuming it; whether the rest of a
// literal or number is well formed is checked by the parse that follows.
Next Reader::peek() {
  skip_whitespace();
  if (at_end()) return Next::kEnd;
  switch (current()) {
    case 'n': return Next::kNull;
    case 't':
    case 'f': return Next::kBool;
    case '"': return Next::kString;
    case '[': return Next::kArray;
    case '{': return Next::kObject;
    default:
      return current() == '-' || is_digit(current()) ? Next::kNumber : Next::kInvalid;
  }
}

// The caller has already consumed the first letter. Each character is consumed before it is
// compared, so for "nulx" the error column lands on the 'x'.
Status Reader::parse_literal(std::string_view rest) {
  for (char expected : rest) {
    if (at_end()) return std::unexpected(error(kEofValue));
    const char c = text_[pos_++];
    if (c != expected) return std::unexpected(error("expected ident"));
  }
  return {};
}

// Accepts the JSON grammar: an optional '-', then either a single '0' or a run starting 1-9, an
// optional fraction with at least one digit, and an optional exponent with at least one digit. The
// slice from the sign to the last digit is returned unconverted.
Result<std::string_view> Reader::parse_number() {
  const size_t start = pos_;
  if (current() == '-') ++pos_;
  if (at_end()) return std::unexpected(error(kEofValue));
  const unsigned char first = text_[pos_++];
  if (first == '0') {
    // A leading zero may not be followed by a digit: for "01" the error points at the '1'.
    if (!at_end() && is_digit(current())) return std::unexpected(peek_error(kInvalidNumber));
  } else if (is_digit(first)) {
    while (!at_end() && is_digit(current())) ++pos_;
  } else {
    return std::unexpected(error(kInvalidNumber));
  }
  if (!at_end() && current() == '.') {
    ++pos_;
    if (at_end()) return std::unexpected(peek_error(kEofValue));
    if (!is_digit(current())) return std::unexpected(peek_error(kInvalidNumber));
    while (!at_end() && is_digit(current())) ++pos_;
  }
  if (!at_end() && (current() == 'e' || current() == 'E')) {
    ++pos_;
    if (!at_end() && (current() == '+' || current() == '-')) ++pos_;
    if (at_end()) return std::unexpected(error(kEofValue));
    // The character after 'e' and its sign is consumed before the test, so for "1ex" the error
    // column names the 'x'.
    if (!is_digit(text_[pos_++])) return std::unexpected(error(kInvalidNumber));
    while (!at_end() && is_digit(current())) ++pos_;
  }
  return text_.substr(start, pos_ - start);
}

Result<char32_t> Reader::parse_hex4() {
  // With fewer than four bytes left, pos_ moves to the end so the EOF error is reported there.
  if (text_.size() - pos_ < 4) {
    pos_ = text_.size();
    return std::unexpected(error(kEofString));
  }
  char32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    const unsigned char c = text_[pos_ + i];
    int digit;
    if (is_digit(c)) {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      // A bad hex digit still moves past all four characters, so the error column is at the last
      // of them.
      pos_ += 4;
      return std::unexpected(error(kInvalidEscape));
    }
    // For "00e9" this builds 0xE9.
    value = value * 16 + digit;
  }
  pos_ += 4;
  return value;
}

Status Reader::parse_escape(std::string& out) {
  if (at_end()) return std::unexpected(error(kEofString));
  const char c = text_[pos_++];
  switch (c) {
    case '"': out.push_back('"'); return {};
    case '\\': out.push_back('\\'); return {};
    case '/': out.push_back('/'); return {};
    case 'b': out.push_back('\b'); return {};
    case 'f': out.push_back('\f'); return {};
    case 'n': out.push_back('\n'); return {};
    case 'r': out.push_back('\r'); return {};
    case 't': out.push_back('\t'); return {};
    case 'u': break;
    default: return std::unexpected(error(kInvalidEscape));
  }
  auto high = parse_hex4();
  if (!high) return std::unexpected(std::move(high.error()));
  // A trailing surrogate with no leading one before it is rejected.
  if (*high >= 0xDC00 && *high <= 0xDFFF) return std::unexpected(error(kLoneSurrogate));
  if (*high < 0xD800 || *high > 0xDBFF) {
    append_utf8(out, *high);
    return {};
  }
  // A leading surrogate must be followed by the escape of a trailing one.
  for (char expected : std::string_view("\\u")) {
    if (at_end()) return std::unexpected(error(kEofString));
    if (text_[pos_++] != expected) return std::unexpected(error("unexpected end of hex escape"));
  }
  auto low = parse_hex4();
  if (!low) return std::unexpected(std::move(low.error()));
  if (*low < 0xDC00 || *low > 0xDFFF) return std::unexpected(error(kLoneSurrogate));
  append_utf8(out, 0x10000 + ((*high - 0xD800) << 10) + (*low - 0xDC00));
  return {};
}

// Called just after the opening quote; out is cleared first, so a previous string in it is lost.
// Runs of printable ASCII are copied in one append, and the loop stops at a quote, a backslash, a
// control byte or a non-ASCII byte.
Status Reader::parse_string_body(std::string& out) {
  out.clear();
  while (true) {
    const size_t run = pos_;
    while (pos_ < text_.size()) {
      const unsigned char c = current();
      if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) break;
      ++pos_;
    }
    out.append(text_.data() + run, pos_ - run);
    if (at_end()) return std::unexpected(error(kEofString));
    const unsigned char c = current();
    if (c == '"') {
      ++pos_;
      return {};
    }
    if (c == '\\') {
      ++pos_;
      DRAVO_JSON_TRY(parse_escape(out));
    } else if (c < 0x20) {
      ++pos_;
      return std::unexpected(
          error("control character (\\u0000-\\u001F) found while parsing a string"));
    } else {
      // Non-ASCII bytes are checked with decode_utf8 and copied as they stand; length 0 marks an
      // invalid sequence.
      const DecodedChar d = decode_utf8(text_, pos_);
      if (d.length == 0) {
        ++pos_;
        return std::unexpected(error("invalid unicode code point"));
      }
      out.append(text_.data() + pos_, d.length);
      pos_ += d.length;
    }
  }
}

// ---- scalars ----------------------------------------------------------------

Error Reader::invalid_type(std::string_view expected) {
  // Builds the message for a value of the wrong kind by consuming the scalar found there, so the
  // message can name it, for example "invalid type: string \"x\", expected i32". If that value is
  // itself malformed, its own syntax error is returned instead. Strings go through scratch_, and
  // arrays and objects are named but not consumed.
  std::string found;
  switch (peek()) {
    case Next::kEnd:
      return peek_error(kEofValue);
    case Next::kInvalid:
      return peek_error("expected value");
    case Next::kNull: {
      ++pos_;
      if (auto s = parse_literal("ull"); !s) return s.error();
      found = "null";
      break;
    }
    case Next::kBool: {
      const bool value = text_[pos_++] == 't';
      if (auto s = parse_literal(value ? "rue" : "alse"); !s) return s.error();
      found = value ? "boolean `true`" : "boolean `false`";
      break;
    }
    case Next::kNumber: {
      auto lexeme = parse_number();
      if (!lexeme) return lexeme.error();
      found = describe_number(*lexeme);
      // An empty description means the number is too large even for a double.
      if (found.empty()) return error("number out of range");
      break;
    }
    case Next::kString: {
      ++pos_;
      if (auto s = parse_string_body(scratch_); !s) return s.error();
      found = "string " + quote_text(scratch_);
      break;
    }
    case Next::kArray:
      found = "sequence";
      break;
    case Next::kObject:
      found = "map";
      break;
  }
  return error(invalid_type_text(found, expected));
}

Status Reader::read_null(std::string_view expected) {
  // peek left pos_ on the 'n', which is consumed here before the rest is matched.
  if (peek() != Next::kNull) return std::unexpected(invalid_type(expected));
  ++pos_;
  return parse_literal("ull");
}

Result<bool> Reader::read_bool(std::string_view expected) {
  if (peek() != Next::kBool) return std::unexpected(invalid_type(expected));
  const bool value = text_[pos_++] == 't';
  DRAVO_JSON_TRY(parse_literal(value ? "rue" : "alse"));
  return value;
}

Status Reader::read_string(std::string& out, std::string_view expected) {
  const Next next = peek();
  if (next == Next::kEnd) return std::unexpected(peek_error(kEofValue));
  if (next != Next::kString) return std::unexpected(invalid_type(expected));
  ++pos_;
  return parse_string_body(out);
}

Result<std::string> Reader::read_string(std::string_view expected) {
  std::string out;
  DRAVO_JSON_TRY(read_string(out, expected));
  return out;
}

Result<std::string_view> Reader::read_number_lexeme(std::string_view expected) {
  const Next next = peek();
  if (next == Next::kEnd) return std::unexpected(peek_error(kEofValue));
  if (next != Next::kNumber) return std::unexpected(invalid_type(expected));
  return parse_number();
}

// An integer lexeme whose magnitude fits 64 bits, with a negative one no larger than 2^63, is
// range-checked against min and max. Anything else, such as "1.5" or a number past 64 bits, is a
// type error named by describe_number.
Result<int64_t> Reader::read_signed(std::string_view expected, int64_t min, int64_t max) {
  auto lexeme = read_number_lexeme(expected);
  if (!lexeme) return std::unexpected(std::move(lexeme.error()));
  const bool negative = lexeme->front() == '-';
  uint64_t magnitude;
  const bool fits = is_integer_lexeme(*lexeme) &&
                    parse_magnitude(lexeme->substr(negative ? 1 : 0), magnitude) &&
                    magnitude <= (negative ? uint64_t{1} << 63 : UINT64_MAX);
  if (!fits) {
    const std::string found = describe_number(*lexeme);
    if (found.empty()) return std::unexpected(error("number out of range"));
    return std::unexpected(error(invalid_type_text(found, expected)));
  }
  // -(min + 1) + 1 yields the magnitude of min without overflowing an int64_t: for INT64_MIN it is
  // 2^63, for INT32_MIN 2^31. For example "3000000000" read as i32 gives "invalid value: integer
  // `3000000000`, expected i32".
  if (negative ? magnitude > static_cast<uint64_t>(-(min + 1)) + 1
               : magnitude > static_cast<uint64_t>(max)) {
    return std::unexpected(error(invalid_value_text(describe_number(*lexeme), expected)));
  }
  // The unsigned subtraction wraps, so a magnitude of 2^63 converts to INT64_MIN.
  return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

Result<uint64_t> Reader::read_unsigned(std::string_view expected, uint64_t max) {
  auto lexeme = read_number_lexeme(expected);
  if (!lexeme) return std::unexpected(std::move(lexeme.error()));
  const bool negative = lexeme->front() == '-';
  uint64_t magnitude;
  const bool fits = is_integer_lexeme(*lexeme) &&
                    parse_magnitude(lexeme->substr(negative ? 1 : 0), magnitude) &&
                    (!negative || magnitude <= uint64_t{1} << 63);
  if (!fits) {
    const std::string found = describe_number(*lexeme);
    if (found.empty()) return std::unexpected(error("number out of range"));
    return std::unexpected(error(invalid_type_text(found, expected)));
  }
  if (negative && magnitude == 0) return 0;  // "-0" is the integer zero
  if (negative || magnitude > max) {
    return std::unexpected(error(invalid_value_text(describe_number(*lexeme), expected)));
  }
  return magnitude;
}

Result<int32_t> Reader::read_i32() {
  auto v = read_signed("i32", INT32_MIN, INT32_MAX);
  if (!v) return std::unexpected(std::move(v.error()));
  return static_cast<int32_t>(*v);
}

// Unlike read_i32, every integer lexeme outside the i32 range, including ones too long for 64
// bits, is an invalid value quoting the raw lexeme: "99999999999999999999" gives "invalid value:
// integer `99999999999999999999`, expected i32". Only fractions and exponents are type errors.
Result<int32_t> Reader::read_i32_integer() {
  auto lexeme = read_number_lexeme("i32");
  if (!lexeme) return std::unexpected(std::move(lexeme.error()));
  if (!is_integer_lexeme(*lexeme)) {
    const std::string found = describe_number(*lexeme);
    if (found.empty()) return std::unexpected(error("number out of range"));
    return std::unexpected(error(invalid_type_text(found, "i32")));
  }
  const bool negative = lexeme->front() == '-';
  uint64_t magnitude;
  if (parse_magnitude(lexeme->substr(negative ? 1 : 0), magnitude) &&
      magnitude <= (negative ? uint64_t{1} << 31 : uint64_t{INT32_MAX})) {
    return static_cast<int32_t>(negative ? -static_cast<int64_t>(magnitude)
                                         : static_cast<int64_t>(magnitude));
  }
  return std::unexpected(
      error(invalid_value_text("integer `" + std::string(*lexeme) + "`", "i32")));
}

Result<int64_t> Reader::read_i64() { return read_signed("i64", INT64_MIN, INT64_MAX); }

Result<uint32_t> Reader::read_u32() {
  auto v = read_unsigned("u32", UINT32_MAX);
  if (!v) return std::unexpected(std::move(v.error()));
  return static_cast<uint32_t>(*v);
}

Result<uint64_t> Reader::read_u64() { return read_unsigned("u64", UINT64_MAX); }

Result<size_t> Reader::read_usize() {
  auto v = read_unsigned("usize", std::numeric_limits<size_t>::max());
  if (!v) return std::unexpected(std::move(v.error()));
  return static_cast<size_t>(*v);
}

// ---- containers -------------------------------------------------------------

Status Reader::enter() {
  // depth_ counts open containers and is raised before the test, so with max_depth_ N the
  // container that would bring it to N fails; the error points at its bracket.
  if (++depth_ >= max_depth_) return std::unexpected(peek_error("recursion limit exceeded"));
  ++pos_;
  first_ = true;
  return {};
}

Status Reader::leave() {
  // Callers have already checked that the current character is the matching closing bracket.
  ++pos_;  // the closing bracket
  --depth_;
  // first_ is one flag, not a stack: after a nested container closes, the enclosing one has a
  // value, so its next member needs a comma.
  first_ = false;  // the enclosing container now holds a value
  return {};
}

Status Reader::begin_object(std::string_view expected) {
  const Next next = peek();
  if (next == Next::kEnd) return std::unexpected(peek_error(kEofValue));
  if (next != Next::kObject) return std::unexpected(invalid_type(expected));
  return enter();
}

Status Reader::begin_array(std::string_view expected) {
  const Next next = peek();
  if (next == Next::kEnd) return std::unexpected(peek_error(kEofValue));
  if (next != Next::kArray) return std::unexpected(invalid_type(expected));
  return enter();
}

Status Reader::read_colon() {
  skip_whitespace();
  if (at_end()) return std::unexpected(peek_error("EOF while parsing an object"));
  if (current() != ':') return std::unexpected(peek_error("expected `:`"));
  ++pos_;
  return {};
}

// Returns false at '}' without consuming it, so end_object can close the object. Before every key
// but the first a comma is required, and a comma followed by '}' is reported as a trailing comma.
Result<bool> Reader::next_key(std::string& key) {
  skip_whitespace();
  if (at_end()) return std::unexpected(peek_error("EOF while parsing an object"));
  if (current() == '}') return false;
  if (first_) {
    first_ = false;
  } else {
    if (current() != ',') return std::unexpected(peek_error("expected `,` or `}`"));
    ++pos_;
    skip_whitespace();
    if (at_end()) return std::unexpected(peek_error(kEofValue));
    if (current() == '}') return std::unexpected(peek_error("trailing comma"));
  }
  if (current() != '"') return std::unexpected(peek_error("key must be a string"));
  ++pos_;
  DRAVO_JSON_TRY(parse_string_body(key));
  // Remembers the position just after the key so key_error can point at the key (for an unknown or
  // duplicate field) after its value has moved pos_ on.
  key_end_ = pos_;
  DRAVO_JSON_TRY(read_colon());
  return true;
}

Error Reader::key_error(std::string_view description) const { return at(key_end_, description); }

Status Reader::end_object() {
  skip_whitespace();
  if (at_end()) return std::unexpected(peek_error("EOF while parsing an object"));
  if (current() == ',') return std::unexpected(peek_error("trailing comma"));
  if (current() != '}') return std::unexpected(peek_error("trailing characters"));
  return leave();
}

// For an object that must hold exactly one key: anything but '}' after its value is "expected
// value", positioned with error rather than peek_error.
Status Reader::end_single_key_object() {
  skip_whitespace();
  if (at_end()) return std::unexpected(error("EOF while parsing an object"));
  if (current() != '}') return std::unexpected(error("expected value"));
  return leave();
}

// Returns false at ']' without consuming it; end_array then consumes it. Elements after the first
// need a comma first.
Result<bool> Reader::next_element() {
  skip_whitespace();
  if (at_end()) return std::unexpected(peek_error("EOF while parsing a list"));
  if (current() == ']') return false;
  if (first_) {
    first_ = false;
    return true;
  }
  if (current() != ',') return std::unexpected(peek_error("expected `,` or `]`"));
  ++pos_;
  skip_whitespace();
  if (at_end()) return std::unexpected(peek_error(kEofValue));
  if (current() == ']') return std::unexpected(peek_error("trailing comma"));
  return true;
}

Status Reader::end_array() {
  skip_whitespace();
  if (at_end()) return std::unexpected(peek_error("EOF while parsing a list"));
  // After a comma, a ']' means a trailing comma and anything else means more elements than the
  // caller read.
  if (current() == ',') {
    ++pos_;
    skip_whitespace();
    const bool comma_then_end = !at_end() && current() == ']';
    return std::unexpected(peek_error(comma_then_end ? "trailing comma" : "trailing characters"));
  }
  if (current() != ']') return std::unexpected(peek_error("trailing characters"));
  return leave();
}

// Consumes one value of any kind, checking its syntax. Nested containers recurse, and enter bounds
// that recursion by max_depth_.
Status Reader::skip_value() {
  switch (peek()) {
    case Next::kEnd:
      return std::unexpected(peek_error(kEofValue));
    case Next::kInvalid:
      return std::unexpected(peek_error("expected value"));
    case Next::kNull:
      ++pos_;
      return parse_literal("ull");
    case Next::kBool: {
      const bool value = text_[pos_++] == 't';
      return parse_literal(value ? "rue" : "alse");
    }
    case Next::kNumber: {
      auto lexeme = parse_number();
      if (!lexeme) return std::unexpected(std::move(lexeme.error()));
      return {};
    }
    case Next::kString:
      ++pos_;
      return parse_string_body(scratch_);
    case Next::kArray: {
      DRAVO_JSON_TRY(enter());
      while (true) {
        auto more = next_element();
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) break;
        DRAVO_JSON_TRY(skip_value());
      }
      return end_array();
    }
    case Next::kObject: {
      DRAVO_JSON_TRY(enter());
      std::string key;
      while (true) {
        auto more = next_key(key);
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) break;
        DRAVO_JSON_TRY(skip_value());
      }
      return end_object();
    }
  }
  return {};
}

// Only whitespace may follow the top-level value.
Status Reader::finish() {
  skip_whitespace();
  if (!at_end()) return std::unexpected(peek_error("trailing characters"));
  return {};
}

// ---- message family ---------------------------------------------------------

std::string one_of(std::span<const std::string_view> names) {
  std::string text;
  const auto quoted = [&](std::string_view name) {
    text.push_back('`');
    text += name;
    text.push_back('`');
  };
  if (names.size() == 1) {
    quoted(names[0]);
  } else if (names.size() == 2) {
    quoted(names[0]);
    text += " or ";
    quoted(names[1]);
  } else {
    text = "one of ";
    for (size_t i = 0; i < names.size(); ++i) {
      if (i > 0) text += ", ";
      quoted(names[i]);
    }
  }
  return text;
}

std::string unknown_field(std::string_view field, std::span<const std::string_view> expected) {
  std::string text = "unknown field `" + std::string(field) + "`, ";
  return text + (expected.empty() ? "there are no fields" : "expected " + one_of(expected));
}

std::string unknown_variant(std::string_view variant, std::span<const std::string_view> expected) {
  std::string text = "unknown variant `" + std::string(variant) + "`, ";
  return text + (expected.empty() ? "there are no variants" : "expected " + one_of(expected));
}

std::string missing_field(std::string_view field) {
  return "missing field `" + std::string(field) + "`";
}

std::string duplicate_field(std::string_view field) {
  return "duplicate field `" + std::string(field) + "`";
}

std::string invalid_length(size_t length, std::string_view expected) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

// Integers that fit a signed 64-bit value when negative or an unsigned one otherwise are quoted as
// written. "-0" is left out and goes the floating path, becoming "floating point `-0.0`", and
// "1.50" becomes "floating point `1.5`". An empty result means the value overflows a double, as
// for "1e400".
std::string describe_number(std::string_view lexeme) {
  const bool negative = lexeme.front() == '-';
  uint64_t magnitude;
  if (is_integer_lexeme(lexeme) && parse_magnitude(lexeme.substr(negative ? 1 : 0), magnitude) &&
      (!negative || (magnitude != 0 && magnitude <= uint64_t{1} << 63))) {
    return "integer `" + std::string(lexeme) + "`";
  }
  const std::optional<double> value = lexeme_to_double(lexeme);
  if (!value) return {};
  return "floating point `" + shortest_float_text(*value) + "`";
}

}  // namespace dravo::json
