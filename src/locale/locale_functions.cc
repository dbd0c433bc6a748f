/*
 * Canonicalises locale text and derives its writing direction. Text is first parsed strictly by
 * parse_locale_id, then passed through ICU's forLanguageTag, canonicalize and toLanguageTag and
 * parsed strictly again, so aliases are applied but the result still fits LocaleId. The direction
 * comes from the explicit script subtag or from a lookup in ICU's likelySubtags resource, then
 * classified by binary search in two sorted fixed tables. Each call opens its own resource bundle,
 * so no state is shared between calls.
 */
#include "locale/locale_functions.h"

#include <unicode/locid.h>
#include <unicode/ures.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <optional>

#include "common/quote_text.h"

namespace dravo::i18n {
namespace {

// Scripts written right to left and left to right, sorted bytewise. A
// script in neither list (Zyyy, Zinh, Zzzz, Brai, ...) has no direction.
constexpr std::array<std::string_view, 37> kRightToLeftScripts = {
    "Adlm", "Arab", "Armi", "Avst", "Chrs", "Cprt", "Elym", "Gara", "Hatr", "Hebr",
    "Hung", "Khar", "Lydi", "Mand", "Mani", "Mend", "Merc", "Mero", "Narb", "Nbat",
    "Nkoo", "Orkh", "Ougr", "Palm", "Phli", "Phlp", "Phnx", "Prti", "Rohg", "Samr",
    "Sarb", "Sidt", "Sogd", "Sogo", "Syrc", "Thaa", "Yezi",
};
// The array size must match the number of codes. Extra empty entries would sort before "Zanb" at
// the end and fail the static_assert below.
constexpr std::array<std::string_view, 140> kLeftToRightScripts = {
    "Aghb", "Ahom", "Armn", "Bali", "Bamu", "Bass", "Batk", "Beng", "Berf", "Bhks", "Bopo",
    "Brah", "Bugi", "Buhd", "Cakm", "Cans", "Cari", "Cham", "Cher", "Copt", "Cpmn", "Cyrl",
    "Deva", "Diak", "Dogr", "Dsrt", "Dupl", "Egyp", "Elba", "Ethi", "Geor", "Glag", "Gong",
    "Gonm", "Goth", "Gran", "Grek", "Gujr", "Gukh", "Guru", "Hanb", "Hang", "Hani", "Hano",
    "Hans", "Hant", "Hira", "Hluw", "Hmng", "Hmnp", "Ital", "Jamo", "Java", "Jpan", "Kali",
    "Kana", "Kawi", "Khmr", "Khoj", "Kits", "Knda", "Kore", "Krai", "Kthi", "Lana", "Laoo",
    "Latn", "Lepc", "Limb", "Lina", "Linb", "Lisu", "Lyci", "Mahj", "Maka", "Marc", "Medf",
    "Mlym", "Modi", "Mong", "Mroo", "Mtei", "Mult", "Mymr", "Nagm", "Nand", "Newa", "Nshu",
    "Ogam", "Olck", "Onao", "Orya", "Osge", "Osma", "Pauc", "Perm", "Phag", "Plrd", "Rjng",
    "Runr", "Saur", "Sgnw", "Shaw", "Shrd", "Sidd", "Sind", "Sinh", "Sora", "Soyo", "Sund",
    "Sunu", "Sylo", "Tagb", "Takr", "Tale", "Talu", "Taml", "Tang", "Tavt", "Tayo", "Telu",
    "Tfng", "Tglg", "Thai", "Tibt", "Tirh", "Tnsa", "Todr", "Tols", "Toto", "Tutg", "Ugar",
    "Vaii", "Vith", "Wara", "Wcho", "Xpeo", "Xsux", "Yiii", "Zanb",
};

// script_direction uses binary_search, which needs bytewise order, so an entry added out of order
// fails at compile time.
static_assert(std::is_sorted(kRightToLeftScripts.begin(), kRightToLeftScripts.end()));
static_assert(std::is_sorted(kLeftToRightScripts.begin(), kLeftToRightScripts.end()));

std::string invalid_locale_message(std::string_view text, LocaleParseError error) {
  return "invalid Unicode locale identifier " + quote_text(text) + ": " +
         std::string(describe(error));
}

// The text of a locale with ICU's CLDR alias replacements (UTS #35 Annex C),
// parsed back; nothing when ICU refuses the text.
std::optional<LocaleId> icu_canonical(const std::string& text) {
  // canonicalize runs only when parsing succeeded, and one status carries every failure through to
  // the checks that follow.
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(text, status);
  if (U_SUCCESS(status)) locale.canonicalize(status);
  if (U_FAILURE(status) || locale.isBogus()) return std::nullopt;
  const std::string tag = locale.toLanguageTag<std::string>(status);
  if (U_FAILURE(status)) return std::nullopt;
  // Reparsing ICU's output with the strict parser rejects any tag ICU writes that the strict
  // grammar does not accept.
  auto canonical = parse_locale_id(tag);
  if (!canonical) return std::nullopt;
  return std::move(*canonical);
}

// The aliases applied to a strictly parsed locale. ICU refuses some long
// but well-formed "-u-" extensions (many attributes); then the language
// identifier alone is canonicalised and the extensions are kept as parsed.
LocaleId apply_aliases(LocaleId parsed) {
  // The whole locale is tried first. If ICU refuses it, only the language identifier is
  // canonicalised, and if that also fails the parsed locale is returned unchanged.
  if (auto canonical = icu_canonical(to_string(parsed))) return std::move(*canonical);
  if (auto id = icu_canonical(to_string(parsed.id))) parsed.id = std::move(id->id);
  return parsed;
}

// The CLDR likely-subtags table: "und_IL" -> "he_Hebr_IL", "az" -> "az_Latn_AZ".
class LikelySubtags {
 public:
  // If the bundle cannot be opened, bundle_ stays empty and script_of returns "" for every key, so
  // locales without an explicit script get no direction.
  LikelySubtags() {
    UErrorCode status = U_ZERO_ERROR;
    bundle_.reset(ures_openDirect(nullptr, "likelySubtags", &status));
    if (U_FAILURE(status)) bundle_.reset();
  }

