#include "locale/icu_locale.h"

#include <unicode/resbund.h>
#include <unicode/strenum.h>

#include <memory>
#include <string>

namespace dravo::i18n {
namespace {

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

icu::Locale to_icu_locale(const LocaleId& locale, std::string_view numbering_system) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale out = icu::Locale::forLanguageTag(to_string(locale), status);
  if (U_FAILURE(status)) {
    status = U_ZERO_ERROR;
    out = icu::Locale::forLanguageTag(to_string(locale.id), status);
    if (const auto nu = unicode_keyword(locale, "nu"); nu && U_SUCCESS(status)) {
      out.setUnicodeKeywordValue("nu", std::string(*nu), status);
    }
  }
  if (!numbering_system.empty()) {
    status = U_ZERO_ERROR;
    out.setUnicodeKeywordValue("nu", std::string(numbering_system), status);
  }
  return with_root_fallback(out);
}

}  // namespace dravo::i18n
