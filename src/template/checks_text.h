// Small text helpers of the template parser, its checks and its compiler:
// ASCII case folding and Unicode white space (the White_Space property; bytes
// that are not well-formed UTF-8 are never white space).
#ifndef DRAVO_TEMPLATE_CHECKS_TEXT_H_
#define DRAVO_TEMPLATE_CHECKS_TEXT_H_

#include <span>
#include <string>
#include <string_view>

namespace dravo::template_parser {

constexpr char fold_ascii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Equal length, A-Z folded to a-z on both sides, every other byte exact.
constexpr bool equals_ascii_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold_ascii(a[i]) != fold_ascii(b[i])) return false;
  }
  return true;
}

// True when every byte is below 0x80.
constexpr bool is_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Every A-Z byte lowered; every other byte kept.
std::string ascii_lowered(std::string_view text);

// `text` without Unicode white space at both ends; `lead` receives the byte
// length of the white space removed at the start.
std::string_view trim_unicode_whitespace(std::string_view text, std::size_t* lead = nullptr);

// True when the text is empty or holds only Unicode white space (what
// trim_unicode_whitespace would remove entirely). Inline, as most texts
// and values are refused at their first byte.
inline bool is_blank(std::string_view text) {
  if (!text.empty()) {
    const auto first = static_cast<unsigned char>(text[0]);
    // A visible ASCII byte: no white space starts with it.
    if (first > ' ' && first < 0x80) return false;
  }
  return trim_unicode_whitespace(text).empty();
}

// The texts joined by `separator`.
std::string join(std::span<const std::string_view> texts, std::string_view separator);

}  // namespace dravo::template_parser

#endif  // DRAVO_TEMPLATE_CHECKS_TEXT_H_
