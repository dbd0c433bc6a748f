// Walking the syntax tree.
//
// for_each_child() lists a node's children in source order. walk() visits a
// whole subtree depth-first; a Visitor decides per node whether to descend
// and gets dedicated hooks at calls and assignments, the two places that
// analyses of component scripts act on.
#ifndef DRAVO_JAVASCRIPT_WALK_H_
#define DRAVO_JAVASCRIPT_WALK_H_

#include "javascript/ast.h"

namespace dravo::javascript {

// Calls `fn(const Node&)` for each non-null child of `n`, in source order.
template <typename Fn>
void for_each_child(const Node& n, Fn&& fn) {
  auto one = [&](const Node* c) {
    if (c) fn(*c);
  };
  auto all = [&](NodeList list) {
    for (const Node* c : list) one(c);
  };
  switch (n.type) {
    case NodeType::Program:
    case NodeType::BlockStatement:
    case NodeType::StaticBlock:
    case NodeType::ClassBody:
    case NodeType::ArrayExpression:
    case NodeType::ArrayPattern:
    case NodeType::ObjectExpression:
    case NodeType::ObjectPattern:
    case NodeType::SequenceExpression:
    case NodeType::VariableDeclaration:
      all(n.list);
      break;
    case NodeType::ExpressionStatement:
    case NodeType::ParenthesizedExpression:
    case NodeType::ChainExpression:
    case NodeType::ReturnStatement:
    case NodeType::ThrowStatement:
    case NodeType::UnaryExpression:
    case NodeType::UpdateExpression:
    case NodeType::SpreadElement:
    case NodeType::RestElement:
    case NodeType::YieldExpression:
    case NodeType::AwaitExpression:
    case NodeType::BreakStatement:
    case NodeType::ContinueStatement:
    case NodeType::ExportDefaultDeclaration:
    case NodeType::ImportDefaultSpecifier:
    case NodeType::ImportNamespaceSpecifier:
      one(n.a);
      break;
    case NodeType::LabeledStatement:
    case NodeType::CatchClause:
      one(n.a);
      one(n.d);
      break;
    case NodeType::IfStatement:
    case NodeType::ConditionalExpression:
      one(n.b);
      one(n.c);
      one(n.d);
      break;
    case NodeType::SwitchStatement:
      one(n.a);
      all(n.list);
      break;
    case NodeType::SwitchCase:
      one(n.b);
      all(n.list);
      break;
    case NodeType::TryStatement:
      one(n.a);
      one(n.b);
      one(n.c);
      break;
    case NodeType::WhileStatement:
      one(n.b);
      one(n.d);
      break;
    case NodeType::DoWhileStatement:
      one(n.d);
      one(n.b);
      break;
    case NodeType::ForStatement:
      one(n.c);
      one(n.b);
      one(n.a);
      one(n.d);
      break;
    case NodeType::ForInStatement:
    case NodeType::ForOfStatement:
      one(n.a);
      one(n.b);
      one(n.d);
      break;
    case NodeType::FunctionDeclaration:
    case NodeType::FunctionExpression:
    case NodeType::ArrowFunctionExpression:
      one(n.a);
      all(n.list);
      one(n.d);
      break;
    case NodeType::VariableDeclarator:
      one(n.a);
      one(n.c);
      break;
    case NodeType::ClassDeclaration:
    case NodeType::ClassExpression:
      one(n.a);
      one(n.b);
      one(n.d);
      break;
    case NodeType::MethodDefinition:
    case NodeType::PropertyDefinition:
    case NodeType::Property:
    case NodeType::BinaryExpression:
    case NodeType::LogicalExpression:
    case NodeType::AssignmentExpression:
    case NodeType::AssignmentPattern:
    case NodeType::MemberExpression:
    case NodeType::TaggedTemplateExpression:
    case NodeType::MetaProperty:
    case NodeType::ImportAttribute:
      // A shorthand property's key and value are two nodes over one range.
      one(n.a);
      one(n.b);
      break;
    case NodeType::CallExpression:
    case NodeType::NewExpression:
      one(n.a);
      all(n.list);
      break;
    case NodeType::TemplateLiteral:
      for (uint32_t i = 0; i < n.list.size(); ++i) {
        one(n.list[i]);
        if (i < n.list2.size()) one(n.list2[i]);
      }
      break;
    case NodeType::ImportExpression:
      one(n.b);
      one(n.c);
      break;
    case NodeType::ImportDeclaration:
      all(n.list);
      one(n.b);
      all(n.list2);
      break;
    case NodeType::ImportSpecifier:
      one(n.b);
      one(n.a);
      break;
    case NodeType::ExportNamedDeclaration:
      one(n.a);
      all(n.list);
      one(n.b);
      all(n.list2);
      break;
    case NodeType::ExportSpecifier:
      one(n.a);
      one(n.c);
      break;
    case NodeType::ExportAllDeclaration:
      one(n.c);
      one(n.b);
      all(n.list2);
      break;
    default:
      break;
  }
}

class Visitor {
 public:
  virtual ~Visitor() = default;
  // Called before a node's children; returning false skips them.
  virtual bool enter(const Node&) { return true; }
  // Called after a node's children (also when they were skipped).
  virtual void leave(const Node&) {}
  // Called for every CallExpression (also optional calls), before enter().
  virtual void visit_call(const Node&) {}
  // Called for every AssignmentExpression, before enter().
  virtual void visit_assignment(const Node&) {}
};

// Visits `root` and everything below it, pre-order, in source order. Uses
// no recursion, so chains of any length are fine.
void walk(const Node& root, Visitor& visitor);

}  // namespace dravo::javascript

#endif  // DRAVO_JAVASCRIPT_WALK_H_
