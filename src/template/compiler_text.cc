#include "template/compiler_text.h"

#include <unicode/utf8.h>

#include <cstdint>

#include "template/variable_scope.h"

namespace dravo::template_compiler {
namespace {

bool is_valid_utf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t offset = 0; offset < length;) {
    UChar32 c;
    U8_NEXT(bytes, offset, length, c);
    if (c < 0) return false;
  }
  return true;
}

}  // namespace

std::string nfkc_name(std::string_view text) {
  if (!is_valid_utf8(text)) return std::string(text);
  return template_parser::variable_key(text);
}

}  // namespace dravo::template_compiler
