// Internal failures: broken invariants that no caller input may cause.
//
// Core code reports every expected failure as a returned value. When an
// invariant that the code itself guarantees does not hold, it calls panic(),
// which throws dravo::Panic. The Python binding catches it at the boundary and
// raises its panic exception, so a broken invariant never ends the process.
#ifndef DRAVO_COMMON_PANIC_H_
#define DRAVO_COMMON_PANIC_H_

#include <exception>
#include <string>
#include <string_view>

namespace dravo {

class Panic : public std::exception {
 public:
  explicit Panic(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// Throws Panic with the given text.
[[noreturn]] void panic(std::string_view message);

}  // namespace dravo

// Stops the current call with a Panic when `condition` is false.
#define DRAVO_CHECK(condition)                                                  \
  do {                                                                          \
    if (!(condition)) ::dravo::panic("check failed: " #condition " at " __FILE__); \
  } while (false)

#endif  // DRAVO_COMMON_PANIC_H_
