// canonicalize_locale and locale_direction.
//
// Both parse the text strictly (locale_id.h) and then apply the CLDR alias
// data as UTS #35 Annex C defines ("iw" -> "he", "in-ID" -> "id-ID").
// The direction comes from the script: the explicit script subtag, else the
// likely script of (language, region), of the language, or of the region,
// looked up in the CLDR likely-subtags table; scripts are classified by
// fixed lists, so "und" and "en-Zzzz" have no direction.
//
// Failures are messages for ValueError: "locale must not be empty", or
// "invalid Unicode locale identifier {quoted text}: {description}".
#ifndef DRAVO_LOCALE_LOCALE_FUNCTIONS_H_
#define DRAVO_LOCALE_LOCALE_FUNCTIONS_H_

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "locale/locale_id.h"

namespace dravo::i18n {

enum class LocaleDirection { kLeftToRight, kRightToLeft };

// "ltr" or "rtl".
std::string_view to_text(LocaleDirection direction);

// The strictly parsed, alias-canonicalised locale.
std::expected<LocaleId, std::string> parse_canonical_locale(std::string_view text);

std::expected<std::string, std::string> canonicalize_locale(std::string_view text);

// The direction, or nothing when the script is unknown or has none.
std::expected<std::optional<LocaleDirection>, std::string> locale_direction(std::string_view text);

// The direction of a script code ("Arab" -> rtl, "Latn" -> ltr, "Zyyy" -> none).
std::optional<LocaleDirection> script_direction(std::string_view script);

}  // namespace dravo::i18n

#endif  // DRAVO_LOCALE_LOCALE_FUNCTIONS_H_
