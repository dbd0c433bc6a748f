// The runtime bundle of one bundle locale and the four functions that the
// generated catalog text calls.
//
// Generated text never shows a value by itself; every shown variable, number,
// Slot and plural or exact selection goes through one of:
//
//   DRAVO_TEXT($name)                    the text, isolated: U+2068 text U+2069
//   SLOT($name)                          a Slot marker, passed through as is
//   NUMBER($name, profile: "p")          the decimal formatted by profile p, isolated
//   DRAVO_PLURAL($name, exact: "2:k,...", mode: "ordinal")
//                                        the exact key matching $name, else its
//                                        plural category
//
// Each refuses what it cannot take by answering the error value, which a
// placeable shows as "NAME()" and a selector treats as "choose the default".
// Bundles never isolate placeables themselves, so the only isolation marks in
// formatted text are the ones DRAVO_TEXT and NUMBER add.
#ifndef DRAVO_CATALOG_MESSAGE_FUNCTIONS_H_
#define DRAVO_CATALOG_MESSAGE_FUNCTIONS_H_

#include <span>
#include <string>
#include <string_view>

#include "fluent_runtime/bundle.h"
#include "locale/format_registry.h"
#include "locale/i18n_error.h"
#include "locale/locale_id.h"
#include "locale/plural_rules.h"

namespace dravo::i18n {

using RuntimeBundle = fluent_runtime::Bundle;

// A bundle for the Fluent language identifier with isolation off and the four
// functions registered (NUMBER holding a copy of the registry and the locale
// written with its extensions, DRAVO_PLURAL the locale's cardinal and ordinal
// rules). Fails with I18N_PLURAL_DATA when plural rules cannot be loaded.
I18nResult<RuntimeBundle> create_runtime_bundle(std::string_view language_id,
                                                const LocaleId& locale,
                                                const FormatRegistrySpec& registry);

// The functions themselves, for callers that build bundles of their own.
fluent_runtime::Value dravo_text_function(std::span<const fluent_runtime::Value> positional,
                                          const fluent_runtime::NamedValues& named);
fluent_runtime::Value slot_function(std::span<const fluent_runtime::Value> positional,
                                    const fluent_runtime::NamedValues& named);
fluent_runtime::Function number_function(FormatRegistrySpec registry, std::string locale);
fluent_runtime::Function plural_function(PluralRules cardinal, PluralRules ordinal);

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_MESSAGE_FUNCTIONS_H_
