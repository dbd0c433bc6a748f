// Operations on the bodies of `script` and `style` elements that the
// embedded-format protocol offers to outside formatters: the dedented text a
// provider receives, and the two tests that keep a body (or a provider's
// answer) away from re-indentation when that could change its meaning.
#ifndef DRAVO_FORMATTER_EMBEDDED_BODY_H_
#define DRAVO_FORMATTER_EMBEDDED_BODY_H_

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "formatter/embedded_region.h"
#include "formatter/format_error.h"

namespace dravo::formatter {

// Line breaks normalised, leading and trailing blank lines dropped, and the
// common space/tab indentation of the non-blank lines removed.
std::string dedent_embedded_body(std::string_view text);

// True when the text holds a token that spans lines and would change if its
// lines were re-indented: a multi-line string, template literal or block
// comment (script), or a multi-line string, comment or escaped line break
// (style).
bool has_multiline_sensitive_token(std::string_view text, bool is_style);

// A byte order mark, a script's "#!" line or a style's "@charset" must stay
// at the very start of the element.
bool starts_with_position_sentinel(std::string_view text, bool is_style);

struct EmbeddedFormatNotice {
  std::string code;
  std::string message;
  std::optional<std::string> id;
  EmbeddedLanguage language = EmbeddedLanguage::Unsupported;
  bool operator==(const EmbeddedFormatNotice&) const = default;
};

EmbeddedFormatNotice make_embedded_notice(std::string_view code, std::string_view message,
                                          std::string_view id, EmbeddedLanguage language);

// Wraps the failed verification of a composed embedded output.
FormatError composed_output_invalid(FormatError inner);

// A ProviderInvalid error with `message`, no range.
FormatError provider_invalid_error(std::string_view message);

// The distinct provider names in ascending byte order.
std::vector<std::string> collect_providers(const std::set<std::string>& providers);

}  // namespace dravo::formatter

#endif  // DRAVO_FORMATTER_EMBEDDED_BODY_H_
