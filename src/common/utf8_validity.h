// Whether a text is well-formed UTF-8: no overlong forms, surrogates or
// values above U+10FFFF, as ICU reads it.
#ifndef DRAVO_COMMON_UTF8_VALIDITY_H_
#define DRAVO_COMMON_UTF8_VALIDITY_H_

#include <unicode/utf8.h>

#include <cstdint>
#include <string_view>

namespace dravo {

inline bool is_valid_utf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t offset = 0; offset < length;) {
    UChar32 c;
    U8_NEXT(bytes, offset, length, c);
    if (c < 0) return false;
  }
  return true;
}

}  // namespace dravo

#endif  // DRAVO_COMMON_UTF8_VALIDITY_H_