  // The script of the likely subtags of `key`, or empty.
  std::string script_of(const std::string& key) const {
    if (!bundle_) return {};
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    // A key missing from the table sets a failure status, which gives an empty script.
    const UChar* value = ures_getStringByKey(bundle_.get(), key.c_str(), &length, &status);
    if (U_FAILURE(status)) return {};
    std::string text;
    icu::UnicodeString(value, length).toUTF8String(text);
    // language_Script_REGION: the one field of four letters.
    size_t start = 0;
    // For "he_Hebr_IL" the fields "he" and "Hebr" are checked in turn, and "Hebr" is the first of
    // four characters not starting with a digit. Setting start to end + 1 past the last field ends
    // the loop.
    while (start <= text.size()) {
      size_t end = text.find('_', start);
      if (end == std::string::npos) end = text.size();
      if (end - start == 4 && !std::isdigit(static_cast<unsigned char>(text[start]))) {
        return text.substr(start, 4);
      }
      start = end + 1;
    }
    return {};
  }

 private:
  struct Closer {
    void operator()(UResourceBundle* bundle) const { ures_close(bundle); }
  };
  std::unique_ptr<UResourceBundle, Closer> bundle_;
};

// Lookup order: the explicit script, then language_region, then the language, then und_region. For
// "und-IL" only "und_IL" is consulted, because the language lookups are skipped for "und".
std::string likely_script(const LanguageId& id) {
  if (!id.script.empty()) return id.script;
  // The table is built on each call, so the bundle is opened and closed once per direction lookup.
  const LikelySubtags table;
  std::string script;
  if (id.language != "und") {
    if (!id.region.empty()) script = table.script_of(id.language + "_" + id.region);
    if (script.empty()) script = table.script_of(id.language);
  }
  if (script.empty() && !id.region.empty()) script = table.script_of("und_" + id.region);
  return script;
}

}  // namespace

std::string_view to_text(LocaleDirection direction) {
  return direction == LocaleDirection::kRightToLeft ? "rtl" : "ltr";
}

std::optional<LocaleDirection> script_direction(std::string_view script) {
  // The left-to-right table is searched first, so a code placed in both tables would count as ltr.
  if (std::binary_search(kLeftToRightScripts.begin(), kLeftToRightScripts.end(), script)) {
    return LocaleDirection::kLeftToRight;
  }
  if (std::binary_search(kRightToLeftScripts.begin(), kRightToLeftScripts.end(), script)) {
    return LocaleDirection::kRightToLeft;
  }
  return std::nullopt;
}

std::expected<LocaleId, std::string> parse_canonical_locale(std::string_view text) {
  // Empty text gets its own message before the parser runs.
  if (text.empty()) return std::unexpected(std::string("locale must not be empty"));
  auto parsed = parse_locale_id(text);
  if (!parsed) return std::unexpected(invalid_locale_message(text, parsed.error()));
  return apply_aliases(std::move(*parsed));
}

std::expected<std::string, std::string> canonicalize_locale(std::string_view text) {
  auto locale = parse_canonical_locale(text);
  if (!locale) return std::unexpected(std::move(locale.error()));
  return to_string(*locale);
}

// A locale with no script found is a success with no direction. A script in neither table, such as
// Zyyy, is also no direction, through script_direction.
std::expected<std::optional<LocaleDirection>, std::string> locale_direction(std::string_view text) {
  auto locale = parse_canonical_locale(text);
  if (!locale) return std::unexpected(std::move(locale.error()));
  const std::string script = likely_script(locale->id);
  if (script.empty()) return std::optional<LocaleDirection>();
  return script_direction(script);
}

}  // namespace dravo::i18n
