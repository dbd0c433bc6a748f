#include "locale/icu_locale.h"

#include <unicode/numsys.h>
#include <unicode/region.h>
#include <unicode/resbund.h>
#include <unicode/strenum.h>
#include <unicode/uloc.h>

#include <memory>
#include <optional>
#include <string>

namespace dravo::i18n {
namespace {

// The keywords that bear on formatting, which survive a locale that ICU
// cannot read whole.
constexpr const char* kFormattingKeywords[] = {"ca", "hc", "nu", "rg"};

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_alphanumeric(char c) { return is_ascii_letter(c) || (c >= '0' && c <= '9'); }

// The region override as the data keys it (its territory in upper case), or
// nothing when it does not start with a territory of the data. The value is
// six letters or digits: a territory and "zzzz" for the whole territory, or
// a subdivision code. A bare "-rg-" reads as "yes" (Yemen, to a careless
// reader), and a shorter value is no region override either.
std::optional<std::string> usable_region_override(std::string_view rg) {
  if (rg.size() != 6 || !is_ascii_letter(rg[0]) || !is_ascii_letter(rg[1])) {
    return std::nullopt;
  }
  for (const char c : rg.substr(2)) {
    if (!is_ascii_alphanumeric(c)) return std::nullopt;
  }
  std::string out(rg);
  for (char& c : out) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Region* region = icu::Region::getInstance(out.substr(0, 2).c_str(), status);
  if (U_FAILURE(status) || region == nullptr || region->getType() != URGN_TERRITORY) return std::nullopt;
  return out;
}

// A keyword's value as the services read it: through the legacy key
// ("numbers" for "nu"), since the BCP 47 getter refuses values of a shape it
// does not expect ("rg-us") that the services still read.
std::optional<std::string> keyword(const icu::Locale& locale, const char* key) {
  UErrorCode status = U_ZERO_ERROR;
  std::string value = locale.getKeywordValue<std::string>(uloc_toLegacyKey(key), status);
  if (U_FAILURE(status) || value.empty()) return std::nullopt;
  return value;
}

void remove_keyword(icu::Locale& locale, const char* key) {
  UErrorCode status = U_ZERO_ERROR;
  locale.setKeywordValue(uloc_toLegacyKey(key), nullptr, status);
}

// Leaves out (or rewrites) the values the data lacks, as icu_locale.h lists.
void keep_usable_keywords(icu::Locale& locale) {
  if (const auto nu = keyword(locale, "nu"); nu && !is_decimal_numbering_system(*nu)) {
    remove_keyword(locale, "nu");
  }
  if (const auto hc = keyword(locale, "hc"); hc && *hc != "h11" && *hc != "h12" && *hc != "h23" && *hc != "h24") {
    remove_keyword(locale, "hc");
  }
  if (const auto rg = keyword(locale, "rg")) {
    remove_keyword(locale, "rg");
    // The legacy form keeps the case of the value; the BCP 47 setter would
    // lower it again.
    if (const auto usable = usable_region_override(*rg)) {
      UErrorCode status = U_ZERO_ERROR;
      locale.setKeywordValue(uloc_toLegacyKey("rg"), usable->c_str(), status);
    }
  }
}

// The root locale with the keywords of a locale that has no data of its own
// anywhere on its chain (ICU reports the fall back to the default locale or
// the root as U_USING_DEFAULT_WARNING); otherwise the locale.
icu::Locale with_root_fallback(const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::ResourceBundle bundle(nullptr, locale, status);
  if (status != U_USING_DEFAULT_WARNING) return locale;
  icu::Locale root = icu::Locale::getRoot();
  std::unique_ptr<icu::StringEnumeration> keywords(locale.createKeywords(status));
  if (U_FAILURE(status) || keywords == nullptr) return root;
  while (const char* key = keywords->next(nullptr, status)) {
    char value[128];
    const int32_t length = locale.getKeywordValue(key, value, sizeof value, status);
    if (U_SUCCESS(status) && length < static_cast<int32_t>(sizeof value)) {
      root.setKeywordValue(key, value, status);
    }
    status = U_ZERO_ERROR;
  }
  return root;
}

}  // namespace

bool is_decimal_numbering_system(std::string_view name) {
  if (name.empty() || name.size() > 32) return false;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberingSystem> system(
      icu::NumberingSystem::createInstanceByName(std::string(name).c_str(), status));
  return U_SUCCESS(status) && !system->isAlgorithmic() && system->getRadix() == 10;
}

icu::Locale to_icu_locale(const LocaleId& locale, std::string_view numbering_system) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale out = icu::Locale::forLanguageTag(to_string(locale), status);
  if (U_FAILURE(status)) {
    status = U_ZERO_ERROR;
    out = icu::Locale::forLanguageTag(to_string(locale.id), status);
    for (const char* key : kFormattingKeywords) {
      const auto value = unicode_keyword(locale, key);
      if (!value || U_FAILURE(status)) continue;
      UErrorCode keyword_status = U_ZERO_ERROR;
      out.setUnicodeKeywordValue(key, std::string(*value), keyword_status);
    }
  }
  if (!numbering_system.empty()) {
    status = U_ZERO_ERROR;
    out.setUnicodeKeywordValue("nu", std::string(numbering_system), status);
  }
  keep_usable_keywords(out);
  return with_root_fallback(out);
}

}  // namespace dravo::i18n
