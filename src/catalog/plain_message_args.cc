#include "catalog/plain_message_args.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/json_utf8.h"

namespace dravo::i18n {
namespace {

// What a byte is to the string reader: most bytes of a string are plain.
enum ByteClass : unsigned char { kPlain, kQuote, kRefused, kHigh };

constexpr std::array<ByteClass, 256> kByteClasses = [] {
  std::array<ByteClass, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    classes[c] = c < 0x20 || c == '\\' ? kRefused : c == '"' ? kQuote : c >= 0x80 ? kHigh : kPlain;
  }
  return classes;
}();

class PlainReader {
 public:
  explicit PlainReader(std::string_view text)
      : text_(text), at_(text.data()), end_(text.data() + text.size()) {}

  bool at_end() {
    skip_space();
    return at_ == end_;
  }

  // Consumes `c` after optional whitespace.
  bool take(char c) {
    skip_space();
    if (at_ == end_ || *at_ != c) return false;
    ++at_;
    return true;
  }

  bool peek(char c) {
    skip_space();
    return at_ != end_ && *at_ == c;
  }

  // A string without escapes; `ascii` also refuses bytes outside ASCII.
  std::optional<std::string_view> string(bool ascii) {
    if (!take('"')) return std::nullopt;
    const char* start = at_;
    skip_plain_words();
    while (at_ != end_) {
      switch (kByteClasses[static_cast<unsigned char>(*at_)]) {
        case kPlain:
          ++at_;
          continue;
        case kQuote:
          return std::string_view(start, static_cast<size_t>(at_++ - start));
        case kRefused:
          return std::nullopt;
        case kHigh: {
          if (ascii) return std::nullopt;
          const size_t length =
              json::decode_utf8(text_, static_cast<size_t>(at_ - text_.data())).length;
          if (length == 0) return std::nullopt;
          at_ += length;
          continue;
        }
      }
    }
    return std::nullopt;
  }

 private:
  // Moves to the first byte that is not plain (or to the last few bytes of
  // the text), eight bytes at a time.
  void skip_plain_words() {
    if constexpr (std::endian::native != std::endian::little) return;
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    const auto zero_bytes = [&](uint64_t word) { return (word - kOnes) & ~word; };
    while (end_ - at_ >= 8) {
      uint64_t word;
      std::memcpy(&word, at_, 8);
      // Bytes below 0x20 or from 0x80 up, quotes and backslashes. Each test
      // may also mark bytes after a byte it rightly marks, never before.
      const uint64_t marked = (((word - 0x20 * kOnes) | word) | zero_bytes(word ^ ('"' * kOnes)) |
                               zero_bytes(word ^ ('\\' * kOnes))) &
                              kHigh;
      if (marked != 0) {
        at_ += std::countr_zero(marked) / 8;
        return;
      }
      at_ += 8;
    }
  }

  void skip_space() {
    while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\t' || *at_ == '\r')) ++at_;
  }

  std::string_view text_;
  const char* at_;
  const char* end_;
};

// Whether the bytes between a string's quotes are what PlainReader::string
// takes: no control characters, no backslashes, well-formed UTF-8.
bool plain_string_content(std::string_view content) {
  for (size_t at = 0; at < content.size();) {
    switch (kByteClasses[static_cast<unsigned char>(content[at])]) {
      case kPlain:
        ++at;
        continue;
      case kQuote:
      case kRefused:
        return false;
      case kHigh: {
        const size_t length = json::decode_utf8(content, at).length;
        if (length == 0) return false;
        at += length;
        continue;
      }
    }
  }
  return true;
}

// True when the content holds only ASCII bytes of 0x20 and above but the
// backslash: the everyday value, which plain_string_content takes. Read
// eight bytes at a time.
constexpr uint64_t kWordOnes = 0x0101010101010101ull;

// Whether every byte of `word` is ASCII of 0x20 and above but the backslash.
bool plain_ascii_word(uint64_t word) {
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  // Whether some byte of `word` is below n (n at most 0x80).
  const auto has_below = [](uint64_t word, uint64_t n) {
    return (word - n * kWordOnes) & ~word & kHigh;
  };
  return !((word & kHigh) | has_below(word, 0x20) | has_below(word ^ ('\\' * kWordOnes), 1));
}

bool plain_ascii_content(std::string_view content) {
  size_t at = 0;
  for (; at + 8 <= content.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, content.data() + at, 8);
    if (!plain_ascii_word(word)) return false;
  }
  for (; at < content.size(); ++at) {
    const auto c = static_cast<unsigned char>(content[at]);
    if (c < 0x20 || c >= 0x80 || c == '\\') return false;
  }
  return true;
}

