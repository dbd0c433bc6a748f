#include "locale/list_format.h"

#include <gtest/gtest.h>

#include <vector>

namespace dravo::i18n {
namespace {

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
  auto text = format_list_with_profile(profiles(), locale, profile, values);
  return text ? *text : std::string(text.error().code) + ": " + text.error().message;
}

TEST(ListFormatTest, Joins) {
  struct Case {
    std::string_view locale, profile;
    std::vector<std::string> values;
    std::string_view expected;
  };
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
  EXPECT_EQ(format("en_US", "And", {}), "I18N_FORMAT_PROFILE_UNKNOWN: unknown list format profile \"And\"");
  EXPECT_EQ(format("en_US", "and", {}),
            "I18N_FORMAT_LOCALE: invalid format locale \"en_US\": The given language subtag is invalid");
}

}  // namespace
}  // namespace dravo::i18n
