// Fuzzes strict percent parsing and percent formatting.
// The first byte picks a locale and the affix mode; the rest is the text.
// Properties checked beyond "no crash, no hang":
//   - every parse result is valid with an exact decimal value, or carries a
//     token, and its JSON can be written;
//   - a ratio that reads as an exact decimal is formatted as a percent, and
//     the formatted text parses strictly back to the same ratio (write and
//     read agree).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "locale/exact_decimal.h"
#include "locale/percent_format.h"
#include "locale/percent_parse.h"

namespace {

using namespace dravo::i18n;

void check(bool condition) {
  if (!condition) std::abort();
}

constexpr std::string_view kLocales[] = {"en", "de", "fr",  "ar-EG", "fa",  "he",
                                         "tr", "hi", "sv",  "de-CH", "und", "ar-EG-u-nu-latn"};

struct LocaleData {
  PercentParser parser;
  PercentFormatter formatter;
};

// Building per input would make the fuzzer crawl; the data is fixed per
// locale anyway.
const LocaleData& data_for(std::string_view tag) {
  static std::map<std::string_view, LocaleData> cache;
  auto it = cache.find(tag);
  if (it != cache.end()) return it->second;
  const LocaleId locale = *parse_locale_id(tag);
  return cache[tag] = {*build_percent_parser(locale, "fuzz"),
                       *build_percent_formatter(locale, "percent", "fuzz")};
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

// The value without typed zeros that do not change it: "-000.50" -> "-0.5".
std::string canonical(const ExactDecimal& value) {
  std::string text = decimal_to_plain_string(value);
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  const size_t digits = text.starts_with('-') ? 1 : 0;
  while (text.size() > digits + 1 && text[digits] == '0' && text[digits + 1] != '.') {
    text.erase(digits, 1);
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  const uint8_t selector = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const LocaleData& locale = data_for(kLocales[selector % std::size(kLocales)]);
  const PercentAffix affix = selector & 0x80 ? PercentAffix::kOmit : PercentAffix::kRequired;

  check_result(parse_percent(locale.parser, affix, text));

  auto ratio = parse_exact_decimal(text);
  if (!ratio) return 0;
  auto number = ratio_to_percent(*ratio);
  if (!number) return 0;
  const std::string formatted = apply_arabic_percent_sign(
      write_percent(locale.formatter, *number, PercentDisplay::kStandard),
      locale.parser.numbers.numbering_system);
  const NumberParseResult back = parse_percent(locale.parser, PercentAffix::kRequired, formatted);
  check(back.state == ParseState::kValid);
  check(canonical(*parse_exact_decimal(*back.value)) == canonical(*ratio));
  return 0;
}
