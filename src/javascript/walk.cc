#include "javascript/walk.h"

namespace dravo::javascript {
namespace {

template <typename Fn>
void each_child(const Node& n, Fn&& fn) {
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

}  // namespace

void for_each_child(const Node& node, const std::function<void(const Node&)>& fn) { each_child(node, fn); }

void walk(const Node& root, Visitor& visitor) {
  if (root.type == NodeType::CallExpression) visitor.visit_call(root);
  if (root.type == NodeType::AssignmentExpression) visitor.visit_assignment(root);
  if (visitor.enter(root)) {
    each_child(root, [&](const Node& child) { walk(child, visitor); });
  }
  visitor.leave(root);
}

}  // namespace dravo::javascript
