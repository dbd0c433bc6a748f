/*
 * Bridges locale ids and number output to ICU. to_icu_locale builds an ICU locale from the full
 * tag, falling back to the base id and its nu keyword, applies an optional numbering system, and
 * then swaps a locale that has no data for root. number_affixes splits formatted text into the
 * part before the digits and the part after them. format_magnitude formats a decimal with all sign
 * affixes removed.
 */
#include "i18n/formatted_span.h"

#include <unicode/resbund.h>
#include <unicode/strenum.h>
#include <unicode/unum.h>

#include <memory>

#include "i18n/number_format.h"

#include <algorithm>
#include <climits>

namespace dravo::i18n {
namespace {

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// Digits and separators form the number's body, so signs, percent, currency and exponent fields
// stay in the affixes.
bool is_number_body_field(int32_t field) {
  return field == UNUM_INTEGER_FIELD || field == UNUM_FRACTION_FIELD ||
         field == UNUM_DECIMAL_SEPARATOR_FIELD || field == UNUM_GROUPING_SEPARATOR_FIELD;
}

// ICU looks data up along the locale's chain and then, before the root, in
// the process's default locale, which would make the output of a locale
// without data depend on the environment. Such a locale is replaced by the
// root locale with the same keywords.
icu::Locale with_root_fallback(const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::ResourceBundle bundle(nullptr, locale, status);
  // Only U_USING_DEFAULT_WARNING, meaning no entry on the locale's own chain had data, triggers
  // the swap; a fallback to a parent keeps the locale.
  if (status != U_USING_DEFAULT_WARNING) return locale;
  icu::Locale root = icu::Locale::getRoot();
  std::unique_ptr<icu::StringEnumeration> keywords(locale.createKeywords(status));
  if (U_FAILURE(status) || keywords == nullptr) return root;
  while (const char* key = keywords->next(nullptr, status)) {
    char value[128];
    const int32_t length = locale.getKeywordValue(key, value, sizeof value, status);
    // A value of 128 bytes or more would be cut or left unterminated, so that keyword is dropped
    // instead.
    if (U_SUCCESS(status) && length < static_cast<int32_t>(sizeof value)) {
      root.setKeywordValue(key, value, status);
    }
    // ICU calls do nothing once status holds an error, so it is reset before the next key.
    status = U_ZERO_ERROR;
  }
  return root;
}

}  // namespace

icu::Locale to_icu_locale(const LocaleId& locale, std::string_view numbering_system) {
  UErrorCode status = U_ZERO_ERROR;
  // A full tag that fails to parse is retried with locale.id, keeping only its nu keyword.
  icu::Locale out = icu::Locale::forLanguageTag(to_string(locale), status);
  if (U_FAILURE(status)) {
    status = U_ZERO_ERROR;
    out = icu::Locale::forLanguageTag(to_string(locale.id), status);
    if (const auto nu = unicode_keyword(locale, "nu"); nu && U_SUCCESS(status)) {
      out.setUnicodeKeywordValue("nu", std::string(*nu), status);
    }
  }
  // A non-empty numbering_system replaces any nu from the tag.
  if (!numbering_system.empty()) {
    status = U_ZERO_ERROR;
    out.setUnicodeKeywordValue("nu", std::string(numbering_system), status);
  }
  // Fallback runs last, so the nu set above is copied to root too.
  return with_root_fallback(out);
}

std::optional<NumberAffixes> number_affixes(const icu::FormattedValue& value) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString text = value.toString(status);
  icu::ConstrainedFieldPosition position;
  position.constrainCategory(UFIELD_CATEGORY_NUMBER);
  // start and limit span from the first to the last body field: for "-12.5%", fields cover offsets
  // 1 to 5, giving prefix "-" and suffix "%".
  int32_t start = INT32_MAX;
  int32_t limit = -1;
  while (value.nextPosition(position, status) && U_SUCCESS(status)) {
    if (!is_number_body_field(position.getField())) continue;
    start = std::min(start, position.getStart());
    limit = std::max(limit, position.getLimit());
  }
  // Text without any body field yields nullopt, not an empty split.
  if (U_FAILURE(status) || limit < 0) return std::nullopt;
  return NumberAffixes{utf8(text.tempSubStringBetween(0, start)),
                       utf8(text.tempSubStringBetween(limit))};
}

std::string format_magnitude(const NumberSymbols& symbols, const ExactDecimal& value) {
  // Only this copy loses its sign affixes; the caller's symbols are unchanged.
  NumberSymbols unsigned_symbols = symbols;
  unsigned_symbols.minus_prefix.clear();
  unsigned_symbols.minus_suffix.clear();
  unsigned_symbols.plus_prefix.clear();
  unsigned_symbols.plus_suffix.clear();
  return format_exact_decimal(unsigned_symbols, value);
}

// Returns ICU's symbolic name for the code, e.g. "U_ILLEGAL_ARGUMENT_ERROR".
std::string icu_error_text(UErrorCode status) { return u_errorName(status); }

}  // namespace dravo::i18n
