// The checks that the strict date, time and date-time parsers share before
// they look at the user's text: the profile's input mode, the locale's
// digits, the calendars whose dates can be typed as year, month and day, and
// the writing of the result object.
#ifndef DRAVO_LOCALE_TEMPORAL_INPUT_H_
#define DRAVO_LOCALE_TEMPORAL_INPUT_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "common/bounded_cache.h"
#include "common/json_error.h"
#include "common/json_writer.h"
#include "common/quote_text.h"
#include "locale/format_registry.h"
#include "locale/i18n_error.h"
#include "locale/locale_id.h"
#include "locale/temporal_template.h"

namespace dravo::i18n {

// What a profile without input and a profile of the other mode fail with;
// the codes differ by kind.
struct InputModeErrors {
  std::string_view kind;             // "date", "time", "datetime"
  std::string_view no_input_code;    // "... format profile {} does not declare an input mode"
  std::string_view wrong_mode_code;  // "... format profile {} does not declare {mode} input"
};

inline constexpr InputModeErrors kDateInputModeErrors{"date", "I18N_DATE_INPUT_MODE",
                                                      "I18N_DATE_INPUT_MODE"};
inline constexpr InputModeErrors kTimeInputModeErrors{"time", "I18N_TIME_INPUT_MODE",
                                                      "I18N_TEMPORAL_INPUT_MODE"};
inline constexpr InputModeErrors kDateTimeInputModeErrors{"datetime", "I18N_DATETIME_INPUT_MODE",
                                                          "I18N_TEMPORAL_INPUT_MODE"};

// Success when the profile declares an input in `required` mode.
template <typename InputProfile>
I18nResult<void> check_input_mode(const std::optional<InputProfile>& input,
                                  const InputModeErrors& errors, std::string_view profile,
                                  InputMode required);

// The profile of that name (I18N_FORMAT_PROFILE_UNKNOWN naming errors.kind)
// if it declares input in `required` mode.
template <typename Profile>
I18nResult<const Profile*> select_input_profile(const ProfileMap<Profile>& profiles,
                                                const InputModeErrors& errors,
                                                std::string_view profile, InputMode required) {
  auto found = find_profile(profiles, errors.kind, profile);
  if (!found) return found;
  if (auto ok = check_input_mode((*found)->input, errors, profile, required); !ok) {
    return std::unexpected(std::move(ok.error()));
  }
  return found;
}

// The formatter of a parser; a failure is I18N_FORMAT_DATA naming
// `kind_word` ("date parser", ...).
I18nResult<TemporalFormatterLoan> build_parser_formatter(const FormatLocale& locale, TemporalKind kind,
                                                     TemporalLength length,
                                                     std::string_view kind_word,
                                                     std::string_view profile);

// The ten digits of the locale's numbering system, from its number parser
// (errors name the temporal profile).
I18nResult<LocaleDigits> temporal_locale_digits(const LocaleId& locale, std::string_view profile);
I18nResult<LocaleDigits> temporal_locale_digits(const FormatLocale& locale,
                                                std::string_view profile);

// Dates of Chinese, Dangi, Hebrew, simulated Hijri, Japanese and ROC
// calendars need era or leap-month fields that typed input does not carry:
// I18N_DATE_INPUT_CALENDAR "date profile {} needs explicit era or
// leap-month fields for calendar {}". Every other supported calendar passes.
I18nResult<void> check_input_calendar(const std::string& calendar_type, std::string_view profile);

// What every parser learns before its template: the profile, the locale's
// digits and the formatter (whose calendar is checked for dates).
template <typename Profile>
struct TemporalInputSetup {
  const Profile* profile;
  LocaleDigits digits;
  TemporalFormatterLoan formatter;
  std::shared_ptr<const FormatLocale> locale;
};

// The template that a parser learns from its formatter (with the month and
// day-period names it needs), kept for the most recently used locales,
// kinds, lengths and modes, on which alone it depends. `learn` runs on a
// miss; its failures are not kept. Safe to call from several threads.
// `learn` returns I18nResult<TemporalTemplate>.
template <typename Learn>
I18nResult<std::shared_ptr<const TemporalTemplate>> learned_template(std::string_view locale,
                                                                     TemporalKind kind,
                                                                     TemporalLength length,
                                                                     InputMode mode, Learn&& learn);

// Profile and mode, locale (I18N_FORMAT_LOCALE), digits, the formatter of
// `kind` (I18N_FORMAT_DATA naming `kind_word`) and, unless `kind` is a
// time, the calendar; in this order.
template <typename Profile>
I18nResult<TemporalInputSetup<Profile>> prepare_temporal_input(
    const ProfileMap<Profile>& profiles, const InputModeErrors& errors, std::string_view locale,
    std::string_view profile, InputMode mode, TemporalKind kind, std::string_view kind_word) {
  auto found = select_input_profile(profiles, errors, profile, mode);
  if (!found) return std::unexpected(std::move(found.error()));
  auto locale_id = find_format_locale(locale);
  if (!locale_id) return std::unexpected(std::move(locale_id.error()));
  auto digits = temporal_locale_digits(**locale_id, profile);
  if (!digits) return std::unexpected(std::move(digits.error()));
  auto formatter = build_parser_formatter(**locale_id, kind, (*found)->length, kind_word, profile);
  if (!formatter) return std::unexpected(std::move(formatter.error()));
  if (kind != TemporalKind::kTime) {
    if (auto ok = check_input_calendar((*formatter)->calendar_type(), profile); !ok) {
      return std::unexpected(std::move(ok.error()));
    }
  }
  return TemporalInputSetup<Profile>{*found, *digits, std::move(*formatter),
                                     std::move(*locale_id)};
}

// One member of the value object of a valid outcome: "key":value.
struct TemporalResultMember {
  std::string_view key;  // a plain ASCII name
  int64_t value;
};

// {"state":...,"value":...,"error":...}; the value object holds `members`
// in order when there is no failure, and is null otherwise.
json::Result<std::string> write_temporal_result_json(
    const std::optional<ParseFailure>& failure, std::span<const TemporalResultMember> members);

// `code` (I18N_DATE_PARSE_JSON, ...) with the writer's message, " at line L
// column C" added when it has a line.
I18nError temporal_parse_json_error(std::string_view code, const json::Error& error);

// Implementation of the templates above.
BoundedCache<TemporalTemplate>& learned_templates();
std::string learned_template_key(std::string_view locale, TemporalKind kind, TemporalLength length,
                                 InputMode mode);

template <typename Learn>
I18nResult<std::shared_ptr<const TemporalTemplate>> learned_template(std::string_view locale,
                                                                     TemporalKind kind,
                                                                     TemporalLength length,
                                                                     InputMode mode, Learn&& learn) {
  return learned_templates().get_or_build(learned_template_key(locale, kind, length, mode),
                                          std::forward<Learn>(learn));
}

template <typename InputProfile>
I18nResult<void> check_input_mode(const std::optional<InputProfile>& input,
                                  const InputModeErrors& errors, std::string_view profile,
                                  InputMode required) {
  if (input && input->mode == required) return {};
  const std::string head = std::string(errors.kind) + " format profile " + quote_text(profile);
  if (!input) {
    return std::unexpected(
        i18n_error(errors.no_input_code, head + " does not declare an input mode"));
  }
  if (input->mode != required) {
    return std::unexpected(
        i18n_error(errors.wrong_mode_code,
                   head + " does not declare " + std::string(to_text(required)) + " input"));
  }
  return {};
}

}  // namespace dravo::i18n

#endif  // DRAVO_LOCALE_TEMPORAL_INPUT_H_
