#include "grammar/xid.h"

#include "common/unicode17.h"

namespace dravo::grammar {

bool is_xid_start(int code_point) {
  return code_point >= 0 && unicode17::is_xid_start(static_cast<char32_t>(code_point));
}

bool is_xid_continue(int code_point) {
  return code_point >= 0 && unicode17::is_xid_continue(static_cast<char32_t>(code_point));
}

}  // namespace dravo::grammar
