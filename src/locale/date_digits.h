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

U_NAMESPACE_BEGIN
class SimpleDateFormat;
U_NAMESPACE_END

namespace dravo::i18n {

bool adopt_digit_number_format(U_ICU_NAMESPACE::SimpleDateFormat& format);

}  // namespace dravo::i18n

#endif  // DRAVO_LOCALE_DATE_DIGITS_H_
