// A pull reader over one JSON text, for typed readers that must report
// exactly which rule the text broke.
//
// The reader walks UTF-8 text without building a tree: a typed reader asks
// what comes next (peek), then reads a scalar, or walks an object key by key
// or an array element by element, and turns anything unexpected into an
// Error through the description helpers below. Every error carries the line
// and column at which the reader stopped:
//   - syntax errors point at the character that could not be read (at the
//     end of the text, at its last character);
//   - errors found after a token was read (an unknown key, an integer out of
//     range, a missing field after the closing brace) point at the token's
//     last character.
// Lines are counted from 1 by line feeds; the column is the number of
// characters from the start of the line up to and including that character
// (at least 1).
//
// Strings are decoded strictly: escapes are resolved, surrogate pairs joined,
// lone surrogates, raw control characters and invalid UTF-8 refused. Numbers
// are kept as their raw lexemes so that integers can be checked exactly.
// Nesting deeper than kMaxDepth arrays and objects (or the depth a reader
// is given) fails with "recursion limit exceeded", so no input can exhaust
// the stack.
#ifndef DRAVO_COMMON_JSON_READER_H_
#define DRAVO_COMMON_JSON_READER_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/json_error.h"

namespace dravo::json {

// What the next value starts with.
enum class Next { kNull, kBool, kNumber, kString, kArray, kObject, kInvalid, kEnd };

class Reader {
 public:
  static constexpr int kMaxDepth = 128;

  explicit Reader(std::string_view text, int max_depth = kMaxDepth)
      : text_(text), max_depth_(max_depth) {}

  // Skips whitespace and classifies the next value without consuming it.
  Next peek();

  // Scalars. `expected` names what the caller wanted ("a string", "u32") and
  // is used when the value is of another type: "invalid type: null,
  // expected a string".
  Status read_null(std::string_view expected);
  Result<bool> read_bool(std::string_view expected);
  // Reads a string into `out` (replacing its content).
  Status read_string(std::string& out, std::string_view expected);
  Result<std::string> read_string(std::string_view expected);
  // The raw lexeme of a JSON number ("-12.50e3").
  Result<std::string_view> read_number_lexeme(std::string_view expected);

  // Integers: a JSON number without fraction or exponent within the range.
  // Out of range: "invalid value: integer `N`, expected i32"; a fraction,
  // an exponent or another type: "invalid type: ..., expected i32".
  Result<int32_t> read_i32();
  // As read_i32, but an integer of any length outside the range is
  // "invalid value: integer `N`, expected i32" with N as written, where
  // read_i32 describes an integer beyond 64 bits as the floating-point
  // number nearest to it (or as out of range).
  Result<int32_t> read_i32_integer();
  Result<int64_t> read_i64();
  Result<uint32_t> read_u32();
  Result<uint64_t> read_u64();
  // The platform size type, named "usize" in messages.
  Result<size_t> read_usize();

  // Objects: begin_object consumes "{". next_key then reads the separator
  // and the next key and its colon, and returns false at the closing brace,
  // which end_object consumes. A value must be read (or skipped) after each
  // key.
  Status begin_object(std::string_view expected);
  Result<bool> next_key(std::string& key);
  Status end_object();
  // For the one-key object form of an enumerated value ({"name":null}):
  // read_colon consumes the colon after a key read with read_string, and
  // end_single_key_object the closing brace, refusing a second key.
  Status read_colon();
  Status end_single_key_object();

  // Arrays: begin_array consumes "["; next_element returns false at "]",
  // which end_array consumes. end_array fails with "trailing characters"
  // when elements remain (a record read in array form that has too many).
  Status begin_array(std::string_view expected);
  Result<bool> next_element();
  Status end_array();

  // Reads and discards one well-formed value.
  Status skip_value();

  // Accepts only whitespace up to the end of the text ("trailing
  // characters" otherwise).
  Status finish();

  // Consumes the next value far enough to describe it and returns "invalid
  // type: <what was found>, expected <expected>". A malformed value gives its
  // syntax error instead.
  Error invalid_type(std::string_view expected);
  // An error with the given description at the last character read.
  Error error(std::string_view description) const;
  // An error with the given description at the next character.
  Error peek_error(std::string_view description) const;
  // An error with the given description at the last character of the key
  // that next_key read last (unknown and duplicate fields).
  Error key_error(std::string_view description) const;

  // Reading position, for the few readers that must look ahead.
  struct Checkpoint {
    size_t pos;
    int depth;
    bool first;
  };
  Checkpoint save() const { return {pos_, depth_, first_}; }
  void restore(const Checkpoint& c) { pos_ = c.pos, depth_ = c.depth, first_ = c.first; }

  // Byte offset of the next unread character.
  size_t offset() const { return pos_; }
  std::string_view text() const { return text_; }

 private:
  Result<int64_t> read_signed(std::string_view expected, int64_t min, int64_t max);
  Result<uint64_t> read_unsigned(std::string_view expected, uint64_t max);
  Status parse_string_body(std::string& out);
  Status parse_escape(std::string& out);
  Result<char32_t> parse_hex4();
  Result<std::string_view> parse_number();
  Status parse_literal(std::string_view rest);
  Status enter();
  Status leave();
  Status skip_string();
  Error at(size_t index, std::string_view description) const;
  void skip_whitespace();
  bool at_end() const { return pos_ >= text_.size(); }
  unsigned char current() const { return static_cast<unsigned char>(text_[pos_]); }

  std::string_view text_;
  size_t pos_ = 0;
  size_t key_end_ = 0;
  int max_depth_;
  int depth_ = 0;
  // True right after "{" or "[": the next key or element needs no comma.
  bool first_ = false;
  std::string scratch_;
};

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string one_of(std::span<const std::string_view> names);

// The fixed message family of typed readers.
std::string unknown_field(std::string_view field, std::span<const std::string_view> expected);
std::string unknown_variant(std::string_view variant, std::span<const std::string_view> expected);
std::string missing_field(std::string_view field);
std::string duplicate_field(std::string_view field);
std::string invalid_length(size_t length, std::string_view expected);

// The description of a number in "invalid type"/"invalid value" messages:
// "integer `12`" or "floating point `1.5`".
std::string describe_number(std::string_view lexeme);

}  // namespace dravo::json

#endif  // DRAVO_COMMON_JSON_READER_H_
