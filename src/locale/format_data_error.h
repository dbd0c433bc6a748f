// The error of a formatter that cannot be built from the locale data.
#ifndef DRAVO_LOCALE_FORMAT_DATA_ERROR_H_
#define DRAVO_LOCALE_FORMAT_DATA_ERROR_H_

#include <string>
#include <string_view>

#include "common/quote_text.h"
#include "locale/i18n_error.h"

namespace dravo::i18n {

// I18N_FORMAT_DATA "could not construct {kind} profile {quoted profile}:
// {detail}", e.g. kind "currency", "unit", "relative_time".
inline I18nError format_data_error(std::string_view kind, std::string_view profile,
                                   std::string_view detail) {
  return i18n_error("I18N_FORMAT_DATA", "could not construct " + std::string(kind) + " profile " +
                                            quote_text(profile) + ": " + std::string(detail));
}

}  // namespace dravo::i18n

#endif  // DRAVO_LOCALE_FORMAT_DATA_ERROR_H_
