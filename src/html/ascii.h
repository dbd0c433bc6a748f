// Byte-level helpers shared by the HTML reader and scanner. Both work on raw
// UTF-8 bytes and only ever need ASCII classifications.
#ifndef DRAVO_HTML_ASCII_H_
#define DRAVO_HTML_ASCII_H_

#include <string_view>

namespace dravo::html {

// The whitespace of XML markup: TAB, LF, CR and space.
constexpr bool is_xml_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The whitespace of HTML markup: XML's four bytes plus FF.
constexpr bool is_html_space(char c) { return is_xml_space(c) || c == '\f'; }

constexpr bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr bool is_ascii_alphanumeric(char c) {
  return is_ascii_letter(c) || (c >= '0' && c <= '9');
}

constexpr char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Equal length, A-Z folded to a-z on both sides, every other byte exact.
constexpr bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

}  // namespace dravo::html

#endif  // DRAVO_HTML_ASCII_H_
