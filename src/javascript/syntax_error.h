// The one failure of the JavaScript front end: a message and the byte range
// of the source that it concerns.
#ifndef DRAVO_JAVASCRIPT_SYNTAX_ERROR_H_
#define DRAVO_JAVASCRIPT_SYNTAX_ERROR_H_

#include <cstdint>
#include <string>

namespace dravo::javascript {

struct SyntaxError {
  std::string message;
  uint32_t start = 0;  // UTF-8 byte offsets into the source, half-open
  uint32_t end = 0;
};

}  // namespace dravo::javascript

#endif  // DRAVO_JAVASCRIPT_SYNTAX_ERROR_H_
