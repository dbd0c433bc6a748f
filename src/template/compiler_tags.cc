/*
 * Checks a tag name byte by byte against ASCII classes only, so any byte of a multi-byte UTF-8
 * sequence makes the name invalid.
 */
#include "template/compiler_tags.h"

#include <algorithm>

namespace dravo::template_compiler {
namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool is_valid_html_tag_name(std::string_view name) {
  // An empty name fails here, before front() is read.
  if (name.empty() || !is_ascii_letter(name.front())) return false;
  return std::all_of(name.begin() + 1, name.end(), [](char c) {
    return is_ascii_letter(c) || is_ascii_digit(c) || c == '-' || c == '.' || c == '_';
  });
}

}  // namespace dravo::template_compiler
