#include "html/void_elements.h"

#include <array>

#include "html/ascii.h"

namespace dravo::html {
namespace {

// Kept in the same order as the template parser's table of the same names.
constexpr std::array<std::string_view, 14> kVoidElements = {
    "area", "base", "br", "col", "embed", "hr", "img",
    "input", "link", "meta", "param", "source", "track", "wbr"};

}  // namespace

bool is_void_element(std::string_view name) {
  for (std::string_view entry : kVoidElements) {
    if (equals_ignoring_ascii_case(name, entry)) return true;
  }
  return false;
}

}  // namespace dravo::html
