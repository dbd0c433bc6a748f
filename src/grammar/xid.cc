#include "grammar/xid.h"

#include <array>
#include <cstdint>

#include "common/unicode17.h"

namespace dravo::grammar {
namespace {

constexpr std::uint8_t kStart = 1;
constexpr std::uint8_t kContinue = 2;

// Names are mostly ASCII: their properties are read once from the Unicode
// tables into a small array, which then answers without a search.
std::uint8_t ascii_properties(int code_point) {
  static const std::array<std::uint8_t, 128> kAscii = [] {
    std::array<std::uint8_t, 128> table{};
    for (char32_t c = 0; c < 128; ++c) {
      table[c] = static_cast<std::uint8_t>((unicode17::is_xid_start(c) ? kStart : 0) |
                                           (unicode17::is_xid_continue(c) ? kContinue : 0));
    }
    return table;
  }();
  return kAscii[static_cast<std::size_t>(code_point)];
}

}  // namespace

bool is_xid_start(int code_point) {
  if (code_point >= 0 && code_point < 128) return ascii_properties(code_point) & kStart;
  return code_point >= 0 && unicode17::is_xid_start(static_cast<char32_t>(code_point));
}

bool is_xid_continue(int code_point) {
  if (code_point >= 0 && code_point < 128) return ascii_properties(code_point) & kContinue;
  return code_point >= 0 && unicode17::is_xid_continue(static_cast<char32_t>(code_point));
}

}  // namespace dravo::grammar
