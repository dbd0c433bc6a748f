// Fuzzes exact decimals, number formatting and strict number parsing.
// The first byte picks a locale and the notation; the rest is the text.
// Properties checked beyond "no crash, no hang":
//   - every parse result is valid with a value, or carries a token;
//   - a valid value is itself an exact decimal, ASCII only;
//   - a decimal that reads is formatted, and the formatted text parses
//     strictly back to the decimal's plain digits (write and read agree);
//   - the text has a plural category, cardinal and ordinal, exactly when
//     it is an exact decimal, and it is that of its plain digits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "locale/exact_decimal.h"
#include "locale/number_format.h"
#include "locale/number_parse.h"
#include "locale/number_symbols.h"
#include "locale/plural_rules.h"

namespace {

using namespace dravo::i18n;

void check(bool condition) {
  if (!condition) std::abort();
}

constexpr std::string_view kLocales[] = {"en", "de", "es", "hi", "ar-EG", "fa", "fr", "de-CH",
                                         "en-u-nu-thai", "my", "pl", "und"};

struct LocaleData {
  NumberSymbols symbols;
  NumberParser parser;
  PluralRules cardinal;
  PluralRules ordinal;
};

// Loading symbols per input would make the fuzzer crawl; they are fixed per
// locale anyway.
const LocaleData& data_for(std::string_view tag) {
  static std::map<std::string_view, LocaleData> cache;
  auto it = cache.find(tag);
  if (it != cache.end()) return it->second;
  const LocaleId locale = *parse_locale_id(tag);
  return cache.emplace(tag, LocaleData{*load_number_symbols(locale, "number", "fuzz"),
                                       *build_number_parser(locale, "fuzz"),
                                       *load_plural_rules(locale, PluralKind::kCardinal),
                                       *load_plural_rules(locale, PluralKind::kOrdinal)})
      .first->second;
}

void check_result(const NumberParseResult& result) {
  if (result.state == ParseState::kValid) {
    check(result.value.has_value() && result.error.empty());
    check(parse_exact_decimal(*result.value).has_value());
  } else {
    check(!result.value.has_value() && !result.error.empty());
    check(result.state != ParseState::kAmbiguous);
  }
  check(write_number_parse_result_json(result).has_value());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  const uint8_t selector = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const LocaleData& locale = data_for(kLocales[selector % std::size(kLocales)]);
  const NumberNotation notation =
      selector & 0x80 ? NumberNotation::kDecimalOrScientific : NumberNotation::kDecimal;

  check_result(parse_number(locale.parser, notation, text));

  const auto decimal = parse_exact_decimal(text);
  for (const PluralRules* rules : {&locale.cardinal, &locale.ordinal}) {
    const auto category = rules->select(text);
    check(category.has_value() == decimal.has_value());
    if (category) check(category == rules->select(decimal_to_plain_string(*decimal)));
  }
  if (decimal) {
    const std::string formatted = format_exact_decimal(locale.symbols, *decimal);
    const NumberParseResult back = parse_localized_number(locale.parser, formatted);
    check(back.state == ParseState::kValid);
    check(*back.value == decimal_to_plain_string(*decimal));
  }
  return 0;
}
