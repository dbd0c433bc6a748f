// The formatter's one failure value.
#ifndef DRAVO_FORMATTER_FORMAT_ERROR_H_
#define DRAVO_FORMATTER_FORMAT_ERROR_H_

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "syntax_tree/parse_diagnostic.h"

namespace dravo::formatter {

enum class FormatErrorKind : uint8_t {
  Syntax = 0,           // "dravo.format.syntax"
  Suppression = 1,      // "dravo.format.suppression"
  Invariant = 2,        // "dravo.format.invariant"
  Unsupported = 3,      // "dravo.format.unsupported" (reserved)
  ProviderInvalid = 4,  // "dravo.format.provider-invalid"
  Verification = 5,     // "dravo.format.invariant"
};

// The stable code of a kind.
const char* format_error_code(FormatErrorKind kind);

using ByteRange = std::pair<uint32_t, uint32_t>;

struct FormatError {
  std::optional<ByteRange> range;  // half-open UTF-8 byte offsets
  std::string message;             // the display text
  std::optional<syntax_tree::ParseDiagnostic> diagnostic;  // kind Syntax only
  FormatErrorKind kind = FormatErrorKind::Invariant;

  static FormatError make(FormatErrorKind kind, std::string message,
                          std::optional<ByteRange> range = std::nullopt) {
    FormatError e;
    e.kind = kind;
    e.message = std::move(message);
    e.range = range;
    return e;
  }
};

// Fills the first "{}" of `pattern` with `value`.
std::string fill_message(std::string_view pattern, std::string_view value);

}  // namespace dravo::formatter

#endif  // DRAVO_FORMATTER_FORMAT_ERROR_H_
