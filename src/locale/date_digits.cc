#include "locale/date_digits.h"

#include <unicode/calendar.h>
#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/fieldpos.h>
#include <unicode/numfmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <utility>

namespace dravo::i18n {
namespace {

// What every copy of one DigitNumberFormat shares: the formatter it
// replaces and its ten digits.
struct DigitSource {
  std::unique_ptr<icu::NumberFormat> original;
  std::array<icu::UnicodeString, 10> digits;
  // The digits as single UTF-16 units, or zeros when one is longer.
  std::array<char16_t, 10> units{};
};

// SimpleDateFormat clones its number format for every field it writes and
// sets the field's widths on the clone, so a copy costs one shared pointer.
class DigitNumberFormat final : public icu::NumberFormat {
 public:
  explicit DigitNumberFormat(std::shared_ptr<const DigitSource> source)
      : source_(std::move(source)) {
    setMinimumIntegerDigits(source_->original->getMinimumIntegerDigits());
    setMaximumIntegerDigits(source_->original->getMaximumIntegerDigits());
    setGroupingUsed(false);
    setParseIntegerOnly(true);
  }
  DigitNumberFormat(const DigitNumberFormat&) = default;

  icu::NumberFormat* clone() const override { return new DigitNumberFormat(*this); }

  using icu::NumberFormat::format;
  icu::UnicodeString& format(double number, icu::UnicodeString& append_to,
                             icu::FieldPosition& position) const override {
    return configured()->format(number, append_to, position);
  }
  icu::UnicodeString& format(int32_t number, icu::UnicodeString& append_to,
                             icu::FieldPosition& position) const override {
    if (number < 0 || position.getField() != icu::FieldPosition::DONT_CARE) {
      return configured()->format(number, append_to, position);
    }
    return write_digits(static_cast<uint32_t>(number), append_to);
  }
  icu::UnicodeString& format(int64_t number, icu::UnicodeString& append_to,
                             icu::FieldPosition& position) const override {
    if (number < 0 || number > INT32_MAX || position.getField() != icu::FieldPosition::DONT_CARE) {
      return configured()->format(number, append_to, position);
    }
    return write_digits(static_cast<uint32_t>(number), append_to);
  }
  void parse(const icu::UnicodeString& text, icu::Formattable& result,
             icu::ParsePosition& position) const override {
    configured()->parse(text, result, position);
  }

  static UClassID getStaticClassID() {
    static char id = 0;
    return &id;
  }
  UClassID getDynamicClassID() const override { return getStaticClassID(); }

 private:
  // The replaced formatter with this one's widths, for the values that are
  // not plain digits.
  std::unique_ptr<icu::NumberFormat> configured() const {
    std::unique_ptr<icu::NumberFormat> out(source_->original->clone());
    out->setMinimumIntegerDigits(getMinimumIntegerDigits());
    out->setMaximumIntegerDigits(getMaximumIntegerDigits());
    return out;
  }

  // The lowest getMaximumIntegerDigits() digits of the value, zero-padded
  // to getMinimumIntegerDigits(), as the decimal formatter writes them.
  icu::UnicodeString& write_digits(uint32_t value, icu::UnicodeString& append_to) const {
    const FieldDigits digits =
        field_digits(value, getMinimumIntegerDigits(), getMaximumIntegerDigits());
    const int width = digits.width;
    if (source_->units[0] != 0 && width <= 16) {
      char16_t text[16];
      for (int i = 0; i < width; ++i) text[i] = source_->units[digits.digit(width - 1 - i)];
      return append_to.append(text, 0, width);
    }
    for (int i = width - 1; i >= 0; --i) append_to.append(source_->digits[digits.digit(i)]);
    return append_to;
  }

