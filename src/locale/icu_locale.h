// The ICU locale that the CLDR services are asked for.
//
// ICU looks data up along a locale's fallback chain and then, before the
// root, in the process's default locale (taken from the environment). A
// locale without data of its own would then be formatted like whatever the
// environment names; to_icu_locale makes such a locale the root locale, so
// that the output depends on the locale argument alone.
#ifndef DRAVO_LOCALE_ICU_LOCALE_H_
#define DRAVO_LOCALE_ICU_LOCALE_H_

#include <unicode/locid.h>

#include <string_view>

#include "locale/locale_id.h"

namespace dravo::i18n {

// The ICU locale of a parsed locale. ICU refuses some long but well-formed
// "-u-" extensions; then the language identifier and the "nu" keyword stand
// for the locale. With `numbering_system` non-empty, "nu" is set to it. A
// locale that has no data anywhere on its chain becomes the root locale (with
// its keywords).
icu::Locale to_icu_locale(const LocaleId& locale, std::string_view numbering_system = {});

}  // namespace dravo::i18n

#endif  // DRAVO_LOCALE_ICU_LOCALE_H_
