// Message arguments in their everyday form, read without the general JSON
// reader: the per-call cost of format is mostly this read.
//
//   {"name": {"type": "str", "value": "Ann"}, "n": ["int", "5"]}
//
// read_plain_message_args takes only texts whose meaning is certain: an
// object of distinct names, each argument an object with exactly "type" and
// "value" (in either order) or a two-string array, every string free of
// escapes, control characters and bytes outside ASCII in names and types,
// values in valid UTF-8. It answers nothing for every other text, which the
// general reader (parse_message_args) then reads, with its errors; so both
// readers give the same arguments for every text this one takes.
#ifndef DRAVO_CATALOG_PLAIN_MESSAGE_ARGS_H_
#define DRAVO_CATALOG_PLAIN_MESSAGE_ARGS_H_

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dravo::i18n {

// One argument; the views point into the text that was read.
struct PlainArg {
  std::string_view name;
  std::string_view type;
  std::string_view value;
};

// The arguments of one call, the first few held in place: a call reads
// them without taking memory from the heap.
class PlainArgs {
 public:
  static constexpr std::size_t kInPlace = 6;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  PlainArg* begin() { return data(); }
  PlainArg* end() { return data() + size_; }
  const PlainArg* begin() const { return data(); }
  const PlainArg* end() const { return data() + size_; }
  const PlainArg& operator[](std::size_t i) const { return data()[i]; }
  operator std::span<const PlainArg>() const { return {data(), size_}; }

  PlainArgs() {}
  // Copies only the arguments held, never the room not yet made.
  PlainArgs(const PlainArgs& other)
      : spilled_(other.spilled_), size_(other.size_), plain_ascii_(other.plain_ascii_) {
    copy_in_place(other);
  }
  PlainArgs(PlainArgs&& other) noexcept
      : spilled_(std::move(other.spilled_)), size_(other.size_), plain_ascii_(other.plain_ascii_) {
    copy_in_place(other);
    other.clear();
  }
  PlainArgs& operator=(const PlainArgs& other) {
    if (this != &other) {
      spilled_ = other.spilled_;
      size_ = other.size_;
      plain_ascii_ = other.plain_ascii_;
      copy_in_place(other);
    }
    return *this;
  }
  PlainArgs& operator=(PlainArgs&& other) noexcept {
    if (this != &other) {
      spilled_ = std::move(other.spilled_);
      size_ = other.size_;
      plain_ascii_ = other.plain_ascii_;
      copy_in_place(other);
      other.clear();
    }
    return *this;
  }
  ~PlainArgs() = default;

  // Back to no arguments, as when made.
  void clear() {
    spilled_.clear();
    size_ = 0;
    plain_ascii_ = false;
  }

  // True when the reader that filled these arguments found every value to
  // be ASCII of bytes 0x20 and above: such values need no decoding and
  // hold no bidi control or paragraph boundary. False says nothing.
  bool plain_ascii() const { return plain_ascii_; }
  void set_plain_ascii(bool plain_ascii) { plain_ascii_ = plain_ascii; }

  void push_back(const PlainArg& arg) {
    if (size_ < kInPlace) {
      std::construct_at(&in_place_[size_], arg);
    } else {
      if (size_ == kInPlace) spilled_.assign(in_place_, in_place_ + kInPlace);
      spilled_.push_back(arg);
    }
    ++size_;
  }

 private:
  void copy_in_place(const PlainArgs& other) {
    if (size_ <= kInPlace) std::uninitialized_copy_n(other.in_place_, size_, in_place_);
  }

  PlainArg* data() { return size_ > kInPlace ? spilled_.data() : in_place_; }
  const PlainArg* data() const { return size_ > kInPlace ? spilled_.data() : in_place_; }

  // Left unmade until pushed: a call with one argument does not clear room
  // for six. PlainArg is trivially copyable, so copies of the union are.
  union {
    PlainArg in_place_[kInPlace];
  };
  std::vector<PlainArg> spilled_;
  std::size_t size_ = 0;
  bool plain_ascii_ = false;
};

// The arguments sorted by name, or nothing (see above).
std::optional<PlainArgs> read_plain_message_args(std::string_view text);
// The same into `args`, which must be empty: false for nothing, when `args`
// holds what was read so far.
bool read_plain_message_args_into(std::string_view text, PlainArgs& args);

// Arguments of known names and wire types as Python's json.dumps writes
// them with its default separators, the names in order:
//
//   {"a": {"type": "str", "value": "Ann"}, "n": {"type": "int", "value": "5"}}
//
// read by comparing the text between the values, which is fixed, and
// reading each value as the plain reader reads a value.
class ArgsTemplate {
 public:
  // `names_and_types` ascending by name, each name once; nothing when a
  // name or type holds a byte that such a text would not show as it is.
  static std::optional<ArgsTemplate> make(
      std::span<const std::pair<std::string_view, std::string_view>> names_and_types);

  // What read_plain_message_args gives for `text` when the text has this
  // form, into `args` (which must be empty); false for every other text,
  // and then `args` is unspecified.
  bool read(std::string_view text, PlainArgs& args) const;

 private:
  std::vector<std::string> between_;  // around the values: one more than the names
  std::vector<std::pair<std::string, std::string>> names_and_types_;
};

// A JSON array of strings under the same rules (strings in valid UTF-8,
// without escapes or control characters), as a set: sorted, each text once.
// Nothing for every other text.
std::optional<std::vector<std::string_view>> read_plain_string_set(std::string_view text);

// Whether read_plain_string_set(text) gives `set` (ascending, each text
// once), without taking memory when the text lists it in that order.
bool plain_string_set_equals(std::string_view text, std::span<const std::string_view> set);

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_PLAIN_MESSAGE_ARGS_H_
