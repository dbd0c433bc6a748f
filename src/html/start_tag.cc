#include "html/start_tag.h"

#include <array>
#include <cstdint>

#include "html/ascii.h"

namespace dravo::html {
namespace {

// What each byte ends, looked up once per byte: tags are most of a page's
// markup, and their names and values are scanned a byte at a time.
constexpr std::uint8_t kEndsName = 1;   // a tag or attribute name: whitespace, "/", ">"
constexpr std::uint8_t kEndsKey = 2;    // an attribute name also ends at "="
constexpr std::uint8_t kEndsValue = 4;  // an unquoted value: whitespace, ">"

constexpr std::array<std::uint8_t, 256> kByteEnds = [] {
  std::array<std::uint8_t, 256> table{};
  for (const char c : {' ', '\t', '\n', '\f', '\r'}) {
    table[static_cast<unsigned char>(c)] = kEndsName | kEndsKey | kEndsValue;
  }
  table['/'] = kEndsName | kEndsKey;
  table['>'] = kEndsName | kEndsKey | kEndsValue;
  table['='] = kEndsKey;
  return table;
}();

bool ends(char c, std::uint8_t what) { return (kByteEnds[static_cast<unsigned char>(c)] & what) != 0; }

class TagScanner {
 public:
  TagScanner(std::string_view html, std::string_view marked) : html_(html), marked_(marked) {}

  StartTag read(std::size_t name_start) {
    std::size_t i = name_start;
    while (i < html_.size() && !ends(html_[i], kEndsName)) ++i;
    tag_.name = html_.substr(name_start, i - name_start);
    tag_.insert_at = i;
    while (i < html_.size()) {
      const char c = html_[i];
      if (ends(c, kEndsValue) && c != '>') {  // whitespace
        ++i;
        if (tag_.tail == TagTail::kUnquotedValue) tag_.tail = TagTail::kClean;
      } else if (c == '/') {
        if (i + 1 < html_.size() && html_[i + 1] == '>') return finish(i, i + 2, true);
        ++i;  // a stray "/" is skipped, as between attributes
        tag_.tail = TagTail::kClean;
      } else if (c == '>') {
        return finish(i, i + 1, false);
      } else {
        i = read_attribute(i);
      }
    }
    tag_.text_end = tag_.end = html_.size();
    return tag_;  // unclosed: the tag runs to the end of the input
  }

 private:
  StartTag finish(std::size_t text_end, std::size_t end, bool self_closing) {
    tag_.text_end = text_end;
    tag_.end = end;
    tag_.closed = true;
    tag_.self_closing = self_closing;
    return tag_;
  }

  std::size_t skip_space(std::size_t i) const {
    while (i < html_.size() && is_html_space(html_[i])) ++i;
    return i;
  }

  // Reads the attribute that starts at i (a byte that is neither whitespace
  // nor "/" nor ">"); returns the position after it.
  std::size_t read_attribute(std::size_t i) {
    const std::size_t name_start = i++;  // a leading "=" is part of the name
    while (i < html_.size() && !ends(html_[i], kEndsKey)) ++i;
    const std::string_view name = html_.substr(name_start, i - name_start);
    std::string_view value;
    tag_.insert_at = i;
    tag_.tail = TagTail::kClean;
    std::size_t j = skip_space(i);
    if (j < html_.size() && html_[j] == '=') {
      tag_.insert_at = j + 1;
      tag_.tail = TagTail::kMissingValue;
      j = skip_space(j + 1);
      if (j < html_.size() && (html_[j] == '"' || html_[j] == '\'')) {
        // Values are short: a loop finds the quote sooner than a call would.
        const char quote = html_[j];
        std::size_t value_end = j + 1;
        while (value_end < html_.size() && html_[value_end] != quote) ++value_end;
        value = html_.substr(j + 1, value_end - j - 1);
        i = value_end < html_.size() ? value_end + 1 : html_.size();
        tag_.insert_at = i;
        tag_.tail = TagTail::kClean;
      } else {
        std::size_t value_end = j;
        while (value_end < html_.size() && !ends(html_[value_end], kEndsValue)) ++value_end;
        if (value_end > j) {
          value = html_.substr(j, value_end - j);
          tag_.insert_at = value_end;
          tag_.tail = TagTail::kUnquotedValue;
        }
        i = value_end;
      }
    }
    if (!marked_.empty() && equals_ignoring_ascii_case(name, marked_)) {
      tag_.has_marked = true;
      tag_.marked_value = value;
    }
    return i;
  }

  std::string_view html_;
  std::string_view marked_;
  StartTag tag_;
};

}  // namespace

StartTag read_start_tag(std::string_view html, std::size_t name_start, std::string_view marked) {
  return TagScanner(html, marked).read(name_start);
}

}  // namespace dravo::html
