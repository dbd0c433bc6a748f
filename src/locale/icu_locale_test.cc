/*
 * Tests to_icu_locale. A fixture makes German ICU's default locale, so a locale without data would
 * produce German output if it fell back to the default. The cases check the ICU names produced for
 * keyword values, and check that number and list formatting for such locales follow the root.
 */
#include "locale/icu_locale.h"

#include <gtest/gtest.h>

#include <vector>

#include "locale/list_format.h"
#include "locale/number_format.h"

namespace dravo::i18n {
namespace {

// Makes German the process's default locale for one test.
class GermanDefaultLocale : public ::testing::Test {
 protected:
  // The previous default is saved before it is replaced so that TearDown can restore it for later
  // tests.
  void SetUp() override {
    saved_ = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("de"), status);
  }
  void TearDown() override {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(saved_, status);
  }

 private:
  icu::Locale saved_;
};

TEST_F(GermanDefaultLocale, LocalesWithoutDataUseTheRoot) {
  // tlh has no data, so it becomes the root, whose name is empty; its keywords are carried over
  // onto the root.
  EXPECT_STREQ(to_icu_locale(*parse_locale_id("tlh")).getName(), "");
  EXPECT_STREQ(to_icu_locale(*parse_locale_id("tlh-u-nu-arab")).getName(), "@numbers=arab");
  // en-XX keeps its own name because en has data on its chain, so no default-locale warning
  // arises.
  EXPECT_STREQ(to_icu_locale(*parse_locale_id("en-XX")).getName(), "en_XX");
  EXPECT_STREQ(to_icu_locale(*parse_locale_id("en"), "arab").getName(), "en@numbers=arab");

  ProfileMap<NumberProfile> numbers;
  numbers["n"] = NumberProfile{};
  // The root's separators give "1,234.5" for tlh while de gives "1.234,5", showing that the German
  // default did not leak into a locale without data.
  EXPECT_EQ(*format_number_with_profile(numbers, "tlh", "n", "1234.5"), "1,234.5");
  EXPECT_EQ(*format_number_with_profile(numbers, "de", "n", "1234.5"), "1.234,5");
  ProfileMap<ListProfile> lists;
  lists["and"] = ListProfile{};
  const std::vector<std::string> values = {"a", "b"};
  EXPECT_EQ(*format_list_with_profile(lists, "tlh", "and", values), "a, b");
}

struct KeywordCase {
  const char* locale;
  const char* icu_name;
};

// A keyword whose value the data lacks is left out, as if it were absent.
TEST(ToIcuLocale, KeepsOnlyKeywordValuesTheDataHas) {
  // Expected names use ICU's legacy keys (numbers, hours, calendar) and show rg values
  // upper-cased.
  const KeywordCase cases[] = {
      {"en-u-nu-arab", "en@numbers=arab"},
      {"en-u-nu-xxxx", "en"},
      {"en-u-nu-roman", "en"},
      {"en-u-nu-latn-xxxx", "en"},
      {"en-u-hc-h23", "en@hours=h23"},
      {"en-u-hc-h99", "en"},
      {"en-u-rg-uszzzz", "en@rg=USZZZZ"},
      {"en-u-rg-GBzzzz", "en@rg=GBZZZZ"},
      {"en-u-rg-xxzzzz", "en"},
      {"en-u-rg-zzzzzz", "en"},
      {"en-u-rg-usa", "en"},
      {"en-u-rg", "en"},  // read as "yes", which is no region
      {"en-u-ca-xxxx", "en@calendar=xxxx"},  // the data ignores it by itself
  };
  for (const KeywordCase& c : cases) {
    EXPECT_STREQ(to_icu_locale(*parse_locale_id(c.locale)).getName(), c.icu_name) << c.locale;
  }
  // The explicit numbering system replaces the tag's "nu" before the keyword filter runs, so a
  // usable system wins over an unusable one.
  EXPECT_STREQ(to_icu_locale(*parse_locale_id("en-u-nu-xxxx"), "thai").getName(), "en@numbers=thai");
  EXPECT_TRUE(is_decimal_numbering_system("hanidec"));
  // jpan is expected to be rejected as not a decimal numbering system.
  EXPECT_FALSE(is_decimal_numbering_system("jpan"));
  // An empty name is refused before ICU is asked.
  EXPECT_FALSE(is_decimal_numbering_system(""));
}

}  // namespace
}  // namespace dravo::i18n
