// The numbers of a date formatter's fields, written straight in the
// locale's ten digits.
//
// ICU's SimpleDateFormat writes every numeric field (day, month, year, hour,
// ...) through its number formatter, whose general machinery costs more than
// the rest of a date. A non-negative integer of a decimal numbering system
// needs only its digits, padded to the field's minimum width and cut to its
// maximum; the number format adopted here writes those itself and leaves
// every other value to the formatter it replaces.
//
// adopt_digit_number_format(format) installs it only when nothing can
// change: the formatter must be a plain decimal formatter (no affixes,
// grouping, multiplier or significant digits), no field of the pattern may
// have a number formatter of its own (adoption would drop it, as with
// "y=jpanyear"), and the formatter must write the same text as before for a
// grid of probe dates and times. Returns whether it was installed.
#ifndef DRAVO_LOCALE_DATE_DIGITS_H_
#define DRAVO_LOCALE_DATE_DIGITS_H_

#include <unicode/uversion.h>

#include <cstdint>

U_NAMESPACE_BEGIN
class SimpleDateFormat;
U_NAMESPACE_END

namespace dravo::i18n {

bool adopt_digit_number_format(U_ICU_NAMESPACE::SimpleDateFormat& format);

// The digits that a decimal formatter writes for a field value: its lowest
// max_digits digits (ten at most), zero-padded to min_digits, and at least
// one digit unless max_digits is 0. digit(0) is the rightmost one written.
struct FieldDigits {
  uint8_t lowest_first[10];
  int count = 0;  // digits of the value kept, without leading zeros
  int width = 0;  // digits written
  uint8_t digit(int i) const { return i < count ? lowest_first[i] : 0; }
};
FieldDigits field_digits(uint32_t value, int min_digits, int max_digits);

}  // namespace dravo::i18n

#endif  // DRAVO_LOCALE_DATE_DIGITS_H_
