// Strict Unicode BCP 47 locale identifiers.
//
// parse_locale_id reads the BCP 47 form of a Unicode locale identifier
// (UTS #35): subtags separated by "-" only, letters in any case. The first
// subtag must be a language subtag (2-3 or 5-8 letters, "und" included;
// "root", "i-klingon", "" and "en_US" are refused), then an optional script,
// an optional region, variants, extensions in any order ("t", "u" and the
// other singletons, each at most once) and a private-use part "x" last.
//
// The parsed record is kept in canonical form: language, variants and
// extensions lower case, script title case, region upper case; variants,
// extensions, "u" attributes and keywords and "t" fields sorted. No aliases
// are applied here (locale_functions.h does that through CLDR data).
//
//   auto id = parse_locale_id("EN-us-u-NU-arab");
//   to_string(*id)            -> "en-US-u-nu-arab"
//   unicode_keyword(*id, "nu") -> "arab"
#ifndef DRAVO_LOCALE_LOCALE_ID_H_
#define DRAVO_LOCALE_LOCALE_ID_H_

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "locale/i18n_error.h"

namespace dravo::i18n {

struct LanguageId {
  std::string language;               // "en", "und"
  std::string script;                 // "Latn", or empty
  std::string region;                 // "US", "419", or empty
  std::vector<std::string> variants;  // sorted, without duplicates
};

// -u-: attributes, then key/type pairs. A type is its subtags joined by "-"
// and may be empty ("-u-kn").
struct UnicodeExtension {
  std::vector<std::string> attributes;                        // sorted, unique
  std::vector<std::pair<std::string, std::string>> keywords;  // sorted by key, unique keys
};

// -t-: an optional source language, then key/value fields.
struct TransformedExtension {
  std::optional<LanguageId> language;
  std::vector<std::pair<std::string, std::string>> fields;  // sorted by key
};

// Any other singleton ("a"-"z" and "0"-"9" except "t", "u", "x").
struct OtherExtension {
  char singleton;
  std::vector<std::string> subtags;
};

struct LocaleId {
  LanguageId id;
  std::optional<UnicodeExtension> unicode;
  std::optional<TransformedExtension> transformed;
  std::vector<OtherExtension> others;    // sorted by singleton
  std::vector<std::string> private_use;  // the subtags after "-x-"; empty: none
};

enum class LocaleParseError {
  kInvalidLanguage,     // the first subtag is not a language subtag
  kInvalidSubtag,       // a later subtag is malformed or out of order
  kInvalidExtension,    // an extension is malformed
  kDuplicatedExtension  // an extension singleton occurs twice
};

// "The given language subtag is invalid", "Invalid subtag",
// "Invalid extension", "Duplicated extension".
std::string_view describe(LocaleParseError error);

std::expected<LocaleId, LocaleParseError> parse_locale_id(std::string_view text);

// The canonical BCP 47 text: subtags joined by "-" in canonical case and order.
std::string to_string(const LocaleId& locale);
std::string to_string(const LanguageId& id);

// The type of a "-u-" keyword ("" for a key given without type), or nothing.
std::optional<std::string_view> unicode_keyword(const LocaleId& locale, std::string_view key);

// The locale check of every format and parse operation: I18N_FORMAT_LOCALE
// "invalid format locale {quoted text}: {description}".
I18nResult<LocaleId> parse_format_locale(std::string_view text);

// A locale text that passed parse_format_locale, with its canonical text.
struct FormatLocale {
  LocaleId id;
  std::string text;  // to_string(id)
};

// parse_format_locale, its outcome and canonical text kept for the most
// recently used texts: the same few locales come back on every call, and
// reading one costs more than some formatting does. Failures are not kept.
// Safe to call from several threads.
I18nResult<std::shared_ptr<const FormatLocale>> find_format_locale(std::string_view text);

}  // namespace dravo::i18n

#endif  // DRAVO_LOCALE_LOCALE_ID_H_