// The same for the `size` bytes at `at` in `text`. A short value that has
// eight bytes of the text up to its end (a templated value always has: the
// fixed text before it is longer) is looked at in one word, the bytes
// before it read but not judged.
bool plain_ascii_value(std::string_view text, size_t at, size_t size) {
  if constexpr (std::endian::native == std::endian::little) {
    if (size > 0 && size < 8 && at + size >= 8) {
      uint64_t word;
      std::memcpy(&word, text.data() + at + size - 8, 8);
      const uint64_t kept = ~uint64_t{0} << (8 * (8 - size));  // the value's bytes, the last ones
      return plain_ascii_word((word & kept) | (0x20 * kWordOnes & ~kept));
    }
  }
  return plain_ascii_content(text.substr(at, size));
}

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

bool read_plain_message_args_into(std::string_view text, PlainArgs& args) {
  PlainReader reader(text);
  if (!reader.take('{')) return false;
  if (!reader.peek('}')) {
    do {
      PlainArg arg;
      auto name = reader.string(true);
      if (!name || !reader.take(':')) return false;
      arg.name = *name;
      if (!read_tagged(reader, arg)) return false;
      args.push_back(arg);
    } while (reader.take(','));
  }
  if (!reader.take('}') || !reader.at_end()) return false;
  if (args.size() > 1) {
    std::sort(args.begin(), args.end(),
              [](const PlainArg& a, const PlainArg& b) { return a.name < b.name; });
  }
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i].name == args[i - 1].name) return false;  // the later one wins: general reader
  }
  return true;
}

std::optional<PlainArgs> read_plain_message_args(std::string_view text) {
  PlainArgs args;
  if (!read_plain_message_args_into(text, args)) return std::nullopt;
  return args;
}

std::optional<ArgsTemplate> ArgsTemplate::make(
    std::span<const std::pair<std::string_view, std::string_view>> names_and_types) {
  const auto shown_as_is = [](std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
      return kByteClasses[static_cast<unsigned char>(c)] == kPlain;
    });
  };
  ArgsTemplate made;
  std::string between = "{";
  for (const auto& [name, type] : names_and_types) {
    if (!shown_as_is(name) || !shown_as_is(type)) return std::nullopt;
    if (!made.names_and_types_.empty()) between += ", ";
    between += '"';
    between += name;
    between += R"(": {"type": ")";
    between += type;
    between += R"(", "value": ")";
    made.between_.push_back(std::move(between));
    between = R"("})";
    made.names_and_types_.emplace_back(name, type);
  }
  made.between_.push_back(made.names_and_types_.empty() ? "{}" : between + "}");
  return made;
}

bool ArgsTemplate::read(std::string_view text, PlainArgs& args) const {
  size_t at = 0;
  bool plain_ascii = true;
  for (size_t i = 0;; ++i) {
    const std::string& fixed = between_[i];
    // A value ends at its first quote, which is the first byte of what
    // follows it.
    if (text.size() - at < fixed.size() || std::memcmp(text.data() + at, fixed.data(), fixed.size()))
      return false;
    at += fixed.size();
    if (i == names_and_types_.size()) {
      args.set_plain_ascii(plain_ascii);
      return at == text.size();
    }
    const void* quote = std::memchr(text.data() + at, '"', text.size() - at);
    if (!quote) return false;
    const std::string_view value =
        text.substr(at, static_cast<size_t>(static_cast<const char*>(quote) - text.data()) - at);
    if (!plain_ascii_value(text, at, value.size())) {
      plain_ascii = false;
      if (!plain_string_content(value)) return false;
    }
    args.push_back({names_and_types_[i].first, names_and_types_[i].second, value});
    at += value.size();
  }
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

bool plain_string_set_equals(std::string_view text, std::span<const std::string_view> set) {
  // A list already ascending, each text once, is its own set: compared as
  // it is read, without taking memory. Any other list is sorted first.
  PlainReader reader(text);
  if (!reader.take('[')) return false;
  size_t count = 0;
  if (!reader.peek(']')) {
    do {
      auto string = reader.string(false);
      if (!string) return false;
      if (count >= set.size() || *string != set[count]) {
        const auto sorted = read_plain_string_set(text);
        return sorted && std::ranges::equal(*sorted, set);
      }
      ++count;
    } while (reader.take(','));
  }
  if (!reader.take(']') || !reader.at_end()) return false;
  return count == set.size();
}

}  // namespace dravo::i18n
