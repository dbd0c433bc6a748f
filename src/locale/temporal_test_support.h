// Helpers shared by the temporal parsing tests.
#ifndef DRAVO_LOCALE_TEMPORAL_TEST_SUPPORT_H_
#define DRAVO_LOCALE_TEMPORAL_TEST_SUPPORT_H_

#include <unicode/bytestream.h>
#include <unicode/locid.h>

#include <string>
#include <string_view>
#include <vector>

#include "locale/i18n_error.h"
#include "locale/temporal_template.h"

namespace dravo::i18n::testing {

inline constexpr LocaleDigits kAsciiDigits{U'0', U'1', U'2', U'3', U'4',
                                           U'5', U'6', U'7', U'8', U'9'};

// "year=1987 month=11 day=23", or the failure as "incomplete missing_date_field".
inline std::string field_map_text(const TemporalParse<TemporalFieldMap>& parsed) {
  if (!parsed) {
    return std::string(to_text(parsed.error().state)) + " " + std::string(parsed.error().token);
  }
  std::string out;
  for (const auto& [field, value] : *parsed) {
    if (!out.empty()) out += " ";
    out += std::string(to_text(field)) + "=" + value;
  }
  return out;
}

// The text of a result, or "CODE: message".
inline std::string result_text(const I18nResult<std::string>& result) {
  return result ? *result : std::string(result.error().code) + ": " + result.error().message;
}

// The result JSON of a failed parse.
inline std::string failure_json(std::string_view state, std::string_view token) {
  return R"({"state":")" + std::string(state) + R"(","value":null,"error":")" + std::string(token) +
         R"("})";
}
inline std::string incomplete(std::string_view token) { return failure_json("incomplete", token); }
inline std::string invalid(std::string_view token) { return failure_json("invalid", token); }

// The BCP 47 tags of every locale the data ships.
inline std::vector<std::string> shipped_locale_tags() {
  int32_t count = 0;
  const icu::Locale* available = icu::Locale::getAvailableLocales(count);
  std::vector<std::string> tags;
  for (int32_t i = 0; i < count; ++i) {
    std::string tag;
    UErrorCode status = U_ZERO_ERROR;
    icu::StringByteSink<std::string> sink(&tag);
    available[i].toLanguageTag(sink, status);
    if (U_SUCCESS(status)) tags.push_back(std::move(tag));
  }
  return tags;
}

}  // namespace dravo::i18n::testing

#endif  // DRAVO_LOCALE_TEMPORAL_TEST_SUPPORT_H_
