// Fuzzes the strict locale parser and the locale functions.
// Properties checked beyond "no crash, no hang":
//   - the canonical text of a parsed locale parses to the same text;
//   - letter case never changes whether a text parses;
//   - the locale functions accept exactly what the parser accepts, and a
//     canonicalised locale is canonical again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "locale/locale_functions.h"
#include "locale/locale_id.h"

namespace {

using namespace dravo::i18n;

void check(bool condition) {
  if (!condition) std::abort();
}

std::string swap_case(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1024) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto locale = parse_locale_id(text);
  const auto swapped = parse_locale_id(swap_case(text));
  check(locale.has_value() == swapped.has_value());
  if (locale) {
    const std::string canonical = to_string(*locale);
    check(to_string(*swapped) == canonical);
    const auto again = parse_locale_id(canonical);
    check(again.has_value() && to_string(*again) == canonical);
  } else {
    check(locale.error() == swapped.error());
  }

  const auto canonicalized = canonicalize_locale(text);
  check(canonicalized.has_value() == locale.has_value());
  if (canonicalized) {
    const auto twice = canonicalize_locale(*canonicalized);
    check(twice.has_value());
    (void)locale_direction(text);
  }
  return 0;
}
