#include "formatter/line_tail.h"

#include <algorithm>
#include <string_view>

#include "formatter/layout.h"
#include "formatter/text_util.h"

namespace dravo::formatter {
namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Where a comment that opens at `at` with `open` and closes with `close`
// ends, or `end` when it does not close before it.
size_t past_comment(std::string_view text, size_t at, std::string_view open, std::string_view close,
                    size_t end) {
  const size_t found = text.find(close, at + open.size());
  return found == std::string_view::npos ? end : std::min(found + close.size(), end);
}

}  // namespace

size_t fixed_line_tail(const TextIndex& index, size_t position, size_t stop) {
  const std::string_view text = index.text();
  position = std::min(position, text.size());
  const size_t end = std::max(position, std::min(index.line_end(position), stop));
  const auto upto = [&](size_t to) { return index.chars(position, std::min(to, end)); };
  size_t at = position;
  while (at < end) {
    const char c = text[at];
    if (c != '{' && c != '<') {
      ++at;
      continue;
    }
    const std::string_view rest = text.substr(at, end - at);
    if (rest.starts_with("{{")) return upto(at + 2);
    if (rest.starts_with("{#")) {
      at = past_comment(text, at, "{#", "#}", end);
    } else if (rest.starts_with("<!--")) {
      at = past_comment(text, at, "<!--", "-->", end);
    } else if (c == '<' && rest.size() > 1 && is_ascii_letter(rest[1])) {
      size_t name_end = at + 1;
      while (name_end < end && !is_html_space(text[name_end]) && text[name_end] != '/' &&
             text[name_end] != '>' && text[name_end] != '{') {
        ++name_end;
      }
      size_t after = name_end;
      while (after < end && is_html_space(text[after])) ++after;
      const std::string_view close = text.substr(after, std::min<size_t>(2, end - after));
      // Attributes or comments follow the name, or the tag goes on past the
      // line: it may break after its name.
      if (!close.starts_with(">") && close != "/>") return upto(name_end);
      const size_t past = after + (close.starts_with(">") ? 1 : 2);
      const std::string_view name = text.substr(at + 1, name_end - at - 1);
      if (tag_layout_class(name) == TagLayoutClass::Block) return upto(past);
      at = past;
    } else {
      ++at;
    }
  }
  return upto(end);
}

}  // namespace dravo::formatter
