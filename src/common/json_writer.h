// A compact JSON writer that appends straight into one text buffer.
//
// No whitespace is written. Strings escape only what JSON requires: the
// double quote and the backslash with a backslash, U+0008, U+0009, U+000A,
// U+000C and U+000D as \b \t \n \f \r, every other character below U+0020 as
// \u00xx with lowercase hex digits; everything else, "/", U+007F and all
// non-ASCII characters included, is copied as its UTF-8 bytes. Content
// digests are taken over this text, so these rules are part of them.
//
// The writer keeps track of commas itself: keys and values are separated
// correctly as long as begin/end calls nest. Text that is not valid UTF-8
// cannot be written as a JSON string; the first such string is recorded and
// reported by finish(), so a writer can be driven without checking each call.
//
//   Writer w;
//   w.begin_object();
//   w.key("code"); w.string("I18N_X");
//   w.key("related"); w.begin_array(); w.end_array();
//   w.end_object();
//   Result<std::string> text = std::move(w).finish();  // {"code":"I18N_X","related":[]}
#ifndef DRAVO_COMMON_JSON_WRITER_H_
#define DRAVO_COMMON_JSON_WRITER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/json_error.h"

namespace dravo::json {

// Appends `text` as a JSON string. Returns false (having appended the valid
// prefix) when `text` is not valid UTF-8.
bool write_json_string(std::string& out, std::string_view text);

class Writer {
 public:
  explicit Writer(size_t capacity = 128) { out_.reserve(capacity); }
  // Writes into `buffer`, emptied first: a buffer kept from an earlier text
  // of about the same size spares allocating and touching fresh memory.
  Writer(std::string buffer, size_t capacity) : out_(std::move(buffer)) {
    out_.clear();
    out_.reserve(capacity);
  }

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }

  // An object member's key; the member's value follows.
  void key(std::string_view name);
  void string(std::string_view text);
  void null() { raw("null"); }
  void boolean(bool value) { raw(value ? "true" : "false"); }
  void uint(uint64_t value);
  void int64(int64_t value);
  // A value that is already JSON text (a number lexeme, a nested document).
  void raw(std::string_view json);

  // Convenience members: key plus value.
  void string_field(std::string_view name, std::string_view text) { key(name), string(text); }
  void optional_string_field(std::string_view name, const std::optional<std::string>& text);
  void uint_field(std::string_view name, uint64_t value) { key(name), uint(value); }

  bool ok() const { return !error_; }
  // Bytes written so far.
  size_t size() const { return out_.size(); }
  // The text written, or the first failure.
  Result<std::string> finish() &&;

 private:
  void separate() {
    if (need_comma_) out_.push_back(',');
    need_comma_ = true;
  }
  void open(char bracket) {
    separate();
    out_.push_back(bracket);
    need_comma_ = false;
  }
  void close(char bracket) {
    out_.push_back(bracket);
    need_comma_ = true;
  }
  void append_string(std::string_view text);

  std::string out_;
  bool need_comma_ = false;
  std::optional<Error> error_;
};

}  // namespace dravo::json

#endif  // DRAVO_COMMON_JSON_WRITER_H_
