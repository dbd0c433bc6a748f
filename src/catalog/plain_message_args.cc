#include "catalog/plain_message_args.h"

#include <algorithm>
#include <string>

#include "common/json_utf8.h"

namespace dravo::i18n {
namespace {

class PlainReader {
 public:
  explicit PlainReader(std::string_view text) : text_(text) {}

  bool at_end() {
    skip_space();
    return pos_ == text_.size();
  }

  // Consumes `c` after optional whitespace.
  bool take(char c) {
    skip_space();
    if (pos_ == text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }

  bool peek(char c) {
    skip_space();
    return pos_ < text_.size() && text_[pos_] == c;
  }

  // A string without escapes; `ascii` also refuses bytes outside ASCII.
  std::optional<std::string_view> string(bool ascii) {
    if (!take('"')) return std::nullopt;
    const size_t start = pos_;
    while (pos_ < text_.size()) {
      const unsigned char c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') return text_.substr(start, pos_++ - start);
      if (c < 0x20 || c == '\\') return std::nullopt;
      if (c < 0x80) {
        ++pos_;
        continue;
      }
      if (ascii) return std::nullopt;
      const size_t length = json::decode_utf8(text_, pos_).length;
      if (length == 0) return std::nullopt;
      pos_ += length;
    }
    return std::nullopt;
  }

 private:
  void skip_space() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\t' || text_[pos_] == '\r'))
      ++pos_;
  }

  std::string_view text_;
  size_t pos_ = 0;
};

// {"type": t, "value": v} in either order, or [t, v].
bool read_tagged(PlainReader& reader, PlainArg& arg) {
  if (reader.take('[')) {
    auto type = reader.string(true);
    if (!type || !reader.take(',')) return false;
    auto value = reader.string(false);
    if (!value || !reader.take(']')) return false;
    arg.type = *type;
    arg.value = *value;
    return true;
  }
  if (!reader.take('{')) return false;
  bool have_type = false, have_value = false;
  for (int member = 0; member < 2; ++member) {
    if (member == 1 && !reader.take(',')) return false;
    auto key = reader.string(true);
    if (!key || !reader.take(':')) return false;
    if (*key == "type" && !have_type) {
      auto type = reader.string(true);
      if (!type) return false;
      arg.type = *type;
      have_type = true;
    } else if (*key == "value" && !have_value) {
      auto value = reader.string(false);
      if (!value) return false;
      arg.value = *value;
      have_value = true;
    } else {
      return false;
    }
  }
  return reader.take('}');
}

}  // namespace

std::optional<PlainArgs> read_plain_message_args(std::string_view text) {
  PlainReader reader(text);
  PlainArgs args;
  if (!reader.take('{')) return std::nullopt;
  if (!reader.peek('}')) {
    do {
      PlainArg arg;
      auto name = reader.string(true);
      if (!name || !reader.take(':')) return std::nullopt;
      arg.name = *name;
      if (!read_tagged(reader, arg)) return std::nullopt;
      args.push_back(arg);
    } while (reader.take(','));
  }
  if (!reader.take('}') || !reader.at_end()) return std::nullopt;
  std::sort(args.begin(), args.end(),
            [](const PlainArg& a, const PlainArg& b) { return a.name < b.name; });
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i].name == args[i - 1].name) return std::nullopt;  // the later one wins: general reader
  }
  return args;
}

std::optional<std::vector<std::string_view>> read_plain_string_set(std::string_view text) {
  PlainReader reader(text);
  std::vector<std::string_view> strings;
  if (!reader.take('[')) return std::nullopt;
  if (!reader.peek(']')) {
    do {
      auto string = reader.string(false);
      if (!string) return std::nullopt;
      strings.push_back(*string);
    } while (reader.take(','));
  }
  if (!reader.take(']') || !reader.at_end()) return std::nullopt;
  std::sort(strings.begin(), strings.end());
  strings.erase(std::unique(strings.begin(), strings.end()), strings.end());
  return strings;
}

}  // namespace dravo::i18n
