// Small text helpers of the tag checks: ASCII case folding and the Unicode
// white-space test of template text.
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

// Every A-Z byte lowered; every other byte kept.
std::string ascii_lowered(std::string_view text);

// True when the text is empty or holds only characters with the Unicode
// White_Space property (what trimming white space at both ends would remove
// entirely). Bytes that do not decode count as non-blank.
bool is_blank(std::string_view text);

// The texts joined by `separator`.
std::string join(std::span<const std::string_view> texts, std::string_view separator);

}  // namespace dravo::template_parser

#endif  // DRAVO_TEMPLATE_CHECKS_TEXT_H_
