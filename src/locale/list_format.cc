#include "locale/list_format.h"

#include <unicode/listformatter.h>

#include <climits>
#include <memory>
#include <vector>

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

}  // namespace

I18nResult<std::string> format_list_with_profile(const ProfileMap<ListProfile>& profiles,
                                                 std::string_view locale,
                                                 std::string_view profile,
                                                 std::span<const std::string> values) {
  auto found = find_profile(profiles, "list", profile);
  if (!found) return std::unexpected(std::move(found.error()));
  auto locale_id = parse_format_locale(locale);
  if (!locale_id) return std::unexpected(std::move(locale_id.error()));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::ListFormatter> formatter(icu::ListFormatter::createInstance(
      to_icu_locale(*locale_id), icu_type((*found)->kind), icu_width((*found)->length), status));
  if (U_FAILURE(status) || formatter == nullptr) {
    return std::unexpected(format_data_error("list", profile, icu_error_text(status)));
  }
  if (values.empty()) return std::string();
  if (values.size() == 1) return values.front();
  if (values.size() > static_cast<size_t>(INT32_MAX)) {
    return std::unexpected(format_data_error("list", profile, "too many values"));
  }
  std::vector<icu::UnicodeString> items;
  items.reserve(values.size());
  for (const std::string& value : values) items.push_back(icu::UnicodeString::fromUTF8(value));
  icu::UnicodeString joined;
  formatter->format(items.data(), static_cast<int32_t>(items.size()), joined, status);
  if (U_FAILURE(status)) return std::unexpected(format_data_error("list", profile, icu_error_text(status)));
  std::string out;
  joined.toUTF8String(out);
  return out;
}

}  // namespace dravo::i18n
