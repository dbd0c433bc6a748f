/*
 * Maps error kinds to stable codes and fills message patterns.
 */
#include "formatter/format_error.h"

namespace dravo::formatter {

const char* format_error_code(FormatErrorKind kind) {
  // Indexed by the enum value, so Verification (5) shares the invariant code; any value beyond the
  // table falls back to it too.
  static constexpr const char* kCodes[] = {
      "dravo.format.syntax",    "dravo.format.suppression",      "dravo.format.invariant",
      "dravo.format.unsupported", "dravo.format.provider-invalid", "dravo.format.invariant",
  };
  const auto index = static_cast<size_t>(kind);
  return index < std::size(kCodes) ? kCodes[index] : "dravo.format.invariant";
}

std::string fill_message(std::string_view pattern, std::string_view value) {
  // Only the first "{}" is filled; a pattern without one comes back unchanged.
  const size_t at = pattern.find("{}");
  if (at == std::string_view::npos) return std::string(pattern);
  std::string out(pattern.substr(0, at));
  out += value;
  out += pattern.substr(at + 2);
  return out;
}

}  // namespace dravo::formatter
