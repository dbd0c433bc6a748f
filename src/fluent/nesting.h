#ifndef DRAVO_FLUENT_NESTING_H_
#define DRAVO_FLUENT_NESTING_H_

// How deep placeables and calls may nest, the one limit that every reader of
// Fluent trees applies: the parser to text, and the readers of trees kept
// beside compiled catalogs.
//
// The depth of an expression is the number of placeables and call argument
// lists around it within its entry (a select's variants count as inside the
// select's placeable). A placeable may stand at depth kMaxNestingDepth - 1 at
// most, so that its expression stands at depth kMaxNestingDepth at most; a
// call may stand wherever any other inline expression may, its arguments one
// level deeper. A catalog compiler that shows every variable through a call
// (`{ $x }` written as `{ SHOW($x) }`) thus writes text that nests exactly as
// deep as the text it read.
//
//   m = { { $x } }           $x at depth 2
//   m = { F($x, { $y }) }    $x at depth 2, $y at depth 3

#include "fluent/syntax_tree.h"

namespace dravo::fluent {

inline constexpr int kMaxNestingDepth = 100;

// Whether a placeable may begin at `depth`.
inline bool placeable_fits(int depth) { return depth < kMaxNestingDepth; }
// Whether a call (or a term reference with arguments) may stand at `depth`.
inline bool call_fits(int depth) { return depth <= kMaxNestingDepth; }

// Whether every placeable and call of the pattern, which stands at depth 0
// (a message's value or attribute), fits. Recursion stops at the first
// placeable or call that does not, so any tree can be checked.
bool nesting_fits(const Pattern& pattern);

}  // namespace dravo::fluent

#endif  // DRAVO_FLUENT_NESTING_H_
