#include "javascript/walk.h"

#include <vector>

namespace dravo::javascript {

// An explicit stack instead of recursion: a left-deep chain such as
// "a + b + ... + z" is as deep as it is long, and only nesting is bounded
// by the parser.
void walk(const Node& root, Visitor& visitor) {
  struct Pending {
    const Node* node;
    bool leaving;
  };
  std::vector<Pending> stack{{&root, false}};
  std::vector<const Node*> children;
  while (!stack.empty()) {
    Pending top = stack.back();
    stack.pop_back();
    const Node& node = *top.node;
    if (top.leaving) {
      visitor.leave(node);
      continue;
    }
    if (node.type == NodeType::CallExpression) visitor.visit_call(node);
    if (node.type == NodeType::AssignmentExpression) visitor.visit_assignment(node);
    stack.push_back({&node, true});
    if (!visitor.enter(node)) continue;
    children.clear();
    for_each_child(node, [&](const Node& child) { children.push_back(&child); });
    for (size_t i = children.size(); i-- > 0;) stack.push_back({children[i], false});
  }
}

}  // namespace dravo::javascript