  std::shared_ptr<const DigitSource> source_;
};

constexpr icu::DecimalFormatSymbols::ENumberFormatSymbol kDigitSymbols[10] = {
    icu::DecimalFormatSymbols::kZeroDigitSymbol,  icu::DecimalFormatSymbols::kOneDigitSymbol,
    icu::DecimalFormatSymbols::kTwoDigitSymbol,   icu::DecimalFormatSymbols::kThreeDigitSymbol,
    icu::DecimalFormatSymbols::kFourDigitSymbol,  icu::DecimalFormatSymbols::kFiveDigitSymbol,
    icu::DecimalFormatSymbols::kSixDigitSymbol,   icu::DecimalFormatSymbols::kSevenDigitSymbol,
    icu::DecimalFormatSymbols::kEightDigitSymbol, icu::DecimalFormatSymbols::kNineDigitSymbol};

// The source of a plain decimal formatter, or null.
std::shared_ptr<const DigitSource> digit_source(const icu::NumberFormat& number_format) {
  const auto* decimal = dynamic_cast<const icu::DecimalFormat*>(&number_format);
  if (decimal == nullptr) return nullptr;
  icu::UnicodeString prefix, suffix;
  decimal->getPositivePrefix(prefix);
  decimal->getPositiveSuffix(suffix);
  if (!prefix.isEmpty() || !suffix.isEmpty() || decimal->isGroupingUsed() ||
      decimal->getMultiplier() != 1 || decimal->areSignificantDigitsUsed() ||
      decimal->getMaximumIntegerDigits() < 10) {
    return nullptr;
  }
  const icu::DecimalFormatSymbols* symbols = decimal->getDecimalFormatSymbols();
  if (symbols == nullptr) return nullptr;
  auto source = std::make_shared<DigitSource>();
  source->original.reset(number_format.clone());
  if (source->original == nullptr) return nullptr;
  for (size_t i = 0; i < 10; ++i) {
    source->digits[i] = symbols->getConstSymbol(kDigitSymbols[i]);
    if (source->digits[i].isEmpty()) return nullptr;
  }
  bool single_units = true;
  for (const icu::UnicodeString& digit : source->digits) single_units &= digit.length() == 1;
  for (size_t i = 0; single_units && i < 10; ++i) source->units[i] = source->digits[i].charAt(0);
  return source;
}

// Whether any letter of the pattern has a number formatter other than the
// formatter's own.
bool has_field_number_formats(const icu::SimpleDateFormat& format) {
  const icu::NumberFormat* own = format.getNumberFormat();
  for (char16_t letter = u'A'; letter <= u'z'; ++letter) {
    const icu::NumberFormat* field_format = format.getNumberFormatForField(letter);
    if (field_format != nullptr && field_format != own) return true;
  }
  return false;
}

// The texts of a grid of dates and times over the years that fields are
// written for (one to five digits, before and after every width boundary).
bool write_probes(const icu::SimpleDateFormat& format, icu::UnicodeString& out) {
  static constexpr int64_t kYears[] = {1,    2,    9,    10,   11,   99,   100,  101,
                                       999,  1000, 1001, 1582, 1899, 1900, 1970, 1987,
                                       1999, 2000, 2001, 2009, 2010, 2024, 2099, 9999};
  std::unique_ptr<icu::Calendar> calendar(format.getCalendar()->clone());
  if (calendar == nullptr) return false;
  calendar->setTimeZone(*icu::TimeZone::getGMT());
  int64_t i = 0;
  for (const int64_t year : kYears) {
    for (int64_t month = 0; month < 12; month += 5, ++i) {
      // Days since 1970-01-01 of the 1st of the month, near enough: the
      // probe needs spread, not exact dates.
      const double days = static_cast<double>((year - 1970) * 365 + (year - 1969) / 4 +
                                              month * 30 + (i * 7) % 28);
      const double millis =
          days * 86400000.0 + static_cast<double>(((i % 24) * 3600 + (i * 13 % 60) * 60 +
                                                    (i * 29 % 60)) * 1000 + (i * 37 % 1000));
      UErrorCode status = U_ZERO_ERROR;
      calendar->setTime(millis, status);
      if (U_FAILURE(status)) return false;
      format.format(*calendar, out, nullptr, status);
      if (U_FAILURE(status)) return false;
      out.append(u'\n');
    }
  }
  return true;
}

}  // namespace

bool adopt_digit_number_format(icu::SimpleDateFormat& format) {
  const icu::NumberFormat* own = format.getNumberFormat();
  if (own == nullptr || has_field_number_formats(format)) return false;
  std::shared_ptr<const DigitSource> source = digit_source(*own);
  if (source == nullptr) return false;
  std::unique_ptr<icu::SimpleDateFormat> trial(format.clone());
  if (trial == nullptr) return false;
  trial->adoptNumberFormat(new DigitNumberFormat(source));
  icu::UnicodeString before, after;
  if (!write_probes(format, before) || !write_probes(*trial, after) || before != after) {
    return false;
  }
  format.adoptNumberFormat(new DigitNumberFormat(std::move(source)));
  return true;
}

FieldDigits field_digits(uint32_t value, int min_digits, int max_digits) {
  FieldDigits out;
  while (value != 0 && out.count < max_digits && out.count < 10) {
    out.lowest_first[out.count++] = static_cast<uint8_t>(value % 10);
    value /= 10;
  }
  // Cut to its lowest digits, the value has no leading zeros either.
  while (out.count > 0 && out.lowest_first[out.count - 1] == 0) --out.count;
  out.width = std::min(std::max(out.count, std::max(min_digits, 1)), max_digits);
  return out;
}

}  // namespace dravo::i18n
