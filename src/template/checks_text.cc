#include "template/checks_text.h"

#include <unicode/uchar.h>

#include "grammar/text_position.h"

namespace dravo::template_parser {
namespace {

// White space among ASCII bytes is the tab to carriage return run and the
// space; other bytes go to ICU. Most template text is ASCII.
bool is_white_space_at(std::string_view text, std::size_t offset) {
  const auto byte = static_cast<unsigned char>(text[offset]);
  if (byte < 0x80) return byte == ' ' || (byte >= '\t' && byte <= '\r');
  int code_point = grammar::decode_code_point(text, offset);
  return code_point >= 0 && u_isUWhiteSpace(code_point);
}

}  // namespace

std::string ascii_lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = fold_ascii(c);
  return out;
}

std::string_view trim_unicode_whitespace(std::string_view text, std::size_t* lead) {
  std::size_t begin = 0;
  while (begin < text.size() && is_white_space_at(text, begin)) {
    begin += static_cast<unsigned char>(text[begin]) < 0x80 ? 1 : grammar::char_length_at(text, begin);
  }
  std::size_t end = text.size();
  while (end > begin) {
    // No longer character ends in an ASCII byte.
    std::size_t previous = static_cast<unsigned char>(text[end - 1]) < 0x80
                               ? end - 1
                               : grammar::previous_char_start(text, end);
    if (!is_white_space_at(text, previous)) break;
    end = previous;
  }
  if (lead) *lead = begin;
  return text.substr(begin, end - begin);
}

std::string join(std::span<const std::string_view> texts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += separator;
    out += texts[i];
  }
  return out;
}

}  // namespace dravo::template_parser
