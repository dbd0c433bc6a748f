/*
 * Checks that adopt_digit_number_format leaves a SimpleDateFormat's output unchanged. The same
 * instants are formatted by an untouched formatter and an adopted clone, across locales, numbering
 * systems, calendars, styles and explicit patterns. It also checks that a pattern whose field has
 * its own number format is refused. Every formatter runs in GMT, so the texts do not depend on the
 * machine's zone.
 */
#include "locale/date_digits.h"

#include <gtest/gtest.h>
#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>
#include <string>

namespace dravo::i18n {
namespace {

std::unique_ptr<icu::SimpleDateFormat> pattern_format(const char* locale, const char16_t* pattern) {
  UErrorCode status = U_ZERO_ERROR;
  auto format = std::make_unique<icu::SimpleDateFormat>(
      icu::UnicodeString(pattern), icu::Locale::forLanguageTag(locale, status), status);
  EXPECT_TRUE(U_SUCCESS(status));
  format->setTimeZone(*icu::TimeZone::getGMT());
  return format;
}

// createDateTimeInstance returns a DateFormat; ownership passes to the returned SimpleDateFormat
// pointer through release, so the object is freed once.
std::unique_ptr<icu::SimpleDateFormat> style_format(const char* locale, icu::DateFormat::EStyle style) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
      style, style, icu::Locale::forLanguageTag(locale, status)));
  auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get());
  EXPECT_NE(simple, nullptr) << locale;
  format.release();
  simple->setTimeZone(*icu::TimeZone::getGMT());
  return std::unique_ptr<icu::SimpleDateFormat>(simple);
}

// Texts of both formatters over instants from year -190 to 9999.
void expect_same_texts(const icu::SimpleDateFormat& expected, const icu::SimpleDateFormat& actual,
                       const std::string& label) {
  // One status runs through the whole loop, so a failure at any step stays failed when asserted.
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> calendar(expected.getCalendar()->clone());
  // Each step adds about 1009.7 days plus 3723017 ms, so the date fields and the hour, minute,
  // second and millisecond all change from one probe to the next.
  for (double millis = -68000.0 * 86400000; millis < 253402300799000.0;
       millis += 86400000.0 * 1009.7 + 3723017) {
    calendar->setTime(millis, status);
    icu::UnicodeString want, got;
    expected.format(*calendar, want, nullptr, status);
    actual.format(*calendar, got, nullptr, status);
    ASSERT_TRUE(U_SUCCESS(status));
    std::string want_text, got_text;
    ASSERT_EQ(want.toUTF8String(want_text), got.toUTF8String(got_text)) << label;
  }
}

// Numbering systems of contiguous and scattered digits, calendars of other
// eras, and widths that pad and cut ("yy" keeps the last two digits).
TEST(DateDigitsTest, AdoptedFormatWritesWhatTheFormatterWrote) {
  for (const char* locale : {"en", "de", "ja", "ar-EG", "th", "fa", "my", "bn", "mr",
                             "zh-u-nu-hanidec", "en-u-ca-islamic-umalqura", "ar-u-ca-persian"}) {
    for (const auto style : {icu::DateFormat::kShort, icu::DateFormat::kMedium,
                             icu::DateFormat::kLong, icu::DateFormat::kFull}) {
      auto original = style_format(locale, style);
      std::unique_ptr<icu::SimpleDateFormat> adopted(original->clone());
      // The result is not checked here: where adoption is refused the clone is untouched and must
      // still match.
      adopt_digit_number_format(*adopted);
      expect_same_texts(*original, *adopted, std::string(locale) + " " + std::to_string(style));
    }
  }
  for (const char16_t* pattern : {u"yy.M.d H:m:s", u"yyyy-MM-dd HH:mm:ss.SSS", u"yyyyy u D",
                                  u"h K k a", u"Y w W F"}) {
    for (const char* locale : {"en", "ar-EG", "zh-u-nu-hanidec"}) {
      auto original = pattern_format(locale, pattern);
      std::unique_ptr<icu::SimpleDateFormat> adopted(original->clone());
      // Plain patterns must be adopted, so the comparison exercises the new formatter, including
      // the cutting of "yy" and the padding of "SSS" and "yyyyy".
      EXPECT_TRUE(adopt_digit_number_format(*adopted)) << locale;
      expect_same_texts(*original, *adopted, locale);
    }
  }
}

// A field with a number formatter of its own would lose it.
TEST(DateDigitsTest, FieldNumberFormatsAreKept) {
  UErrorCode status = U_ZERO_ERROR;
  // The override gives the year field its own number format, which adoption would drop, so
  // adoption must refuse.
  icu::SimpleDateFormat format(u"y MMMM d", u"y=jpanyear",
                               icu::Locale::forLanguageTag("ja-u-ca-japanese", status), status);
  ASSERT_TRUE(U_SUCCESS(status));
  EXPECT_FALSE(adopt_digit_number_format(format));
}

}  // namespace
}  // namespace dravo::i18n
