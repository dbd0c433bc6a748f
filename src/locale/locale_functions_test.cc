/*
 * Checks locale canonicalisation, locale direction and the per-script direction lists against
 * fixed tables. The two helpers below turn each std::expected result into one string, so a single
 * EXPECT_EQ compares success values and error messages alike. Each row reports its input when it
 * fails.
 */
#include "locale/locale_functions.h"

#include <gtest/gtest.h>

namespace dravo::i18n {
namespace {

// Returns the canonical text, or the error text after an "error: " prefix, so tags and errors can
// share one expectation column.
std::string canonical(std::string_view text) {
  auto result = canonicalize_locale(text);
  return result ? *result : "error: " + result.error();
}

std::string direction(std::string_view text) {
  auto result = locale_direction(text);
  if (!result) return "error: " + result.error();
  // The result is an optional inside an expected. The outer check handles a parse error; an empty
  // optional, meaning no direction is known, becomes "none".
  return *result ? std::string(to_text(**result)) : "none";
}

TEST(LocaleFunctionsTest, Canonicalize) {
  // Rows cover case folding, deprecated codes such as "iw" and "in" that become "he" and "id", a
  // region alias ("YU" to "RS"), "art-lojban" to "jbo", and extensions that must pass through
  // unchanged.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"EN-us", "en-US"},
      {"iw", "he"},
      {"in-ID", "id-ID"},
      {"und", "und"},
      {"mo", "ro"},
      {"sh", "sr-Latn"},
      {"zh-hant-tw", "zh-Hant-TW"},
      {"art-lojban", "jbo"},
      {"de-DE-u-co-phonebk", "de-DE-u-co-phonebk"},
      {"en-u-ca-gregory-nu-latn", "en-u-ca-gregory-nu-latn"},
      {"en-x-private", "en-x-private"},
      {"und-x-private", "und-x-private"},
      {"sr-Cyrl-YU", "sr-Cyrl-RS"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(canonical(input), expected) << input;
}

TEST(LocaleFunctionsTest, Errors) {
  EXPECT_EQ(canonical(""), "error: locale must not be empty");
  EXPECT_EQ(direction(""), "error: locale must not be empty");
  EXPECT_EQ(canonical("en_US"),
            "error: invalid Unicode locale identifier \"en_US\": The given language subtag is invalid");
  EXPECT_EQ(direction("root"),
            "error: invalid Unicode locale identifier \"root\": The given language subtag is invalid");
  EXPECT_EQ(canonical("en-US-Latn"), "error: invalid Unicode locale identifier \"en-US-Latn\": Invalid subtag");
  EXPECT_EQ(canonical("en-u"), "error: invalid Unicode locale identifier \"en-u\": Invalid extension");
  // Everything after "-x-" is private use, so the later "a" and "u" are plain subtags and count as
  // no second extension.
  EXPECT_EQ(canonical("en-x-a-u-b"), "en-x-a-u-b");
  EXPECT_EQ(canonical("en-a-bc-a-de"),
            "error: invalid Unicode locale identifier \"en-a-bc-a-de\": Duplicated extension");
}

// ICU refuses a "-u-" extension with this many attributes; the language
// identifier is still canonicalised and the extension kept.
std::string many_attributes() {
  std::string text = "-u";
  // Forty attributes, "attr100" to "attr139", each seven characters and so within the 3 to 8 an
  // attribute may have, followed by one "nu" keyword.
  for (int i = 100; i < 140; ++i) text += "-attr" + std::to_string(i);
  return text + "-nu-arab";
}

TEST(LocaleFunctionsTest, LongExtensionsStillCanonicalised) {
  EXPECT_EQ(canonical("iw-IL" + many_attributes()), "he-IL" + many_attributes());
  EXPECT_EQ(direction("iw" + many_attributes()), "rtl");
}

TEST(LocaleFunctionsTest, Direction) {
  // Besides plain languages, rows use a script that decides the direction ("az-Arab") and regions
  // that decide it ("az-IQ", "und-IL", "pa-PK"). Scripts or regions that give no direction come
  // back as "none".
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"ar", "rtl"},      {"he", "rtl"},      {"fa", "rtl"},     {"iw", "rtl"},
      {"en", "ltr"},      {"ja", "ltr"},      {"zh", "ltr"},     {"az-Arab", "rtl"},
      {"az", "ltr"},      {"und", "none"},    {"und-IL", "rtl"}, {"en-Zzzz", "none"},
      {"az-IQ", "rtl"},   {"und-ZZ", "none"}, {"xyz", "none"},   {"xyz-IL", "rtl"},
      {"und-AQ", "ltr"},  {"ur-IN", "rtl"},   {"pa-PK", "rtl"},  {"pa", "ltr"},
      {"en-Brai", "none"}, {"und-Arab", "rtl"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(direction(input), expected) << input;
}

TEST(LocaleFunctionsTest, ScriptLists) {
  EXPECT_EQ(script_direction("Hebr"), LocaleDirection::kRightToLeft);
  EXPECT_EQ(script_direction("Zanb"), LocaleDirection::kLeftToRight);
  EXPECT_EQ(script_direction("Adlm"), LocaleDirection::kRightToLeft);
  EXPECT_EQ(script_direction("Zinh"), std::nullopt);
  EXPECT_EQ(script_direction("latn"), std::nullopt);  // the lists are case-sensitive
}

}  // namespace
}  // namespace dravo::i18n
