/*
 * Finds the number inside ICU-formatted text by walking the value's number-category field
 * positions. number_affixes takes the smallest start and the largest limit over the integer,
 * fraction and separator fields and splits the text at those points. pattern_affixes falls back to
 * treating a value with no number as plain text. place_number joins prefix, number and suffix back
 * together; format_magnitude and icu_error_text are thin wrappers.
 */
#include "locale/formatted_span.h"

#include <unicode/unum.h>

#include <algorithm>
#include <climits>

#include "locale/number_format.h"

namespace dravo::i18n {
namespace {

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

bool is_number_body_field(int32_t field) {
  return field == UNUM_INTEGER_FIELD || field == UNUM_FRACTION_FIELD ||
         field == UNUM_DECIMAL_SEPARATOR_FIELD || field == UNUM_GROUPING_SEPARATOR_FIELD;
}

}  // namespace

std::optional<NumberAffixes> number_affixes(const icu::FormattedValue& value) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString text = value.toString(status);
  icu::ConstrainedFieldPosition position;
  position.constrainCategory(UFIELD_CATEGORY_NUMBER);
  // Both bounds start outside any real index, so the first body field sets them; a limit still at
  // -1 after the loop means no body field was seen.
  int32_t start = INT32_MAX;
  int32_t limit = -1;
  int integers = 0;
  while (value.nextPosition(position, status) && U_SUCCESS(status)) {
    if (!is_number_body_field(position.getField())) continue;
    // Only integer fields are counted, so a value with none, or with two, is rejected below even
    // though it has separator fields.
    integers += position.getField() == UNUM_INTEGER_FIELD;
    start = std::min(start, position.getStart());
    limit = std::max(limit, position.getLimit());
  }
  // Two numbers (a mixed unit such as "1 foot, 6 inches") have no single
  // place for the number.
  if (U_FAILURE(status) || limit < 0 || integers != 1) return std::nullopt;
  // Positions are UTF-16 indices of the UnicodeString and are converted to UTF-8 only after
  // slicing. For "$1,234.50" the body spans indices 1 to 9, giving prefix "$" and an empty suffix;
  // a minus sign is not a body field, so it stays in the prefix.
  return NumberAffixes{utf8(text.tempSubStringBetween(0, start)),
                       utf8(text.tempSubStringBetween(limit))};
}

std::optional<NumberAffixes> pattern_affixes(const icu::FormattedValue& value) {
  // Only a failed number_affixes reaches the rest, so the value is read again to tell a
  // number-free text apart from one with two numbers or a read error.
  if (auto affixes = number_affixes(value)) return affixes;
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString text = value.toString(status);
  icu::ConstrainedFieldPosition position;
  position.constrainCategory(UFIELD_CATEGORY_NUMBER);
  while (value.nextPosition(position, status) && U_SUCCESS(status)) {
    // Any body field here means the earlier rejection had a number shape it refuses, so the result
    // stays nothing.
    if (is_number_body_field(position.getField())) return std::nullopt;
  }
  if (U_FAILURE(status)) return std::nullopt;
  return NumberAffixes{utf8(text), {}, false};
}

std::string place_number(const NumberAffixes& affixes, std::string_view number) {
  // With has_number false the number argument is ignored and the prefix is the whole text.
  if (!affixes.has_number) return affixes.prefix;
  std::string out;
  out.reserve(affixes.prefix.size() + number.size() + affixes.suffix.size());
  out += affixes.prefix;
  out += number;
  out += affixes.suffix;
  return out;
}

std::string format_magnitude(const NumberSymbols& symbols, const ExactDecimal& value) {
  return format_unsigned_decimal(symbols, value);
}

std::string icu_error_text(UErrorCode status) { return u_errorName(status); }

}  // namespace dravo::i18n
