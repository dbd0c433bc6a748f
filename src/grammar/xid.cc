#include "grammar/xid.h"

#include <unicode/uchar.h>

namespace dravo::grammar {

// ICU's character data stands in until the project's own Unicode tables are
// available; only these two functions need to change then.
bool is_xid_start(int code_point) {
  return code_point >= 0 && u_hasBinaryProperty(code_point, UCHAR_XID_START);
}

bool is_xid_continue(int code_point) {
  return code_point >= 0 && u_hasBinaryProperty(code_point, UCHAR_XID_CONTINUE);
}

}  // namespace dravo::grammar
