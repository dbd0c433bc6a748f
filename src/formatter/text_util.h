// Small text helpers shared by the formatter: UTF-8 boundaries, character
// counts, Unicode White_Space trimming and ASCII case folding.
#ifndef DRAVO_FORMATTER_TEXT_UTIL_H_
#define DRAVO_FORMATTER_TEXT_UTIL_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace dravo::formatter {

// True when `pos` lies between two characters of `text`: 0, the length, or
// an index whose byte is not a UTF-8 continuation byte. Positions past the
// end are never boundaries.
// Inline: every token, gap and edit of a walk is checked with it.
inline bool is_char_boundary(std::string_view text, size_t pos) {
  if (pos == 0 || pos == text.size()) return true;
  if (pos > text.size()) return false;
  return (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80;
}

// True when both ends are boundaries and start <= end.
inline bool is_valid_span(std::string_view text, size_t start, size_t end) {
  return start <= end && is_char_boundary(text, start) && is_char_boundary(text, end);
}

// Number of characters (bytes that are not continuation bytes).
size_t count_chars(std::string_view text);

// The Unicode White_Space property.
bool is_white_space(int32_t cp);

// `text` without leading and trailing White_Space characters.
std::string_view trim_white_space(std::string_view text);

// TAB, LF, FF, CR or SPACE.
inline bool is_html_space(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// The position of the first CR or LF in `text`, or npos. Two scans for
// one byte value each (memchr), the second only up to the first LF, are
// cheaper than find_first_of's look-up of every byte in a set.
size_t find_line_break(std::string_view text);

// The position of the last CR or LF in `text`, or npos; found with memrchr,
// so that a long run of indentation after a break is not read byte by byte.
size_t find_last_line_break(std::string_view text);

// Whether every byte of `text` is HTML whitespace (an empty text is). The
// walks ask it of every text and gap, and of the indentation in start tags,
// which it reads a word at a time.
inline bool all_html_space(std::string_view text) {
  constexpr uint64_t kSpaces = 0x2020202020202020ull;
  size_t i = 0;
  while (i + 8 <= text.size()) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    if (word == kSpaces) {
      i += 8;
      continue;
    }
    for (const size_t stop = i + 8; i < stop; ++i) {
      if (!is_html_space(text[i])) return false;
    }
  }
  for (; i < text.size(); ++i) {
    if (!is_html_space(text[i])) return false;
  }
  return true;
}

// `text` without leading and trailing HTML whitespace.
std::string_view trim_html_space(std::string_view text);

// The length of the run of tabs, form feeds and spaces (HTML whitespace
// other than line breaks) that begins `text`: the indentation of a line.
inline size_t leading_indentation(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\f')) ++i;
  return i;
}

// A copy with A-Z turned into a-z.
std::string ascii_lower(std::string_view text);
// One byte of it.
constexpr char ascii_lower_char(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Equal ignoring ASCII letter case.
bool ascii_iequals(std::string_view a, std::string_view b);

// "\r\n" and lone "\r" become "\n".
std::string normalize_newlines(std::string_view text);

// Splits at "\n" into lines; a final empty piece after a trailing "\n" is not
// a line, and one "\r" ending a line is dropped.
template <typename F>
void for_each_line(std::string_view text, F&& f) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const size_t stop = end == std::string_view::npos ? text.size() : end;
    std::string_view line = text.substr(start, stop - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    f(line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

}  // namespace dravo::formatter

#endif  // DRAVO_FORMATTER_TEXT_UTIL_H_
