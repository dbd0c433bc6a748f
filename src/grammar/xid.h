// Unicode identifier character classes (Unicode 17.0) used by fill-data names.

#ifndef DRAVO_GRAMMAR_XID_H_
#define DRAVO_GRAMMAR_XID_H_

namespace dravo::grammar {

// Whether the code point has the property XID_Start / XID_Continue.
bool is_xid_start(int code_point);
bool is_xid_continue(int code_point);

}  // namespace dravo::grammar

#endif  // DRAVO_GRAMMAR_XID_H_
