// Kinds and languages of the `script` and `style` bodies that the formatter
// offers to outside formatters.
#ifndef DRAVO_FORMATTER_EMBEDDED_REGION_H_
#define DRAVO_FORMATTER_EMBEDDED_REGION_H_

#include <cstdint>
#include <optional>

namespace dravo::formatter {

enum class EmbeddedRegionKind : uint8_t { ScriptBody = 0, StyleBody = 1 };
enum class EmbeddedLanguage : uint8_t { JavaScript = 0, Css = 1, Unsupported = 2 };

// "script-body" or "style-body".
const char* embedded_region_kind_text(EmbeddedRegionKind kind);
// "javascript", "css", or null for `Unsupported`.
const char* embedded_language_text(EmbeddedLanguage language);

}  // namespace dravo::formatter

#endif  // DRAVO_FORMATTER_EMBEDDED_REGION_H_
