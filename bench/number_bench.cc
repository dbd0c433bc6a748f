// Formats and strictly parses numbers for a few locales.
//
//   number_bench
//
// For each locale, times over one fixed set of values (best of several
// rounds, per operation):
//   format      format_number_with_profile, the whole call (profile, locale,
//               decimal, locale data, text), as the catalog runs it;
//   parse       parse_number_json on the formatted texts, the whole call;
//   format core / parse core   the digit writing and the strict check alone,
//               with the locale data loaded once.
// bench/compare.py runs this beside Babel's format_decimal and
// parse_decimal on the same values.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "locale/number_format.h"
#include "locale/number_parse.h"
#include "locale/number_symbols.h"

namespace {

using namespace dravo::i18n;

const std::vector<std::string> kValues = {"0",          "7",         "-42",        "1234.5",
                                          "-98765.4321", "1000000",   "3.14159265", "123456789012",
                                          "0.000125",   "-5000000.5"};
const char* const kLocales[] = {"en", "de", "hi", "ar-EG", "fr"};

// Best time per item, in microseconds.
double best_per_item(const std::function<void()>& round, size_t items) {
  double best = 1e30;
  for (int i = 0; i < 20; ++i) {
    const auto start = std::chrono::steady_clock::now();
    round();
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best / static_cast<double>(items);
}

}  // namespace

int main() {
  ProfileMap<NumberProfile> profiles;
  profiles["plain"] = NumberProfile{};
  size_t sink = 0;
  std::printf("%-8s %12s %12s %14s %14s  (microseconds per value)\n", "locale", "format",
              "parse", "format core", "parse core");
  for (const char* tag : kLocales) {
    std::vector<std::string> texts;
    for (const std::string& value : kValues) {
      texts.push_back(*format_number_with_profile(profiles, tag, "plain", value));
    }
    const LocaleId locale = *parse_locale_id(tag);
    const NumberSymbols symbols = *load_number_symbols(locale, "number", "plain");
    const NumberParser parser = *build_number_parser(locale, "plain");
    std::vector<ExactDecimal> decimals;
    for (const std::string& value : kValues) decimals.push_back(*parse_exact_decimal(value));

    const double format = best_per_item([&] {
      for (const std::string& value : kValues) {
        sink += format_number_with_profile(profiles, tag, "plain", value)->size();
      }
    }, kValues.size());
    const double parse = best_per_item([&] {
      for (const std::string& text : texts) sink += parse_number_json(profiles, tag, "plain", text)->size();
    }, texts.size());
    const double format_core = best_per_item([&] {
      for (const ExactDecimal& decimal : decimals) sink += format_exact_decimal(symbols, decimal).size();
    }, decimals.size());
    const double parse_core = best_per_item([&] {
      for (const std::string& text : texts) sink += parse_localized_number(parser, text).error.size();
    }, texts.size());
    std::printf("%-8s %12.3f %12.3f %14.3f %14.3f\n", tag, format, parse, format_core, parse_core);
  }
  return sink == 0 ? 1 : 0;
}
