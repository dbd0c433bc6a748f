// The plural categories of the locale data, for the differential tests that
// compare them with an independent implementation of the CLDR rules.
//
//   plural_select --rules   one JSON line per locale the data lists:
//                           {"locale":"en","cardinal":"one: i = 1 ...","ordinal":"..."}
//                           with the rule texts that the categories come from
//   plural_select           reads lines "locale kind value" (kind "cardinal"
//                           or "ordinal") and writes one line per input: the
//                           category select gives, or "-" for none
#include <unicode/locid.h>
#include <unicode/plurrule.h>

#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "common/json_writer.h"
#include "locale/locale_id.h"
#include "locale/plural_rules.h"

namespace {

using namespace dravo;
using namespace dravo::i18n;

std::string rule_text(const icu::Locale& locale, UPluralType type) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(locale, type, status));
  std::string out;
  if (U_SUCCESS(status)) rules->getRules().toUTF8String(out);
  return out;
}

int write_rules() {
  int32_t count = 0;
  const icu::Locale* locales = icu::Locale::getAvailableLocales(count);
  for (int32_t i = 0; i < count; ++i) {
    UErrorCode status = U_ZERO_ERROR;
    const std::string tag = locales[i].toLanguageTag<std::string>(status);
    if (U_FAILURE(status)) continue;
    json::Writer out;
    out.begin_object();
    out.string_field("locale", tag);
    out.string_field("cardinal", rule_text(locales[i], UPLURAL_TYPE_CARDINAL));
    out.string_field("ordinal", rule_text(locales[i], UPLURAL_TYPE_ORDINAL));
    out.end_object();
    std::cout << std::move(out).finish().value_or("{}") << "\n";
  }
  return 0;
}

int select_lines() {
  std::map<std::pair<std::string, std::string>, std::optional<PluralRules>> loaded;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream fields(line);
    std::string locale, kind, value;
    fields >> locale >> kind >> value;
    auto& rules = loaded[{locale, kind}];
    if (!rules) {
      const auto id = parse_locale_id(locale);
      if (!id) {
        std::cout << "-\n";
        continue;
      }
      auto made = load_plural_rules(*id, kind == "ordinal" ? PluralKind::kOrdinal
                                                            : PluralKind::kCardinal);
      if (!made) {
        std::cout << "-\n";
        continue;
      }
      rules = std::move(*made);
    }
    std::cout << rules->select(value).value_or("-") << "\n";
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  if (argc == 2 && std::string(argv[1]) == "--rules") return write_rules();
  if (argc != 1) {
    std::cerr << "usage: plural_select [--rules]\n";
    return 2;
  }
  return select_lines();
}
