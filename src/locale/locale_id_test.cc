/*
 * Tests parse_locale_id, to_string, unicode_keyword, parse_format_locale and find_format_locale.
 * Most tests are tables of input text and the expected canonical text or error description. They
 * are fed through parsed, which turns both outcomes into one string.
 */
#include "locale/locale_id.h"

#include <gtest/gtest.h>

namespace dravo::i18n {
namespace {

// The canonical text, or the error description.
std::string parsed(std::string_view text) {
  auto locale = parse_locale_id(text);
  return locale ? to_string(*locale) : "error: " + std::string(describe(locale.error()));
}

TEST(LocaleIdTest, CanonicalForms) {
  // Rows show each normalisation: case by subtag kind, variants sorted with "1994" first,
  // attributes and keywords sorted and deduplicated, and a two-character subtag after "nu" read as
  // its own key ("nu-ab" to "ab-nu"). Other extensions are ordered by singleton with digits first,
  // and private use is lowered but kept in order.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"en", "en"},
      {"EN-us", "en-US"},
      {"und", "und"},
      {"zh-hant-tw", "zh-Hant-TW"},
      {"es-419", "es-419"},
      {"sl-rozaj-biske-1994", "sl-1994-biske-rozaj"},
      {"de-CH-1901", "de-CH-1901"},
      {"abcdefgh", "abcdefgh"},
      {"en-u-NU-arab", "en-u-nu-arab"},
      {"en-u-nu-arab-ca-gregory", "en-u-ca-gregory-nu-arab"},
      {"en-u-attr-kn", "en-u-attr-kn"},
      {"en-u-nu-ab", "en-u-ab-nu"},
      {"en-u-nu-thai-nu-arab", "en-u-nu-thai"},  // the first of equal keys wins
      {"en-u-foo-bar-foo", "en-u-bar-foo"},
      {"en-u-ca-islamic-civil", "en-u-ca-islamic-civil"},
      {"en-x-Private-a", "en-x-private-a"},
      {"en-z-zz-a-aa-0-000", "en-0-000-a-aa-z-zz"},
      {"en-t-DE-latn-DE-h0-hybrid", "en-t-de-latn-de-h0-hybrid"},
      {"en-t-m0-ungegn-d0-latn", "en-t-d0-latn-m0-ungegn"},
      {"en-u-nu-arab-t-de-a-bc", "en-a-bc-t-de-u-nu-arab"},
      {"en-US-x-u-nu-arab", "en-US-x-u-nu-arab"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(parsed(input), expected) << input;
}

TEST(LocaleIdTest, Errors) {
  // Grouped by the error reached: first-subtag failures, then malformed or misplaced subtags after
  // the language, then malformed extensions, then a singleton repeated in either case.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "The given language subtag is invalid"},
      {"en_US", "The given language subtag is invalid"},
      {"root", "The given language subtag is invalid"},
      {"i-klingon", "The given language subtag is invalid"},
      {"x-private", "The given language subtag is invalid"},
      {"Latn-US", "The given language subtag is invalid"},
      {"e", "The given language subtag is invalid"},
      {"abcdefghi", "The given language subtag is invalid"},
      {"en1", "The given language subtag is invalid"},
      {"-en", "The given language subtag is invalid"},
      {"en-", "Invalid subtag"},
      {"en--US", "Invalid subtag"},
      {"en-US-Latn", "Invalid subtag"},
      {"en-Latn-Latn", "Invalid subtag"},
      {"en-US-GB", "Invalid subtag"},
      {"zh-min-nan", "Invalid subtag"},
      {"en-toolongvariant", "Invalid subtag"},
      {"en-fonipa-fonipa", "Invalid subtag"},
      {"en-U$", "Invalid subtag"},
      {"en-é", "Invalid subtag"},
      {"en-u", "Invalid extension"},
      {"en-u-", "Invalid extension"},
      {"en-u-nu-", "Invalid extension"},
      {"en-u-nu--arab", "Invalid extension"},
      {"en-u-n1", "Invalid extension"},
      {"en-u-nu-a1", "Invalid extension"},
      {"en-u-abcdefghi", "Invalid extension"},
      {"en-u-nu-abcdefghi", "Invalid extension"},
      {"en-t", "Invalid extension"},
      {"en-t-h0", "Invalid extension"},
      {"en-t-en-fonipa-fonipa", "Invalid extension"},
      {"en-a", "Invalid extension"},
      {"en-a-b", "Invalid extension"},
      {"en-a-x", "Invalid extension"},
      {"en-x", "Invalid extension"},
      {"en-x-abcdefghi", "Invalid extension"},
      {"en-u-nu-arab-u-ca-gregory", "Duplicated extension"},
      {"en-a-bc-A-de", "Duplicated extension"},
      {"en-t-de-t-fr", "Duplicated extension"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(parsed(input), "error: " + std::string(expected)) << input;
  }
}

TEST(LocaleIdTest, UnicodeKeyword) {
  // "NU" is lowered on parse. "kn" has no type and yields an empty string rather than nothing. An
  // absent key, or a locale with no -u- extension, yields nullopt.
  auto locale = parse_locale_id("ar-EG-u-ca-islamic-NU-latn-kn");
  ASSERT_TRUE(locale);
  EXPECT_EQ(unicode_keyword(*locale, "nu"), "latn");
  EXPECT_EQ(unicode_keyword(*locale, "kn"), "");
  EXPECT_EQ(unicode_keyword(*locale, "ca"), "islamic");
  EXPECT_EQ(unicode_keyword(*locale, "co"), std::nullopt);
  EXPECT_EQ(unicode_keyword(*parse_locale_id("en"), "nu"), std::nullopt);
}

TEST(LocaleIdTest, FormatLocaleError) {
  // The second check shows that the quoted text escapes a tab as \t in the message.
  auto error = parse_format_locale("en_US").error();
  EXPECT_EQ(error.code, "I18N_FORMAT_LOCALE");
  EXPECT_EQ(error.message, "invalid format locale \"en_US\": The given language subtag is invalid");
  EXPECT_EQ(parse_format_locale("en\t").error().message,
            "invalid format locale \"en\\t\": The given language subtag is invalid");
}

// The kept form of a locale text is what reading it gives, on the first
// use and on later ones; failures are reported again each time.
TEST(LocaleIdTest, FoundFormatLocaleIsTheParsedOne) {
  // The second round repeats the same texts, so valid ones come from the cache and must still
  // equal a fresh parse, and invalid ones must give the same message both times.
  for (int round = 0; round < 2; ++round) {
    // Mixed-case and private-use inputs show the kept text is the canonical form, not the text as
    // written.
    for (const char* text : {"EN-us-u-NU-arab", "de", "ar-EG-x-Private", "th-u-ca-buddhist"}) {
      auto found = find_format_locale(text);
      ASSERT_TRUE(found) << text;
      EXPECT_EQ((*found)->text, to_string(*parse_locale_id(text))) << text;
      EXPECT_EQ(to_string((*found)->id), (*found)->text) << text;
    }
    for (const char* text : {"en_US", "", "en-u-nu-arab-u-ca-gregory"}) {
      auto found = find_format_locale(text);
      ASSERT_FALSE(found) << text;
      EXPECT_EQ(found.error().message, parse_format_locale(text).error().message) << text;
    }
  }
}

}  // namespace
}  // namespace dravo::i18n
