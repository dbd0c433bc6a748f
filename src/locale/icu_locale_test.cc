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
  EXPECT_STREQ(to_icu_locale(*parse_locale_id("tlh")).getName(), "");
  EXPECT_STREQ(to_icu_locale(*parse_locale_id("tlh-u-nu-arab")).getName(), "@numbers=arab");
  EXPECT_STREQ(to_icu_locale(*parse_locale_id("en-XX")).getName(), "en_XX");
  EXPECT_STREQ(to_icu_locale(*parse_locale_id("en"), "arab").getName(), "en@numbers=arab");

  ProfileMap<NumberProfile> numbers;
  numbers["n"] = NumberProfile{};
  EXPECT_EQ(*format_number_with_profile(numbers, "tlh", "n", "1234.5"), "1,234.5");
  EXPECT_EQ(*format_number_with_profile(numbers, "de", "n", "1234.5"), "1.234,5");
  ProfileMap<ListProfile> lists;
  lists["and"] = ListProfile{};
  const std::vector<std::string> values = {"a", "b"};
  EXPECT_EQ(*format_list_with_profile(lists, "tlh", "and", values), "a, b");
}

}  // namespace
}  // namespace dravo::i18n
