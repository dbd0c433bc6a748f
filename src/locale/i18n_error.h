// The failure record of every i18n operation.
//
// Formatting and parsing services, the compiled catalog runtime and the
// catalog compiler all fail with one I18nError. A new error carries only its
// code and message; the compiler's locating services add the source path,
// byte range, line and column, message id and related locations. At the
// Python boundary the error becomes I18nCompileError, whose diagnostic_json
// attribute is i18n_error_diagnostic_json() of the record.
#ifndef DRAVO_LOCALE_I18N_ERROR_H_
#define DRAVO_LOCALE_I18N_ERROR_H_

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json_error.h"
#include "common/json_writer.h"

namespace dravo::i18n {

// A secondary location of an error ("previous definition is here").
struct RelatedLocation {
  std::string message;
  std::string path;
  size_t start = 0;  // UTF-8 byte offset, inclusive
  size_t end = 0;    // UTF-8 byte offset, exclusive
  size_t line = 0;   // 1-based line of start
  size_t column = 0;  // 1-based column of start, in characters
};

struct I18nError {
  // A fixed upper-snake-case code beginning "I18N_"; never empty.
  std::string_view code;
  std::string message;
  // The location fields are set together or not at all.
  std::optional<std::string> path;
  std::optional<size_t> start;
  std::optional<size_t> end;
  std::optional<size_t> line;
  std::optional<size_t> column;
  std::optional<std::string> message_id;
  // In the order in which they were added.
  std::vector<RelatedLocation> related;
};

template <typename T>
using I18nResult = std::expected<T, I18nError>;

// An error that carries only its code and message.
inline I18nError i18n_error(std::string_view code, std::string message) {
  I18nError error;
  error.code = code;
  error.message = std::move(message);
  return error;
}

// Writes the member "related":[...] into an open JSON object: one object per
// location with the keys message, path, start, end, line, column.
void write_related_locations_json(json::Writer& writer, const std::vector<RelatedLocation>& related);

// The compact JSON of the whole record, keys in declaration order (code,
// message, path, start, end, line, column, message_id, related), absent
// values as null. When the record cannot be written (text that is not valid
// UTF-8), the result is still valid JSON:
// {"code":"I18N_INTERNAL_JSON","message":"..."} with the message's invalid
// bytes replaced by U+FFFD.
std::string i18n_error_diagnostic_json(const I18nError& error);

// I18N_INTERNAL_JSON with the JSON failure's message ("... at line L column
// C" when it has a position); the error for JSON writer failures that no
// other code covers.
I18nError internal_json_error(const json::Error& error);

}  // namespace dravo::i18n

#endif  // DRAVO_LOCALE_I18N_ERROR_H_
