/*
 * Turns the source slices of patterns and string literals into runtime values. Text elements are
 * joined into parts with CR LF collapsed to LF. pattern_part_count repeats the same joining rule
 * without building strings, so the two must stay in step. String literal escapes are decoded here,
 * and the resulting code points are written out through append_utf8.
 */
#include "fluent/values.h"

#include <cstddef>
#include <optional>

#include "fluent/utf8.h"

namespace dravo::fluent {
namespace {

void append_text(std::string_view text, std::string& out) {
  // Text with no CR is appended whole, skipping the byte loop.
  std::size_t cr = text.find('\r');
  if (cr == std::string_view::npos) {
    out += text;
    return;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a CR directly followed by LF is dropped, and a lone CR is kept: "a\r\nb\rc" becomes
    // "a\nb\rc".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
}

std::optional<char32_t> parse_hex(std::string_view digits) {
  char32_t value = 0;
  for (char c : digits) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    value = value * 16 + static_cast<char32_t>(digit);
  }
  return value;
}

}  // namespace

std::vector<PatternPart> pattern_parts(const Pattern& pattern) {
  std::vector<PatternPart> parts;
  bool joining = false;  // the last part is text that may grow
  for (const PatternElement& element : pattern.elements) {
    if (const auto* text = std::get_if<TextElement>(&element)) {
      // A new text part starts only at the beginning or after a placeable: [Text, Text, Placeable,
      // Text] gives three parts, the two texts joined, then the placeable, then the last text.
      if (!joining) parts.emplace_back();
      append_text(text->value.text(), parts.back().text);
      joining = true;
    } else {
      // The part points into the pattern, so it is valid only while the pattern lives.
      parts.push_back(PatternPart{{}, &std::get<Placeable>(element)});
      joining = false;
    }
  }
  return parts;
}

std::size_t pattern_part_count(const Pattern& pattern) {
  std::size_t count = 0;
  bool joining = false;
  for (const PatternElement& element : pattern.elements) {
    const bool text = std::holds_alternative<TextElement>(element);
    // Every placeable, and every text not following another text, counts; the example in
    // pattern_parts counts 1, 1, 2, 3 and returns 3.
    if (!text || !joining) ++count;
    joining = text;
  }
  return count;
}

void append_text_value(const TextElement& element, std::string& out) {
  append_text(element.value.text(), out);
}

std::string text_value(const TextElement& element) {
  std::string out;
  append_text(element.value.text(), out);
  return out;
}

std::string string_literal_value(const StringLiteral& literal) {
  return unescape_string_literal(literal.value.text());
}

std::string unescape_string_literal(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size();) {
    // A trailing backslash sees '\0' as next and is kept as written.
    const char next = i + 1 < raw.size() ? raw[i + 1] : '\0';
    if (raw[i] != '\\') {
      out += raw[i++];
    } else if (next == '"' || next == '\\') {
      out += next;
      i += 2;
    } else if (std::size_t digits = next == 'u' ? 4 : next == 'U' ? 6 : 0;
               digits > 0 && i + 2 + digits <= raw.size()) {
      auto value = parse_hex(raw.substr(i + 2, digits));
      if (!value) {
        // Only the backslash is written here; the u and the digits are copied one at a time on the
        // following passes.
        out += raw[i++];
        continue;
      }
      const bool scalar =
          *value <= 0x10FFFF && (*value < 0xD800 || *value > 0xDFFF);
      append_utf8(scalar ? *value : U'\uFFFD', out);
      i += 2 + digits;
    } else {
      out += raw[i++];
    }
  }
  return out;
}

}  // namespace dravo::fluent
