// A short stand-in for a long decimal when choosing a plural form.
//
// CLDR plural rules read a few operands of a number: whether it is an
// integer, its integer part modulo powers of ten up to a million, its
// number of visible fraction digits and the last digits of the fraction.
// Exact decimals may have 32768 digits on either side of the point, more
// than the plural machinery of the CLDR services takes; the probe keeps the
// operands the rules read and is short enough for any of them:
//   - an integer part of more than 7 digits becomes "1" and its last 6
//     digits (still at least a million, same remainders);
//   - a fraction of more than 8 digits becomes its last 8 digits, its first
//     one made non-zero when a dropped digit was (the value stays
//     non-integral, the last digits stay).
// The probe is unsigned: plural forms are chosen for the magnitude.
#ifndef DRAVO_LOCALE_PLURAL_PROBE_H_
#define DRAVO_LOCALE_PLURAL_PROBE_H_

#include <cstdint>
#include <string>

#include "locale/exact_decimal.h"

namespace dravo::i18n {

struct PluralProbe {
  std::string text;             // plain ASCII decimal, e.g. "1.50"
  int32_t fraction_digits = 0;  // visible fraction digits of `text`
};

PluralProbe make_plural_probe(const ExactDecimal& value);

}  // namespace dravo::i18n

#endif  // DRAVO_LOCALE_PLURAL_PROBE_H_
