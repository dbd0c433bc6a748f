// A date-format pattern of the proleptic Gregorian calendar, written
// straight from the ISO fields.
//
// ICU's SimpleDateFormat sets a calendar from an instant (working the
// fields out again) and writes each field through general machinery; for
// the patterns of the Gregorian calendar that the CLDR data gives most
// locales, the fields are the ISO year, month and day and the time of day
// as given, and the texts are the locale's month, weekday and day-period
// names and its ten digits. A TemporalPatternWriter keeps those texts in
// UTF-8 and the pattern as a list of literals and fields.
//
// It writes only the fields it knows (y, M, L, d, E, a, h, H, K, k, m, s)
// and only years 1 through 9999 (an earlier year needs the era). The
// formatter that uses one checks, before it keeps it, that it writes what
// ICU writes for a grid of dates and times (temporal_formatter.cc).
#ifndef DRAVO_LOCALE_TEMPORAL_PATTERN_WRITER_H_
#define DRAVO_LOCALE_TEMPORAL_PATTERN_WRITER_H_

#include <unicode/uversion.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

U_NAMESPACE_BEGIN
class SimpleDateFormat;
U_NAMESPACE_END

namespace dravo::i18n {

struct IsoDate;
struct TimeOfDay;

class TemporalPatternWriter {
 public:
  // The writer of the formatter's pattern and symbols, or nothing when the
  // pattern has a field it does not write or the locale's digits are not
  // ten single characters.
  static std::optional<TemporalPatternWriter> compile(const U_ICU_NAMESPACE::SimpleDateFormat& format);

  // Whether write takes this date (years 1 through 9999).
  static bool writes_year(int32_t year) { return year >= 1 && year <= 9999; }

  // Appends the text of the date and the time of day (second at most 59).
  void write(const IsoDate& date, const TimeOfDay& time, std::string& out) const;

 private:
  struct Item {
    char letter = 0;  // 0 for a literal
    uint8_t count = 0;
    std::string literal;
  };

  void write_number(uint32_t value, int min_digits, int max_digits, std::string& out) const;

  std::vector<Item> items_;
  std::array<std::string, 10> digits_;
  std::array<std::string, 12> short_months_;        // MMM
  std::array<std::string, 12> months_;              // MMMM
  std::array<std::string, 12> short_standalone_;    // LLL
  std::array<std::string, 12> standalone_;          // LLLL
  std::array<std::string, 7> short_weekdays_;       // E..EEE, Sunday first
  std::array<std::string, 7> weekdays_;             // EEEE
  std::array<std::string, 2> am_pm_;                // a..aaa
};

}  // namespace dravo::i18n

#endif  // DRAVO_LOCALE_TEMPORAL_PATTERN_WRITER_H_
