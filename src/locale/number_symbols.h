// The locale data that numbers are written and read with.
//
// load_number_symbols resolves, for a parsed locale, what the locale's
// default decimal formatter uses: decimal and grouping separators, the sign
// affixes, the ten digits and the grouping sizes, from the compiled-in CLDR
// data (through ICU). Both the number formatter and the strict number parser
// start from it, so that what one writes the other reads.
//
// Resolution of the numbering system: the locale's "nu" keyword when it
// names a decimal numbering system that the data knows; its symbols are
// looked up along the locale's fallback chain, and when no locale on the
// chain has symbols for it, the locale's default symbols are used with that
// system's digits. An unknown or non-decimal "nu" is ignored.
#ifndef DRAVO_LOCALE_NUMBER_SYMBOLS_H_
#define DRAVO_LOCALE_NUMBER_SYMBOLS_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "locale/i18n_error.h"
#include "locale/locale_id.h"

namespace dravo::i18n {

struct NumberSymbols {
  std::array<std::string, 10> digits;  // UTF-8, digit zero first
  std::string decimal;
  std::string grouping;
  std::string minus_prefix, minus_suffix;
  std::string plus_prefix, plus_suffix;
  std::string numbering_system;  // of the loaded symbols ("latn", "arab")
  uint32_t primary_group = 0;    // 0: the locale does not group
  uint32_t secondary_group = 0;  // 0: as primary_group
  uint32_t minimum_grouping = 1;  // integer digits needed beyond the first group
};

// Fails with I18N_FORMAT_DATA "could not construct {kind} profile {quoted
// profile}: {data error}" when the data cannot be loaded; `kind` and
// `profile` serve only that message.
I18nResult<NumberSymbols> load_number_symbols(const LocaleId& locale, std::string_view kind,
                                              std::string_view profile);

// The symbols of load_number_symbols, kept for the most recently loaded
// locales: they depend on the locale alone and cost thousands of times what
// writing a number with them costs. Safe to call from several threads.
I18nResult<std::shared_ptr<const NumberSymbols>> shared_number_symbols(const LocaleId& locale,
                                                                       std::string_view kind,
                                                                       std::string_view profile);

}  // namespace dravo::i18n

#endif  // DRAVO_LOCALE_NUMBER_SYMBOLS_H_
