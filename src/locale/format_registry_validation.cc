/*
 * Runs the gate that every format registry passes. validate_format_registry first calls
 * check_all_names, which applies the templated name check to each kind in turn and stops at the
 * first map that fails. It then applies the year-window template to the date and datetime maps.
 * Only after those checks does it serialize the registry with a json::Writer and hash the text.
 * The registry is taken by value and moved unchanged into the result, so the returned revision
 * describes exactly the record returned alongside it.
 */
#include "locale/format_registry_validation.h"

#include "common/json_writer.h"
#include "common/quote_text.h"
#include "common/sha256.h"

namespace dravo::i18n {
namespace {

// Accepts only non-empty ASCII names. Any other byte rejects the name, including each byte of a
// multibyte UTF-8 character, so "día" and "a.b" fail while "short-2" passes.
bool is_profile_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Iterates in the map's own order and returns at the first bad name, so a map with two bad names
// reports only the earlier one; an empty map succeeds.
template <typename Profile>
I18nResult<void> check_profile_names(std::string_view kind, const ProfileMap<Profile>& map) {
  for (const auto& [name, profile] : map) {
    if (!is_profile_name(name)) {
      return std::unexpected(i18n_error(
          "I18N_FORMAT_PROFILE_NAME", std::string(kind) + " format profile name " + quote_text(name) +
                                          " must use only ASCII letters, digits, '-' and '_'"));
    }
  }
  return {};
}

template <typename Profile>
I18nResult<void> check_year_windows(std::string_view kind, const ProfileMap<Profile>& map) {
  for (const auto& [name, profile] : map) {
    // Profiles with no input section, or with no window start, are skipped rather than rejected.
    if (!profile.input || !profile.input->two_digit_year_start) continue;
    const int32_t start = *profile.input->two_digit_year_start;
    // Both bounds are inclusive: 1 and 9900 pass, 0 and 9901 fail.
    if (start < 1 || start > 9900) {
      return std::unexpected(i18n_error(
          "I18N_FORMAT_PROFILE", std::string(kind) + " format profile " + quote_text(name) +
                                     " has two_digit_year_start outside 1 through 9900"));
    }
  }
  return {};
}

// Step 1 over all nine maps, in kind order.
I18nResult<void> check_all_names(const FormatRegistrySpec& r) {
  // Each later kind runs only while status still holds a value, so the first failing kind's error
  // is returned and the maps after it are never scanned.
  I18nResult<void> status = check_profile_names("number", r.number);
  if (status) status = check_profile_names("percent", r.percent);
  if (status) status = check_profile_names("currency", r.currency);
  if (status) status = check_profile_names("date", r.date);
  if (status) status = check_profile_names("time", r.time);
  if (status) status = check_profile_names("datetime", r.datetime);
  if (status) status = check_profile_names("relative_time", r.relative_time);
  if (status) status = check_list_profile_names(r.list);
  if (status) status = check_unit_profile_names(r.unit);
  return status;
}

}  // namespace

I18nResult<void> check_list_profile_names(const ProfileMap<ListProfile>& map) {
  return check_profile_names("list", map);
}

I18nResult<void> check_unit_profile_names(const ProfileMap<UnitProfile>& map) {
  return check_profile_names("unit", map);
}

json::Result<std::string> format_registry_to_json(const FormatRegistrySpec& registry) {
  json::Writer writer(128);
  serialize_format_registry_spec(registry, writer);
  return std::move(writer).finish();
}

I18nError format_registry_json_error(const json::Error& error) {
  return i18n_error("I18N_FORMAT_PROFILE_JSON", error.message());
}

I18nResult<ValidatedFormatRegistry> validate_format_registry(FormatRegistrySpec registry) {
  if (auto names = check_all_names(registry); !names) return std::unexpected(std::move(names.error()));
  if (auto dates = check_year_windows("date", registry.date); !dates) {
    return std::unexpected(std::move(dates.error()));
  }
  if (auto datetimes = check_year_windows("datetime", registry.datetime); !datetimes) {
    return std::unexpected(std::move(datetimes.error()));
  }
  // Serialization happens only after every structural check has passed; a writer failure becomes
  // I18N_FORMAT_PROFILE_JSON through format_registry_json_error.
  auto text = format_registry_to_json(registry);
  if (!text) return std::unexpected(format_registry_json_error(text.error()));
  // The revision is the hash of the serialized text rather than of the in-memory record, so it
  // changes only when the written form changes.
  return ValidatedFormatRegistry{sha256_hex(*text), std::move(registry)};
}

}  // namespace dravo::i18n
