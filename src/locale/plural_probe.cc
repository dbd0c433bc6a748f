/*
 * Builds a short decimal text from an exact value for plural rules. An integer part with eight or
 * more significant digits becomes "1" followed by its last six digits, and at most the last eight
 * fraction digits are kept.
 */
#include "locale/plural_probe.h"

#include <algorithm>

namespace dravo::i18n {
namespace {

constexpr int32_t kIntegerDigits = 7;
constexpr int32_t kKeptIntegerDigits = 6;
constexpr int32_t kFractionDigits = 8;

}  // namespace

PluralProbe make_plural_probe(const ExactDecimal& value) {
  PluralProbe probe;
  int32_t top = value.upper();
  while (top > 0 && value.digit_at(top) == '0') --top;
  if (top >= kIntegerDigits) {
    probe.text.push_back('1');
    top = kKeptIntegerDigits - 1;
  }
  for (int32_t p = top; p >= 0; --p) probe.text.push_back(value.digit_at(p));
  if (value.lower() >= 0) return probe;

  const int32_t kept_from = std::min(value.lower() + kFractionDigits - 1, -1);
  std::string fraction;
  for (int32_t p = kept_from; p >= value.lower(); --p) fraction.push_back(value.digit_at(p));
  bool dropped_non_zero = false;
  for (int32_t p = -1; p > kept_from; --p) dropped_non_zero |= value.digit_at(p) != '0';
  // If any dropped fraction digit was non-zero, the kept fraction is made non-zero too.
  if (dropped_non_zero && fraction[0] == '0') fraction[0] = '1';
  probe.text += '.';
  probe.text += fraction;
  probe.fraction_digits = static_cast<int32_t>(fraction.size());
  return probe;
}

}  // namespace dravo::i18n
