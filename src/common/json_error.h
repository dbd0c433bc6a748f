// The failure of the JSON reader and writer.
#ifndef DRAVO_COMMON_JSON_ERROR_H_
#define DRAVO_COMMON_JSON_ERROR_H_

#include <cstddef>
#include <expected>
#include <string>

namespace dravo::json {

struct Error {
  // What went wrong, without position ("missing field `x`").
  std::string description;
  // 1-based line of the place where the reader stopped; 0 when the failure
  // has no position (writer failures).
  size_t line = 0;
  // Column of that place, counted in characters (see Reader).
  size_t column = 0;

  // The description followed by " at line L column C" when there is a line,
  // else the description alone.
  std::string message() const;
};

template <typename T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

}  // namespace dravo::json

// Returns the error of a json::Result/json::Status expression from the
// enclosing function.
#define DRAVO_JSON_TRY(expr)                                   \
  do {                                                         \
    if (auto dravo_json_status_ = (expr); !dravo_json_status_) \
      return std::unexpected(std::move(dravo_json_status_.error())); \
  } while (false)

#endif  // DRAVO_COMMON_JSON_ERROR_H_
