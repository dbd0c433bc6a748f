// Helpers shared by the temporal parsing tests.
#ifndef DRAVO_I18N_TEMPORAL_TEST_SUPPORT_H_
#define DRAVO_I18N_TEMPORAL_TEST_SUPPORT_H_

#include <string>

#include "i18n/temporal_template.h"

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

}  // namespace dravo::i18n::testing

#endif  // DRAVO_I18N_TEMPORAL_TEST_SUPPORT_H_
