#include "javascript/walk.h"

namespace dravo::javascript {

void walk(const Node& root, Visitor& visitor) {
  if (root.type == NodeType::CallExpression) visitor.visit_call(root);
  if (root.type == NodeType::AssignmentExpression) visitor.visit_assignment(root);
  if (visitor.enter(root)) {
    for_each_child(root, [&](const Node& child) { walk(child, visitor); });
  }
  visitor.leave(root);
}

}  // namespace dravo::javascript
