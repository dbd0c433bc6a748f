// What the sandbox reports about an expression besides its rewrite: the
// names it reads and assigns, and its comments.
//
// Every position is relative to the source text given to the sandbox:
// half-open UTF-8 byte ranges, 1-based lines and 1-based columns counted in
// characters (Unicode scalar values). A `NameRecord` has exactly the fields
// of a template `Token`, so callers can turn one into the other field by
// field.
#ifndef DRAVO_SANDBOX_RECORDS_H_
#define DRAVO_SANDBOX_RECORDS_H_

#include <cstdint>
#include <string>

namespace dravo::sandbox {

struct LineColumn {
  uint32_t line = 1;
  uint32_t column = 1;

  friend bool operator==(const LineColumn&, const LineColumn&) = default;
};

// One free variable read or one assignment-expression target.
struct NameRecord {
  std::string content;  // the name as written in the source
  uint32_t start_index = 0;
  uint32_t end_index = 0;
  LineColumn line_col;

  friend bool operator==(const NameRecord&, const NameRecord&) = default;
};

// One "#" comment. `token` spans "#" and the text up to the end of the line
// (before any CR or LF); `value` spans only the text after "#", unchanged.
struct CommentRecord {
  NameRecord token;
  NameRecord value;

  friend bool operator==(const CommentRecord&, const CommentRecord&) = default;
};

}  // namespace dravo::sandbox

#endif  // DRAVO_SANDBOX_RECORDS_H_
