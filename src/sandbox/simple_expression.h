// The names read by an expression simple enough to need no syntax tree.
//
// Templates are mostly made of short one-line expressions: a name, a dotted
// name, an item of a mapping, a method call with literal arguments, a
// comparison. For those the sandbox's analysis has nothing to find but the
// free names in source order, so they are read straight from the text:
//
//   std::vector<NameRecord> names;
//   read_simple_expression("labels.get('f1', 'Field') == title", names);
//   // true; names: labels (0..6), title (29..34)
//   read_simple_expression("[x for x in xs]", names);  // false: not simple
//
//   SimpleLoop loop;
//   read_simple_loop("row in rows if row.visible and shown", loop);
//   // targets: row; reads: rows, shown
//
// The accepted texts are a subset of the valid Python expressions that the
// sandbox accepts unchanged, and for each of them the names are exactly
// those its analysis reports. Everything else (comprehensions, lambdas,
// displays, escapes in strings, other lines, non-ASCII text, anything the
// parser might refuse) is left to the full analysis.
#ifndef DRAVO_SANDBOX_SIMPLE_EXPRESSION_H_
#define DRAVO_SANDBOX_SIMPLE_EXPRESSION_H_

#include <string_view>
#include <vector>

#include "sandbox/records.h"

namespace dravo::sandbox {

// True when `source` is simple: `names` then holds (replacing what it held)
// the free names it reads, by start, positioned in `source`. False when the
// full analysis must decide; `names` is then unspecified.
bool read_simple_expression(std::string_view source, std::vector<NameRecord>& names);

// A loop clause "target, ... in iterable if condition ..." with one `for`,
// plain names as targets and simple expressions otherwise, read the same way.
struct SimpleLoop {
  std::vector<NameRecord> targets;  // left to right
  // The names the iterable reads, then those each condition reads other than
  // the targets, each part by start.
  std::vector<NameRecord> reads;
};

// True when `each` is such a clause: `loop` then holds (replacing what it
// held) its names, positioned in `each`. False when the full analysis must
// decide; `loop` is then unspecified.
bool read_simple_loop(std::string_view each, SimpleLoop& loop);

}  // namespace dravo::sandbox

#endif  // DRAVO_SANDBOX_SIMPLE_EXPRESSION_H_
