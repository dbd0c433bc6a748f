/*
 * Compiles an ICU SimpleDateFormat's pattern into a list of literal runs and lettered fields, and
 * copies the locale's ten digits and its month, weekday and AM/PM names into UTF-8. write then
 * walks that list for an ISO date and a time of day, appending each literal and each field's text
 * to the caller's string. compile must succeed before write is used. It returns nothing when the
 * pattern has a letter or width that write does not handle, has an unclosed quote, or has digits
 * that are not single characters.
 */
#include "locale/temporal_pattern_writer.h"

#include <unicode/dtfmtsym.h>
#include <unicode/numfmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <memory>
#include <string_view>

#include "locale/date_digits.h"
#include "locale/temporal_formatter.h"

namespace dravo::i18n {
namespace {

// The pattern letters that compile accepts; any other letter outside quotes makes the pattern
// uncompilable.
constexpr std::string_view kWrittenLetters = "yMLdEahHKkms";

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// `count` texts of `source` from `first` on, or false when there are fewer.
template <size_t N>
bool copy_texts(const icu::UnicodeString* source, int32_t available, int32_t first,
                std::array<std::string, N>& target) {
  // Fails on a null array or one too short to supply N entries from `first`. For weekdays, `first`
  // is 1 and N is 7, so at least eight entries are needed, because ICU's weekday arrays leave
  // index 0 empty and put Sunday at 1.
  if (source == nullptr || available < first + static_cast<int32_t>(N)) return false;
  for (size_t i = 0; i < N; ++i) target[i] = utf8(source[first + static_cast<int32_t>(i)]);
  return true;
}

}  // namespace

std::optional<TemporalPatternWriter> TemporalPatternWriter::compile(
    const icu::SimpleDateFormat& format) {
  TemporalPatternWriter out;
  icu::UnicodeString pattern;
  format.toPattern(pattern);
  const int32_t length = pattern.length();
  bool quoted = false;
  // Appends one UTF-16 unit to the current literal item. It opens a new literal when the list is
  // empty or ends in a field, so adjacent literal characters share one item.
  const auto literal = [&](char16_t unit) {
    if (out.items_.empty() || out.items_.back().letter != 0) out.items_.emplace_back();
    icu::UnicodeString one(unit);
    out.items_.back().literal += utf8(one);
  };
  for (int32_t i = 0; i < length;) {
    const char16_t unit = pattern.charAt(i);
    // A doubled apostrophe is a literal apostrophe, inside or outside quotes. A single one toggles
    // quoting and writes nothing, so 'o''clock' yields the literal o'clock.
    if (unit == u'\'') {
      if (i + 1 < length && pattern.charAt(i + 1) == u'\'') {
        literal(unit);
        i += 2;
      } else {
        quoted = !quoted;
        ++i;
      }
      continue;
    }
    const bool letter = (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z');
    if (quoted || !letter) {
      // A surrogate pair arrives as two units; appended one by one they
      // would each become U+FFFD, so the pair is taken whole.
      if (U16_IS_LEAD(unit) && i + 1 < length && U16_IS_TRAIL(pattern.charAt(i + 1))) {
        if (out.items_.empty() || out.items_.back().letter != 0) out.items_.emplace_back();
        out.items_.back().literal += utf8(pattern.tempSubString(i, 2));
        i += 2;
        continue;
      }
      literal(unit);
      ++i;
      continue;
    }
    // Counts the run of one letter: "MMMM" gives count 4 and "dd" gives count 2.
    int32_t end = i + 1;
    while (end < length && pattern.charAt(end) == unit) ++end;
    const int32_t count = end - i;
    const char ascii = static_cast<char>(unit);
    // Widths are capped per letter: four for any letter, three for a, and two for the numeric day,
    // hour, minute and second fields.
    if (kWrittenLetters.find(ascii) == std::string_view::npos || count > 4) return std::nullopt;
    if (ascii == 'a' && count > 3) return std::nullopt;
    if ((ascii == 'd' || ascii == 'h' || ascii == 'H' || ascii == 'K' || ascii == 'k' ||
         ascii == 'm' || ascii == 's') &&
        count > 2) {
      return std::nullopt;
    }
    Item field;
    field.letter = ascii;
    field.count = static_cast<uint8_t>(count);
    out.items_.push_back(std::move(field));
    i = end;
  }
  // A quote still open at the end of the pattern makes it unusable.
  if (quoted) return std::nullopt;

  // The digits come from the day field's number format. It is cloned so its integer widths can
  // change without touching the formatter's own. With the minimum at one digit, each of 0 to 9
  // must format as exactly one code point.
  const icu::NumberFormat* numbers = format.getNumberFormatForField(u'd');
  if (numbers == nullptr) return std::nullopt;
  std::unique_ptr<icu::NumberFormat> single(numbers->clone());
  if (single == nullptr) return std::nullopt;
  single->setMinimumIntegerDigits(1);
  single->setMaximumIntegerDigits(10);
  for (int32_t d = 0; d < 10; ++d) {
    icu::UnicodeString text;
    single->format(d, text);
    if (text.countChar32() != 1) return std::nullopt;
    out.digits_[static_cast<size_t>(d)] = utf8(text);
  }

  const icu::DateFormatSymbols* symbols = format.getDateFormatSymbols();
  if (symbols == nullptr) return std::nullopt;
  using Symbols = icu::DateFormatSymbols;
  int32_t count = 0;
  const icu::UnicodeString* texts = symbols->getMonths(count, Symbols::FORMAT, Symbols::ABBREVIATED);
  if (!copy_texts(texts, count, 0, out.short_months_)) return std::nullopt;
  texts = symbols->getMonths(count, Symbols::FORMAT, Symbols::WIDE);
  if (!copy_texts(texts, count, 0, out.months_)) return std::nullopt;
  texts = symbols->getMonths(count, Symbols::STANDALONE, Symbols::ABBREVIATED);
  if (!copy_texts(texts, count, 0, out.short_standalone_)) return std::nullopt;
  texts = symbols->getMonths(count, Symbols::STANDALONE, Symbols::WIDE);
  if (!copy_texts(texts, count, 0, out.standalone_)) return std::nullopt;
  texts = symbols->getWeekdays(count, Symbols::FORMAT, Symbols::ABBREVIATED);
  if (!copy_texts(texts, count, 1, out.short_weekdays_)) return std::nullopt;
  texts = symbols->getWeekdays(count, Symbols::FORMAT, Symbols::WIDE);
  if (!copy_texts(texts, count, 1, out.weekdays_)) return std::nullopt;
  texts = symbols->getAmPmStrings(count);
  if (!copy_texts(texts, count, 0, out.am_pm_)) return std::nullopt;
  return out;
}

void TemporalPatternWriter::write_number(uint32_t value, int min_digits, int max_digits,
                                         std::string& out) const {
  const FieldDigits digits = field_digits(value, min_digits, max_digits);
  for (int i = digits.width - 1; i >= 0; --i) out += digits_[digits.digit(i)];
}

void TemporalPatternWriter::write(const IsoDate& date, const TimeOfDay& time,
                                  std::string& out) const {
  // Taking (month - 1) modulo 12 keeps the index within the twelve-entry name arrays.
  const size_t month = static_cast<size_t>(date.month - 1) % 12;
  for (const Item& item : items_) {
    const int count = item.count;
    switch (item.letter) {
      case 0:
        out += item.literal;
        break;
      case 'y':
        // yy passes two as both the minimum and maximum width to field_digits. Other widths pass
        // the letter count as the minimum.
        if (count == 2) {
          write_number(static_cast<uint32_t>(date.year), 2, 2, out);
        } else {
          write_number(static_cast<uint32_t>(date.year), count, 10, out);
        }
        break;
      case 'M':
      case 'L':
        // Three letters take the abbreviated names and four the wide ones, with L choosing the
        // standalone forms. One or two letters write the month number.
        if (count >= 3) {
          const bool standalone = item.letter == 'L';
          out += count == 3 ? (standalone ? short_standalone_ : short_months_)[month]
                            : (standalone ? standalone_ : months_)[month];
        } else {
          write_number(date.month, count, 10, out);
        }
        break;
      case 'd':
        write_number(date.day, count, 10, out);
        break;
      case 'E': {
        const int64_t days = iso_to_epoch_days(date.year, date.month, date.day);
        // C++ % keeps the dividend's sign, so adding 7 lifts a negative remainder, and adding 4
        // maps epoch day 0 to index 4, Thursday in the Sunday-first arrays. Day -1 gives
        // (-1+7+4)%7 = 3, Wednesday.
        const auto weekday = static_cast<size_t>(((days % 7) + 7 + 4) % 7);  // 1970-01-01: Thursday
        out += count == 4 ? weekdays_[weekday] : short_weekdays_[weekday];
        break;
      }
      case 'a':
        // Hours 12 through 23 take the second day-period name.
        out += am_pm_[time.hour >= 12 ? 1 : 0];
        break;
      case 'h':
        // On the 1-12 clock, hour 0 becomes 12 and 13 becomes 1. K keeps 0-11, and k writes
        // midnight as 24.
        write_number(time.hour % 12 == 0 ? 12u : time.hour % 12u, count, 10, out);
        break;
      case 'K':
        write_number(time.hour % 12u, count, 10, out);
        break;
      case 'H':
        write_number(time.hour, count, 10, out);
        break;
      case 'k':
        write_number(time.hour == 0 ? 24u : time.hour, count, 10, out);
        break;
      case 'm':
        write_number(time.minute, count, 10, out);
        break;
      case 's':
        write_number(time.second, count, 10, out);
        break;
      default:
        break;
    }
  }
}

}  // namespace dravo::i18n
