#include "html/raw_text.h"

#include <array>

#include "html/ascii.h"

namespace dravo::html {

bool is_raw_text_element(std::string_view name) {
  // Asked of every start tag, and nearly every name has none of the four
  // lengths (title and style 5, script 6, textarea 8).
  if (name.size() != 5 && name.size() != 6 && name.size() != 8) return false;
  constexpr std::array<std::string_view, 4> kRawText = {"script", "style", "textarea", "title"};
  for (std::string_view entry : kRawText) {
    if (equals_ignoring_ascii_case(name, entry)) return true;
  }
  return false;
}

std::size_t find_raw_text_end_tag(std::string_view html, std::string_view name,
                                  std::size_t from) {
  constexpr std::size_t npos = std::string_view::npos;
  for (std::size_t k = html.find("</", from); k != npos; k = html.find("</", k + 2)) {
    std::size_t after = k + 2 + name.size();
    if (!equals_ignoring_ascii_case(html.substr(k + 2, name.size()), name)) continue;
    if (after < html.size() && !is_html_space(html[after]) && html[after] != '/' &&
        html[after] != '>') {
      continue;
    }
    return k;
  }
  return npos;
}

}  // namespace dravo::html
