// Classes of bytes that the recogniser's scanning loops stop at (internal).
//
// Every byte that ends a run of a tag name, an attribute name, an unquoted
// value, text or plain expression characters is ASCII, so one table lookup
// per byte replaces a chain of comparisons:
//
//   while (pos < size && !(byte_class(text[pos]) & kEndsTagName)) ++pos;
//
// "{" ends the three markup runs only before "#", and text only before "{"
// or "#"; the table marks it and the caller looks at the next byte.

#ifndef DRAVO_GRAMMAR_BYTE_CLASS_H_
#define DRAVO_GRAMMAR_BYTE_CLASS_H_

#include <array>
#include <cstdint>
#include <string_view>

namespace dravo::grammar::internal {

enum ByteClass : std::uint8_t {
  kWhitespace = 1 << 0,          // space, tab, LF, CR
  kEndsTagName = 1 << 1,         // whitespace / > and "{" (of "{#")
  kEndsAttributeName = 1 << 2,   // whitespace = / > < and "{" (of "{#")
  kEndsUnquotedValue = 1 << 3,   // whitespace " ' = < > and "{" (of "{#")
  kPlainPythonAscii = 1 << 4,    // ASCII but # " ' { }: only python_other_char takes it
  kMayEndText = 1 << 5,          // < and {
};

namespace byte_class_internal {

constexpr std::array<std::uint8_t, 256> make_table() {
  std::array<std::uint8_t, 256> table{};
  auto mark = [&](std::string_view bytes, std::uint8_t bit) {
    for (char c : bytes) table[static_cast<unsigned char>(c)] |= bit;
  };
  const std::string_view whitespace = " \t\n\r";
  mark(whitespace, kWhitespace);
  mark(whitespace, kEndsTagName | kEndsAttributeName | kEndsUnquotedValue);
  mark("/>{", kEndsTagName);
  mark("=/><{", kEndsAttributeName);
  mark("\"'=<>{", kEndsUnquotedValue);
  for (int c = 0; c < 0x80; ++c) table[c] |= kPlainPythonAscii;
  for (char c : std::string_view("#\"'{}")) {
    table[static_cast<unsigned char>(c)] &= static_cast<std::uint8_t>(~kPlainPythonAscii);
  }
  mark("<{", kMayEndText);
  return table;
}

inline constexpr std::array<std::uint8_t, 256> kTable = make_table();

}  // namespace byte_class_internal

inline std::uint8_t byte_class(char c) {
  return byte_class_internal::kTable[static_cast<unsigned char>(c)];
}

}  // namespace dravo::grammar::internal

#endif  // DRAVO_GRAMMAR_BYTE_CLASS_H_
