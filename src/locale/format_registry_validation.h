// The gate every profile registry passes before use, and its digest.
//
// validate_format_registry checks the profile names and the two-digit-year
// windows, then digests the canonical JSON of the registry into
// formats_revision: 64 lowercase hex digits of its SHA-256. Because the
// digest covers the canonical form, registries that read to the same
// records have the same revision whatever their written form. The compiler
// runs it on every request's registry; the compile-result loader runs it
// again and compares the revision with the stored one.
#ifndef DRAVO_LOCALE_FORMAT_REGISTRY_VALIDATION_H_
#define DRAVO_LOCALE_FORMAT_REGISTRY_VALIDATION_H_

#include <string>
#include <utility>

#include "common/json_error.h"
#include "locale/format_registry.h"
#include "locale/i18n_error.h"

namespace dravo::i18n {

struct ValidatedFormatRegistry {
  std::string formats_revision;
  FormatRegistrySpec registry;  // unchanged
};

// Runs the checks in this order and returns the first failure:
//   1. every profile name, kind by kind in kind order and name by name in map
//      order, is non-empty ASCII letters, digits, '-' and '_'
//      (I18N_FORMAT_PROFILE_NAME);
//   2. every date profile's two_digit_year_start lies in 1..9900
//      (I18N_FORMAT_PROFILE), then 3. every date-time profile's;
//   4. the canonical JSON is written (I18N_FORMAT_PROFILE_JSON on failure)
//   5. and digested.
// Errors carry only code and message.
I18nResult<ValidatedFormatRegistry> validate_format_registry(FormatRegistrySpec registry);

// The canonical compact JSON of the registry, or the writer's failure.
json::Result<std::string> format_registry_to_json(const FormatRegistrySpec& registry);

// I18N_FORMAT_PROFILE_JSON with the writer failure's message.
I18nError format_registry_json_error(const json::Error& error);

// The name check of step 1 for the list and unit maps (the other kinds are
// checked the same way).
I18nResult<void> check_list_profile_names(const ProfileMap<ListProfile>& map);
I18nResult<void> check_unit_profile_names(const ProfileMap<UnitProfile>& map);

}  // namespace dravo::i18n

#endif  // DRAVO_LOCALE_FORMAT_REGISTRY_VALIDATION_H_
