// Walking the syntax tree.
//
// for_each_child() lists a node's children in source order. walk() visits a
// whole subtree depth-first; a Visitor decides per node whether to descend
// and gets dedicated hooks at calls and assignments, the two places that
// analyses of component scripts act on.
#ifndef DRAVO_JAVASCRIPT_WALK_H_
#define DRAVO_JAVASCRIPT_WALK_H_

#include <functional>

#include "javascript/ast.h"

namespace dravo::javascript {

// Calls `fn` for each non-null child of `node`, in source order.
void for_each_child(const Node& node, const std::function<void(const Node&)>& fn);

class Visitor {
 public:
  virtual ~Visitor() = default;
  // Called before a node's children; returning false skips them.
  virtual bool enter(const Node& node) { (void)node; return true; }
  // Called after a node's children (also when they were skipped).
  virtual void leave(const Node& node) { (void)node; }
  // Called for every CallExpression (also optional calls), before enter().
  virtual void visit_call(const Node& call) { (void)call; }
  // Called for every AssignmentExpression, before enter().
  virtual void visit_assignment(const Node& assignment) { (void)assignment; }
};

// Visits `root` and everything below it. The tree's depth is bounded by the
// parser, so the recursion is too.
void walk(const Node& root, Visitor& visitor);

}  // namespace dravo::javascript

#endif  // DRAVO_JAVASCRIPT_WALK_H_
