// The ICU locale that the CLDR services are asked for.
//
// ICU looks data up along a locale's fallback chain and then, before the
// root, in the process's default locale (taken from the environment). A
// locale without data of its own would then be formatted like whatever the
// environment names; to_icu_locale makes such a locale the root locale, so
// that the output depends on the locale argument alone.
//
// A "-u-" keyword whose value the data lacks is left out, so that every
// service falls back the same way, as if the keyword were absent: ICU
// ignores most such values by itself, but fails outright on an unknown
// numbering system in some services (currencies, units, relative days) and
// reads any region override as a region, known or not. The keywords it
// would otherwise misread:
//
//   nu  kept when it names a decimal numbering system of the data; an
//       unknown or algorithmic one ("xxxx", "roman") is left out, as the
//       number formatter and parser ignore it (number_symbols.h)
//   hc  kept when it is h11, h12, h23 or h24
//   rg  kept when it is six characters that start with a territory of the
//       data ("uszzzz", "gbzzzz"), and handed over in upper case: the data
//       keys region preferences by upper-case territory, and ICU looks the
//       value up as given, which found no region at all ("en-u-rg-uszzzz"
//       wrote 13:47); "xxzzzz", "zzzzzz" and a bare "rg" are left out
//
//   en-u-nu-xxxx  -> en            en-u-rg-uszzzz -> en@rg=USZZZZ
//   en-u-hc-h99   -> en            en-u-rg-zzzzzz -> en
#ifndef DRAVO_LOCALE_ICU_LOCALE_H_
#define DRAVO_LOCALE_ICU_LOCALE_H_

#include <unicode/locid.h>

#include <string_view>

#include "locale/locale_id.h"

namespace dravo::i18n {

// The ICU locale of a parsed locale. ICU refuses some long but well-formed
// "-u-" extensions; then the language identifier and the keywords that bear
// on formatting ("ca", "hc", "nu", "rg") stand for the locale. With
// `numbering_system` non-empty, "nu" is set to it. A locale that has no data
// anywhere on its chain becomes the root locale (with its keywords).
icu::Locale to_icu_locale(const LocaleId& locale, std::string_view numbering_system = {});

// Whether `name` is a decimal numbering system that the data knows ("latn",
// "arab", "hanidec"; not "roman" or "xxxx").
bool is_decimal_numbering_system(std::string_view name);

}  // namespace dravo::i18n

#endif  // DRAVO_LOCALE_ICU_LOCALE_H_
