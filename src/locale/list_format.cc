#include "locale/list_format.h"

#include <string>
#include <unicode/listformatter.h>

#include <climits>
#include <memory>
#include <vector>

#include "common/object_pool.h"
#include "locale/format_data_error.h"
#include "locale/formatted_span.h"
#include "locale/icu_locale.h"
#include "locale/locale_id.h"

namespace dravo::i18n {
namespace {

UListFormatterType icu_type(ListKind kind) {
  return kind == ListKind::kOr ? ULISTFMT_TYPE_OR : ULISTFMT_TYPE_AND;
}

UListFormatterWidth icu_width(ListLength length) {
  switch (length) {
    case ListLength::kWide:
      return ULISTFMT_WIDTH_WIDE;
    case ListLength::kShort:
      return ULISTFMT_WIDTH_SHORT;
    case ListLength::kNarrow:
      return ULISTFMT_WIDTH_NARROW;
  }
  return ULISTFMT_WIDTH_WIDE;
}

// The locale's list formatter for the profile, lent to one caller at a time
// (ICU does not promise that one may format from several threads at once).
I18nResult<ObjectPool<std::unique_ptr<icu::ListFormatter>>::Loan> list_formatter(
    const FormatLocale& locale, const ListProfile& settings, std::string_view profile) {
  static ObjectPool<std::unique_ptr<icu::ListFormatter>> pool(64);
  std::string key;
  key.reserve(locale.text.size() + 4);
  key += locale.text;
  for (const int setting : {static_cast<int>(settings.kind), static_cast<int>(settings.length)}) {
    key += '|';
    key += static_cast<char>('0' + setting);
  }
  auto loan = pool.borrow(key, [&]() -> I18nResult<std::unique_ptr<icu::ListFormatter>> {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::ListFormatter> made(icu::ListFormatter::createInstance(
        to_icu_locale(locale.id), icu_type(settings.kind), icu_width(settings.length), status));
    if (U_FAILURE(status) || made == nullptr) {
      return std::unexpected(format_data_error("list", profile, icu_error_text(status)));
    }
    return made;
  });
  return loan;
}

}  // namespace

I18nResult<std::string> format_list_with_profile(const ProfileMap<ListProfile>& profiles,
                                                 std::string_view locale,
                                                 std::string_view profile,
                                                 std::span<const std::string> values) {
  std::vector<std::string_view> views(values.begin(), values.end());
  return format_list_with_profile(profiles, locale, profile, std::span<const std::string_view>(views));
}

I18nResult<std::string> format_list_with_profile(const ProfileMap<ListProfile>& profiles,
                                                 std::string_view locale,
                                                 std::string_view profile,
                                                 std::span<const std::string_view> values) {
  auto found = find_profile(profiles, "list", profile);
  if (!found) return std::unexpected(std::move(found.error()));
  auto locale_id = find_format_locale(locale);
  if (!locale_id) return std::unexpected(std::move(locale_id.error()));
  auto formatter = list_formatter(**locale_id, **found, profile);
  if (!formatter) return std::unexpected(std::move(formatter.error()));
  UErrorCode status = U_ZERO_ERROR;
  if (values.empty()) return std::string();
  if (values.size() == 1) return std::string(values.front());
  if (values.size() > static_cast<size_t>(INT32_MAX)) {
    return std::unexpected(format_data_error("list", profile, "too many values"));
  }
  std::vector<icu::UnicodeString> items;
  items.reserve(values.size());
  for (const std::string_view value : values) {
    items.push_back(icu::UnicodeString::fromUTF8(icu::StringPiece(value.data(), static_cast<int32_t>(value.size()))));
  }
  icu::UnicodeString joined;
  (**formatter)->format(items.data(), static_cast<int32_t>(items.size()), joined, status);
  if (U_FAILURE(status)) return std::unexpected(format_data_error("list", profile, icu_error_text(status)));
  std::string out;
  joined.toUTF8String(out);
  return out;
}

}  // namespace dravo::i18n
