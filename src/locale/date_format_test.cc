/*
 * Tests the date, time and date-time formatting functions against small fixed profile maps. The
 * helpers rebuild those maps on each call and pass the result through result_text, so each
 * expectation compares either the formatted text or the "CODE: message" of an error. The cases
 * cover lengths, locale calendars and digits, field ranges, the order in which errors win, leap
 * seconds, and the naming and checking of time zones.
 */
#include "common/quote_text.h"
#include "locale/date_format.h"

#include <gtest/gtest.h>

#include "locale/temporal_test_support.h"

namespace dravo::i18n {
namespace {

using namespace testing;

// Three date lengths under lower-case names; "Medium" with a capital M is therefore unknown.
ProfileMap<DateProfile> date_profiles() {
  ProfileMap<DateProfile> map;
  map["short"] = {TemporalLength::kShort, std::nullopt};
  map["medium"] = {TemporalLength::kMedium, std::nullopt};
  map["long"] = {TemporalLength::kLong, std::nullopt};
  return map;
}

ProfileMap<TimeProfile> time_profiles() {
  ProfileMap<TimeProfile> map;
  map["short"] = {TemporalLength::kShort, std::nullopt};
  map["medium"] = {TemporalLength::kMedium, std::nullopt};
  return map;
}

// "plain" names no zone, so its zone arguments are ignored; the two zone profiles make the zone
// identifier and offset get checked.
ProfileMap<DateTimeProfile> datetime_profiles() {
  ProfileMap<DateTimeProfile> map;
  map["plain"] = {TemporalLength::kMedium, TimeZoneNameStyle::kNone, std::nullopt};
  map["zone_short"] = {TemporalLength::kShort, TimeZoneNameStyle::kShort, std::nullopt};
  map["zone_long"] = {TemporalLength::kLong, TimeZoneNameStyle::kLong, std::nullopt};
  return map;
}

std::string date(std::string_view locale, std::string_view profile, int32_t year, uint8_t month,
                 uint8_t day) {
  return result_text(format_date_with_profile(date_profiles(), locale, profile, year, month, day));
}

std::string time(std::string_view locale, std::string_view profile, uint8_t hour, uint8_t minute,
                 uint8_t second, uint32_t nanosecond = 0) {
  return result_text(
      format_time_with_profile(time_profiles(), locale, profile, hour, minute, second, nanosecond));
}

// The locale comes last and defaults to "en" so that most date-time cases can omit it.
std::string datetime(std::string_view profile, const IsoDate& d, const TimeOfDay& t,
                     const ZoneArguments& zone, std::string_view locale = "en") {
  return result_text(
      format_datetime_with_profile(datetime_profiles(), locale, profile, d, t, zone));
}

TEST(DateFormatTest, LengthsAndLocales) {
  EXPECT_EQ(date("en", "short", 1987, 11, 23), "11/23/87");
  EXPECT_EQ(date("en", "medium", 1987, 11, 23), "Nov 23, 1987");
  EXPECT_EQ(date("en", "long", 1987, 11, 23), "November 23, 1987");
  EXPECT_EQ(date("de", "medium", 1987, 11, 23), "23.11.1987");
  EXPECT_EQ(date("ja", "long", 1987, 11, 23), "1987年11月23日");
  // The locale's calendar and digits; the ISO date is converted.
  EXPECT_EQ(date("th", "medium", 1987, 11, 23), "23 พ.ย. 2530");
  EXPECT_EQ(date("fa", "long", 1987, 11, 23), "۲ آذر ۱۳۶۶");
  EXPECT_EQ(date("en-u-ca-buddhist", "medium", 1987, 11, 23), "Nov 23, 2530 BE");
  // A tag whose "-u-" attributes ICU refuses keeps its calendar.
  EXPECT_EQ(date("en-u-aaa-bbb-ccc-ddd-eee-fff-ggg-hhh-iii-jjj-kkk-lll-mmm-nnn-ooo-ppp-ca-buddhist",
                 "medium", 1987, 11, 23),
            "Nov 23, 2530 BE");
  EXPECT_EQ(date("ar-EG", "long", 1987, 11, 23), "٢٣ نوفمبر ١٩٨٧");
  // Proleptic Gregorian: no Julian calendar before 1582.
  EXPECT_EQ(date("en", "medium", 1000, 1, 1), "Jan 1, 1000");
  EXPECT_EQ(date("en", "medium", 1582, 10, 10), "Oct 10, 1582");
}

TEST(DateFormatTest, DateRanges) {
  const std::string value = "I18N_DATE_VALUE: ";
  EXPECT_EQ(date("en", "medium", 2000, 2, 29), "Feb 29, 2000");
  EXPECT_EQ(date("en", "medium", 2024, 2, 29), "Feb 29, 2024");
  // 1900 is divisible by 100 but not by 400, so it is not a leap year and February ends at 28.
  EXPECT_EQ(date("en", "medium", 1900, 2, 29),
            value + "The day = 29 argument is out of range 1..=28");
  EXPECT_EQ(date("en", "medium", 2023, 2, 29),
            value + "The day = 29 argument is out of range 1..=28");
  EXPECT_EQ(date("en", "medium", 2024, 4, 31),
            value + "The day = 31 argument is out of range 1..=30");
  EXPECT_EQ(date("en", "medium", 9999, 12, 31), "Dec 31, 9999");
  EXPECT_EQ(date("en", "medium", -9999, 1, 1), "Jan 1, 10000 BC");
  EXPECT_EQ(date("en", "medium", 10000, 1, 1),
            value + "The year = 10000 argument is out of range -9999..=9999");
  // Year 10000 and month 0 are both bad; the year is checked first, so only its error is reported.
  EXPECT_EQ(date("en", "medium", 10000, 0, 1),
            value + "The year = 10000 argument is out of range -9999..=9999");
  EXPECT_EQ(date("en", "medium", 2024, 0, 1),
            value + "The month = 0 argument is out of range 1..=12");
  // Month 13 fails before the day of 0 is looked at.
  EXPECT_EQ(date("en", "medium", 2024, 13, 0),
            value + "The month = 13 argument is out of range 1..=12");
  // The day's bound is 31 because January has 31 days.
  EXPECT_EQ(date("en", "medium", 2024, 1, 0),
            value + "The day = 0 argument is out of range 1..=31");
  // Years before the era show the era: year 0 is 1 BC, never "1".
  EXPECT_EQ(date("en", "medium", 0, 1, 1), "Jan 1, 1 BC");
  EXPECT_EQ(date("en", "short", -1, 1, 1), "1/1/2 BC");
  EXPECT_EQ(date("en", "medium", 1, 1, 1), "Jan 1, 1");
  EXPECT_EQ(date("ja", "medium", 0, 1, 1), "紀元前1/01/01");
  EXPECT_EQ(datetime("plain", {0, 1, 1}, {13, 47, 59, 0}, {}), "Jan 1, 1 BC, 1:47:59\u202fPM");
  // Leap years before year 1 follow the same rule.
  EXPECT_EQ(date("en", "medium", 0, 2, 29).substr(0, 4), "Feb ");
  // Year -100 is divisible by 100 but not by 400, so it is not leap.
  EXPECT_EQ(date("en", "medium", -100, 2, 29),
            value + "The day = 29 argument is out of range 1..=28");
}

TEST(DateFormatTest, ProfileAndLocaleErrors) {
  EXPECT_EQ(date("en", "Medium", 2024, 1, 1),
            "I18N_FORMAT_PROFILE_UNKNOWN: unknown date format profile \"Medium\"");
  // The profile is checked before the locale, the locale before the fields.
  EXPECT_EQ(date("en_US", "nope", 2024, 13, 1),
            "I18N_FORMAT_PROFILE_UNKNOWN: unknown date format profile \"nope\"");
  // With a valid profile, the locale error wins over the month of 13.
  EXPECT_EQ(date("en_US", "medium", 2024, 13, 1),
            "I18N_FORMAT_LOCALE: invalid format locale \"en_US\": The given language subtag is "
            "invalid");
  EXPECT_EQ(time("en", "long", 1, 2, 3),
            "I18N_FORMAT_PROFILE_UNKNOWN: unknown time format profile \"long\"");
  EXPECT_EQ(datetime("x", {}, {}, {}),
            "I18N_FORMAT_PROFILE_UNKNOWN: unknown datetime format profile \"x\"");
  EXPECT_EQ(datetime("plain", {}, {}, {}, "en-u"),
            "I18N_FORMAT_LOCALE: invalid format locale \"en-u\": Invalid extension");
  // Keywords that the data does not know are ignored, as numbers ignore them.
  EXPECT_EQ(datetime("plain", {}, {}, {}, "en-u-nu"), datetime("plain", {}, {}, {}, "en"));
  EXPECT_EQ(datetime("plain", {}, {}, {}, "en-u-nu-hebr"), datetime("plain", {}, {}, {}, "en"));
  EXPECT_EQ(datetime("plain", {}, {}, {}, "en-u-ca-xyz-hc-xx"),
            datetime("plain", {}, {}, {}, "en"));
  EXPECT_EQ(datetime("plain", {}, {}, {}, "en-u-hc-h23tn-hcz-h23-rg-abcdefgh-abcdefgh"),
            datetime("plain", {}, {}, {}, "en"));
  // A malformed "hc" value leaves the English 12-hour clock in place.
  EXPECT_EQ(time("en-u-hc-h23tn-hcz-h23", "short", 13, 47, 0), "1:47\u202fPM");
  EXPECT_EQ(date("en-u-nu-arab", "short", 1987, 1, 2), "١/٢/٨٧");
  // Extensions that do not bear on dates and many variants make ICU's
  // locale names too long for it; they are left out.
  const std::string long_extension =
      "ar-RE-g-n95hhc-h3nu-nurg2atn-hcjnu-l1atn-hcj-n23n-hcj-n0cjnu-lg2atn-hcjnu-atn-hcj-n95hhc-"
      "hnu-nurg1atn-hcjnu-l1atn-hcj-n23n-hcj-n03hhc-h23l1atn-hcj-n23n-hcj-n03hhc-h23";
  // The extension and the variant list are long enough that they must be dropped; the result must
  // equal the bare "ar-RE" output.
  EXPECT_EQ(date(long_extension, "long", 1987, 11, 23), date("ar-RE", "long", 1987, 11, 23));
  std::string many_variants = "ar-RE";
  for (char c = 'a'; c <= 'u'; ++c) many_variants += std::string("-abcdefg") + c;
  // The variants are dropped here too, but "-u-nu-latn" after them still applies.
  EXPECT_EQ(time(many_variants + "-u-nu-latn", "medium", 13, 47, 59), "13:47:59");
  // A locale without data of its own is written as the root locale, whatever
  // the process environment names.
  EXPECT_EQ(date("zz", "medium", 1987, 11, 23), date("und", "medium", 1987, 11, 23));
  EXPECT_EQ(datetime("plain", {1987, 11, 23}, {13, 47, 59, 0}, {}, "zz-u-ca-buddhist"),
            datetime("plain", {1987, 11, 23}, {13, 47, 59, 0}, {}, "und-u-ca-buddhist"));
}

TEST(DateFormatTest, Times) {
  EXPECT_EQ(time("en", "short", 13, 47, 59), "1:47\u202fPM");
  EXPECT_EQ(time("en", "medium", 13, 47, 59), "1:47:59\u202fPM");
  EXPECT_EQ(time("de", "medium", 0, 5, 9), "00:05:09");
  EXPECT_EQ(time("en-u-hc-h23", "short", 13, 47, 0), "13:47");
  // A leap second is shown as such and does not roll into the next minute.
  EXPECT_EQ(time("de", "medium", 23, 59, 60), "23:59:60");
  // Nanoseconds are not shown at medium length, and 999999999 does not round up into the next
  // second.
  EXPECT_EQ(time("de", "medium", 23, 59, 59, 999999999), "23:59:59");
  const std::string value = "I18N_TIME_VALUE: ";
  // The time field names are capitalised in these messages, unlike the date fields.
  EXPECT_EQ(time("en", "short", 24, 0, 0), value + "The Hour = 24 argument is out of range 0..=23");
  EXPECT_EQ(time("en", "short", 0, 60, 0),
            value + "The Minute = 60 argument is out of range 0..=59");
  EXPECT_EQ(time("en", "short", 0, 0, 61),
            value + "The Second = 61 argument is out of range 0..=60");
  EXPECT_EQ(time("en", "short", 0, 0, 0, 1000000000),
            value + "The Nanosecond = 1000000000 argument is out of range 0..=999999999");
  // 4294967295 is the largest uint32_t; it is reported as given, with no wrap-around.
  EXPECT_EQ(time("en", "short", 0, 0, 0, 4294967295),
            value + "The Nanosecond = 4294967295 argument is out of range 0..=999999999");
}

TEST(DateFormatTest, DateTimes) {
  const IsoDate d{1987, 11, 23};
  const TimeOfDay t{13, 47, 59, 0};
  EXPECT_EQ(datetime("plain", d, t, {}), "Nov 23, 1987, 1:47:59\u202fPM");
  // Without a zone name the zone arguments are never looked at.
  EXPECT_EQ(datetime("plain", d, t, {"Not/AZone", 100000, 0}), "Nov 23, 1987, 1:47:59\u202fPM");
  EXPECT_EQ(datetime("plain", d, {23, 59, 60, 0}, {}), "Nov 23, 1987, 11:59:60\u202fPM");
  const std::string value = "I18N_DATETIME_VALUE: ";
  // The day and the hour are both bad; the date is checked before the time, so the day error is
  // the one shown.
  EXPECT_EQ(datetime("plain", {2023, 2, 29}, {25, 0, 0, 0}, {}),
            value + "The day = 29 argument is out of range 1..=28");
  EXPECT_EQ(datetime("plain", d, {0, 0, 61, 0}, {}),
            value + "The Second = 61 argument is out of range 0..=60");
}

TEST(DateFormatTest, ZoneNames) {
  // 2024-07-01T13:47:59-04:00 and 2024-01-15T13:47:59-05:00.
  const IsoDate summer{2024, 7, 1};
  const IsoDate winter{2024, 1, 15};
  const TimeOfDay t{13, 47, 59, 0};
  // The epoch values are the instants of the commented wall-clock times, so the zone's daylight
  // and standard names are chosen from them.
  EXPECT_EQ(datetime("zone_long", summer, t, {"America/New_York", -14400, 1719856079}),
            "July 1, 2024 at 1:47:59\u202fPM Eastern Daylight Time");
  EXPECT_EQ(datetime("zone_short", winter, t, {"America/New_York", -18000, 1705344479}),
            "1/15/24, 1:47\u202fPM EST");
  // A link name resolves to its zone.
  EXPECT_EQ(datetime("zone_short", winter, t, {"US/Eastern", -18000, 1705344479}),
            "1/15/24, 1:47\u202fPM EST");
  // Where the locale has no abbreviation, the localised offset stands.
  EXPECT_EQ(datetime("zone_short", winter, t, {"Asia/Kolkata", 19800, 1705344479}),
            "1/15/24, 1:47\u202fPM GMT+5:30");
  // The wall clock is shown as given even when the instant disagrees.
  EXPECT_EQ(datetime("zone_short", winter, t, {"America/New_York", -18000, 0}),
            "1/15/24, 1:47\u202fPM EST");
  // An offset the zone does not have at the instant is written as an offset.
  EXPECT_EQ(datetime("zone_long", summer, t, {"America/New_York", 3600, 1719856079}),
            "July 1, 2024 at 1:47:59\u202fPM GMT+01:00");
  // ±64800 is exactly ±18 hours, the inclusive limit, so these format; only the date prefix is
  // compared.
  EXPECT_EQ(datetime("zone_short", summer, t, {"America/New_York", 64800, 0}).substr(0, 7),
            "7/1/24,");
  EXPECT_EQ(datetime("zone_short", summer, t, {"America/New_York", -64800, 0}).substr(0, 7),
            "7/1/24,");
  const std::string offset =
      "I18N_TIME_ZONE_OFFSET: invalid UTC offset: The time zone offset was invalid. Must be within "
      "\u00b118:00:00.";
  // One second beyond the limit gives the offset error for both profile lengths.
  EXPECT_EQ(datetime("zone_short", summer, t, {"America/New_York", 64801, 0}), offset);
  EXPECT_EQ(datetime("zone_long", summer, t, {"America/New_York", -64801, 0}), offset);
  const std::string unknown =
      "I18N_TIME_ZONE_DATA: ICU does not recognize IANA time-zone ID \"Not/AZone\"";
  EXPECT_EQ(datetime("zone_short", summer, t, {"Not/AZone", 0, 0}), unknown);
  // The unknown zone is reported even though the offset of 100000 is also out of range, because
  // zone resolution comes first.
  EXPECT_EQ(datetime("zone_long", summer, t, {"Not/AZone", 100000, 0}), unknown);
  EXPECT_EQ(datetime("zone_long", summer, t, {"", 0, 0}),
            "I18N_TIME_ZONE_DATA: ICU does not recognize IANA time-zone ID \"\"");
  EXPECT_EQ(datetime("zone_long", summer, t, {"Etc/Unknown", 0, 0}),
            "I18N_TIME_ZONE_DATA: ICU does not recognize IANA time-zone ID \"Etc/Unknown\"");
  // Extreme instants are accepted.
  EXPECT_EQ(datetime("zone_short", winter, t, {"Europe/Paris", 3600, INT64_MAX}).substr(0, 8),
            "1/15/24,");
  EXPECT_EQ(datetime("zone_short", winter, t, {"Europe/Paris", 3600, INT64_MIN}).substr(0, 8),
            "1/15/24,");
}

TEST(DateFormatTest, ZoneIdentifiersWithNulAreUnknown) {
  const IsoDate d{2024, 7, 1};
  const TimeOfDay t{13, 47, 59, 0};
  // Each identifier holds an embedded NUL character, given by explicit length, and is a valid name
  // followed by or mixed with other bytes; all must be rejected rather than cut at the NUL.
  for (const std::string_view zone :
       {std::string_view("UTC\0x", 5), std::string_view("Etc/UTC\0", 8),
        std::string_view("GMT\0", 4), std::string_view("UTC\0Europe", 10),
        std::string_view("Europe/Berlin\0", 14)}) {
    for (const std::string_view profile : {"zone_short", "zone_long"}) {
      // quote_text receives the full view including the NUL, so the expected message shows the
      // identifier exactly as passed.
      EXPECT_EQ(datetime(profile, d, t, {std::string(zone), 0, 0}),
                "I18N_TIME_ZONE_DATA: ICU does not recognize IANA time-zone ID " + quote_text(zone))
          << profile;
    }
  }
  // Without a zone name the zone is not examined.
  EXPECT_EQ(datetime("plain", d, t, {"UTC\0x", 0, 0}).substr(0, 11), "Jul 1, 2024");
}

}  // namespace
}  // namespace dravo::i18n
