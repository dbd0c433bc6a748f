#include "locale/number_symbols.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include "locale/exact_decimal.h"
#include "locale/number_format.h"
#include "locale/number_parse.h"

namespace dravo::i18n {
namespace {

// What ICU's own default formatter writes for a value it can hold exactly.
std::string icu_format(const icu::Locale& locale, const char* value, bool always_sign) {
  UErrorCode status = U_ZERO_ERROR;
  auto formatter = icu::number::NumberFormatter::withLocale(locale);
  if (always_sign) formatter = formatter.sign(UNUM_SIGN_ALWAYS);
  std::string out;
  formatter.formatDecimal(value, status).toString(status).toUTF8String(out);
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  return out;
}

// Over every locale that ICU ships, our digit writer agrees with ICU's
// formatter on values short enough for it (symbols, digits, sign affixes,
// grouping sizes and minimum grouping all come out the same), and the
// strict parser reads every formatted text back to the value's digits.
TEST(NumberSymbolsTest, AgreesWithIcuFormatterForEveryLocale) {
  const char* const values[] = {"-1234567.25", "1234", "12345", "123456789", "0.5", "-0.125", "7"};
  int32_t count = 0;
  const icu::Locale* locales = icu::Locale::getAvailableLocales(count);
  ASSERT_GT(count, 500);
  for (int32_t i = 0; i < count; ++i) {
    UErrorCode status = U_ZERO_ERROR;
    const std::string tag = locales[i].toLanguageTag<std::string>(status);
    auto locale = parse_locale_id(tag);
    ASSERT_TRUE(locale) << tag;
    auto symbols = load_number_symbols(*locale, "number", "p");
    ASSERT_TRUE(symbols) << tag << ": " << symbols.error().message;
    auto parser = build_number_parser(*locale, "p");
    ASSERT_TRUE(parser) << tag;
    const icu::Locale icu_locale = icu::Locale::forLanguageTag(tag, status);
    for (const char* value : values) {
      const std::string text = format_exact_decimal(*symbols, *parse_exact_decimal(value));
      EXPECT_EQ(text, icu_format(icu_locale, value, false)) << tag << " " << value;
      EXPECT_EQ(parse_localized_number(*parser, text).value, value) << tag << " " << text;
    }
    EXPECT_EQ(format_exact_decimal(*symbols, *parse_exact_decimal("+42")),
              icu_format(icu_locale, "42", true))
        << tag;
  }
}

TEST(NumberSymbolsTest, NumberingSystemResolution) {
  struct Case {
    std::string_view locale;
    std::string_view system;
    std::string_view one;
  };
  const Case cases[] = {
      {"en", "latn", "1"},
      {"ar-EG", "arab", "\u0661"},
      {"ar-EG-u-nu-latn", "latn", "1"},
      {"fa", "arabext", "\u06f1"},
      {"en-u-nu-thai", "thai", "\u0e51"},
      {"en-u-nu-zzzz", "latn", "1"},  // unknown: the default
      {"he-u-nu-hebr", "latn", "1"},  // algorithmic: the default
      {"hi-u-nu-deva", "deva", "\u0967"},
      // No symbols for it in the data: the default symbols, its digits.
      {"en-u-nu-mathbold", "latn", "\U0001d7cf"},
  };
  for (const Case& c : cases) {
    auto symbols = load_number_symbols(*parse_locale_id(c.locale), "number", "p");
    ASSERT_TRUE(symbols) << c.locale;
    EXPECT_EQ(symbols->numbering_system, c.system) << c.locale;
    EXPECT_EQ(symbols->digits[1], c.one) << c.locale;
  }
}

}  // namespace
}  // namespace dravo::i18n
