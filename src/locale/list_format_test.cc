/*
 * Tests format_list_with_profile against fixed expected texts, against its error messages, and
 * against ICU's own ListFormatter for every available locale, both list kinds and all three
 * widths. The profile map is rebuilt for each call, so no test depends on another's map, while the
 * library's kept formatter and joint data stay shared between calls.
 */
#include "locale/list_format.h"

#include <gtest/gtest.h>
#include <unicode/listformatter.h>
#include <unicode/locid.h>

#include <vector>

#include "locale/icu_locale.h"
#include "locale/locale_id.h"

namespace dravo::i18n {
namespace {

// Profile names are matched exactly, which is why the Errors test gets an unknown-profile error
// for "And".
ProfileMap<ListProfile> profiles() {
  ProfileMap<ListProfile> map;
  map["and"] = ListProfile{ListKind::kAnd, ListLength::kWide};
  map["or"] = ListProfile{ListKind::kOr, ListLength::kWide};
  map["and-short"] = ListProfile{ListKind::kAnd, ListLength::kShort};
  map["and-narrow"] = ListProfile{ListKind::kAnd, ListLength::kNarrow};
  return map;
}

// The text, or "CODE: message".
std::string format(std::string_view locale, std::string_view profile,
                   const std::vector<std::string>& values) {
  // Errors become "CODE: message" text, so successes and failures are checked with the same string
  // comparison.
  auto text = format_list_with_profile(profiles(), locale, profile, values);
  return text ? *text : std::string(text.error().code) + ": " + text.error().message;
}

TEST(ListFormatTest, Joins) {
  struct Case {
    std::string_view locale, profile;
    std::vector<std::string> values;
    std::string_view expected;
  };
  // An empty list gives "" and a single value comes back untouched, with its spaces and tab.
  // Pattern-like values such as "{0}" and "%s" are copied literally, and the Spanish cases check
  // that "e" replaces "y" only before a value starting with an "i" sound.
  const Case cases[] = {
      {"en", "and", {}, ""},
      {"en", "and", {" a\t"}, " a\t"},
      {"en", "and", {"a", "b"}, "a and b"},
      {"en", "and", {"a", "b", "c"}, "a, b, and c"},
      {"en", "and", {"a", "b", "c", "d"}, "a, b, c, and d"},
      {"en", "or", {"a", "b", "c"}, "a, b, or c"},
      {"en", "and-short", {"a", "b", "c"}, "a, b, & c"},
      {"en", "and-narrow", {"a", "b", "c"}, "a, b, c"},
      {"en", "and", {"{0}", "%s"}, "{0} and %s"},
      {"de", "and", {"a", "b", "c"}, "a, b und c"},
      // The connector depends on the following value.
      {"es", "and", {"Espa\u00f1a", "Italia"}, "Espa\u00f1a e Italia"},
      {"es", "and", {"agua", "hielo"}, "agua y hielo"},
      {"es", "and", {"agua", "fuego"}, "agua y fuego"},
      // No list data of its own: the fallback chain decides.
      {"en-AU", "and", {"a", "b"}, "a and b"},
      {"tlh", "and", {"a", "b"}, "a, b"},
      {"und", "or", {"a", "b"}, "a or b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format(c.locale, c.profile, c.values), c.expected) << c.locale << " " << c.profile;
  }
}

TEST(ListFormatTest, Errors) {
  // The profile is looked up before the locale, so an unknown profile is reported even though
  // "en_US" is not a valid locale. With a known profile, the underscore form fails the locale
  // check.
  EXPECT_EQ(format("en_US", "And", {}), "I18N_FORMAT_PROFILE_UNKNOWN: unknown list format profile \"And\"");
  EXPECT_EQ(format("en_US", "and", {}),
            "I18N_FORMAT_LOCALE: invalid format locale \"en_US\": The given language subtag is invalid");
}

// Lists are joined with the texts learned from ICU's formatter where they
// reproduce it; for every locale of the data, both kinds and all widths,
// the text must be the formatter's, also where a connector depends on the
// value after it.
TEST(ListFormatTest, JoinedTextIsTheFormattersText) {
  // These lists exercise joints that depend on the following value: Spanish "i"/"hi"/"o" starts,
  // digits, Hebrew next to Latin, empty values, a right-to-left mark, and a four-byte character.
  // Six values repeat the middle joint beyond the five markers the library learns from.
  const std::vector<std::vector<std::string>> lists = {
      {"a", "b"},           {"a", "b", "c"},      {"x", "y", "z", "w"},  {"1", "2", "3", "4", "5", "6"},
      {"Ana", "In\u00e9s"}, {"uno", "ocho"},      {"a", "hielo"},        {"a", "hijo", "Hugo"},
      {"a", "11"},          {"a", "b", "8"},      {"\u05e9\u05dc\u05d5\u05dd", "abc"},
      {"abc", "\u05e9\u05dc\u05d5\u05dd"},       {"", ""},              {"a\u200fb", "\U0001F600"}};
  const std::pair<ListKind, UListFormatterType> kinds[] = {{ListKind::kAnd, ULISTFMT_TYPE_AND},
                                                           {ListKind::kOr, ULISTFMT_TYPE_OR}};
  const std::pair<ListLength, UListFormatterWidth> widths[] = {
      {ListLength::kWide, ULISTFMT_WIDTH_WIDE},
      {ListLength::kShort, ULISTFMT_WIDTH_SHORT},
      {ListLength::kNarrow, ULISTFMT_WIDTH_NARROW}};
  // getAvailableLocales fills `available` with the count of entries in the returned array.
  int32_t available = 0;
  const icu::Locale* locales = icu::Locale::getAvailableLocales(available);
  for (int32_t l = 0; l < available; ++l) {
    UErrorCode status = U_ZERO_ERROR;
    const std::string tag = locales[l].toLanguageTag<std::string>(status);
    const auto locale = parse_locale_id(tag);
    // Tags that ICU cannot write or that the strict parser rejects are skipped rather than failed.
    if (U_FAILURE(status) || !locale) continue;
    for (const auto& [kind, icu_kind] : kinds) {
      for (const auto& [width, icu_width] : widths) {
        ProfileMap<ListProfile> map;
        map["p"] = ListProfile{kind, width};
        // The reference formatter is created directly from ICU, apart from the library's pool and
        // cache, so a wrong kept joint shows up as a text mismatch.
        std::unique_ptr<icu::ListFormatter> formatter(
            icu::ListFormatter::createInstance(to_icu_locale(*locale), icu_kind, icu_width, status));
        ASSERT_TRUE(U_SUCCESS(status)) << tag;
        for (const auto& list : lists) {
          std::vector<icu::UnicodeString> items;
          for (const std::string& value : list) items.push_back(icu::UnicodeString::fromUTF8(value));
          icu::UnicodeString joined;
          formatter->format(items.data(), static_cast<int32_t>(items.size()), joined, status);
          std::string expected;
          joined.toUTF8String(expected);
          // The locale is passed as the language tag text, so it goes through the library's own
          // locale lookup.
          const auto got = format_list_with_profile(map, tag, "p", list);
          ASSERT_TRUE(got) << tag;
          ASSERT_EQ(*got, expected) << tag << " " << static_cast<int>(kind) << " "
                                    << static_cast<int>(width);
        }
      }
    }
  }
}

}  // namespace
}  // namespace dravo::i18n
