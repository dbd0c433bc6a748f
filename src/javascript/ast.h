// The syntax tree of a JavaScript module.
//
// The tree follows the ESTree shapes (the node kinds and field names that
// JavaScript tools share), with parenthesised expressions kept as
// ParenthesizedExpression nodes. Every node carries a half-open range of
// UTF-8 byte offsets into the parsed source.
//
// A Node has four child slots and two lists; the accessors below give them
// their ESTree names. Each kind uses only the accessors listed beside it:
//
//   Program                  body_list
//   Identifier               name            PrivateIdentifier  name (no '#')
//   Literal                  literal_kind and, by kind: string_value; number;
//                            text (BigInt digits as written, e.g. "0x1F", see
//                            bigint_to_decimal); boolean_value; regex_pattern
//                            and regex_flags; raw (the source, not for RegExp)
//   ExpressionStatement      expression (directive: is_directive)
//   BlockStatement, StaticBlock, ClassBody       body_list
//   ReturnStatement, ThrowStatement              argument (may be null)
//   LabeledStatement         label, body
//   BreakStatement, ContinueStatement            label (may be null)
//   IfStatement              test, consequent, alternate (may be null)
//   SwitchStatement          discriminant, cases
//   SwitchCase               test (null for default), consequent_list
//   TryStatement             block, handler, finalizer
//   CatchClause              param (may be null), body
//   WhileStatement, DoWhileStatement             test, body
//   ForStatement             init, test, update (each may be null), body
//   ForInStatement, ForOfStatement (is_await)    left, right, body
//   FunctionDeclaration, FunctionExpression, ArrowFunctionExpression
//                            id, params, body (is_async, is_generator;
//                            arrows: is_expression when the body is one)
//   VariableDeclaration      declarations, variable_kind (ESTree's kind "var",
//                            "let", "const", "using" or "await using")
//   VariableDeclarator       id, init
//   ClassDeclaration, ClassExpression            id, super_class, body
//   MethodDefinition         key, value, method_kind, is_static, computed
//   PropertyDefinition       key, value (may be null), is_static, computed
//   ArrayExpression, ArrayPattern                elements (holes are null)
//   ObjectExpression, ObjectPattern              properties
//   Property                 key, value, property_kind, computed, method,
//                            shorthand
//   UnaryExpression, UpdateExpression            op, argument (prefix)
//   BinaryExpression, LogicalExpression, AssignmentExpression
//                            op, left, right
//   AssignmentPattern        left, right
//   MemberExpression         object, property, computed, optional
//   ChainExpression          expression
//   ConditionalExpression    test, consequent, alternate
//   CallExpression           callee, arguments, optional
//   NewExpression            callee, arguments
//   SequenceExpression       expressions
//   YieldExpression          argument (may be null), delegate
//   AwaitExpression, RestElement                 argument
//   SpreadElement            argument (tail: a comma follows it)
//   TemplateLiteral          quasis, expressions
//   TemplateElement          cooked (has_cooked), raw, tail
//   TaggedTemplateExpression tag, quasi
//   MetaProperty             meta, property
//   ImportExpression         source, options (may be null)
//   ImportDeclaration        specifiers, source, attributes
//   ImportSpecifier          imported, local
//   ImportDefaultSpecifier, ImportNamespaceSpecifier   local
//   ImportAttribute          key, value
//   ExportNamedDeclaration   declaration, specifiers, source, attributes
//   ExportSpecifier          local, exported
//   ExportDefaultDeclaration declaration
//   ExportAllDeclaration     exported (may be null), source, attributes
//   ParenthesizedExpression  expression
#ifndef DRAVO_JAVASCRIPT_AST_H_
#define DRAVO_JAVASCRIPT_AST_H_

#include <cstdint>
#include <string_view>

namespace dravo::javascript {

#define DRAVO_JS_NODE_TYPES(X)                                                  \
  X(Program) X(Identifier) X(PrivateIdentifier) X(Literal)                      \
  X(ExpressionStatement) X(BlockStatement) X(EmptyStatement)                   \
  X(DebuggerStatement) X(ReturnStatement) X(LabeledStatement)                  \
  X(BreakStatement) X(ContinueStatement) X(IfStatement) X(SwitchStatement)     \
  X(SwitchCase) X(ThrowStatement) X(TryStatement) X(CatchClause)               \
  X(WhileStatement) X(DoWhileStatement) X(ForStatement) X(ForInStatement)      \
  X(ForOfStatement) X(FunctionDeclaration) X(VariableDeclaration)              \
  X(VariableDeclarator) X(ClassDeclaration) X(ClassExpression) X(ClassBody)    \
  X(MethodDefinition) X(PropertyDefinition) X(StaticBlock) X(ThisExpression)   \
  X(ArrayExpression) X(ObjectExpression) X(Property) X(FunctionExpression)     \
  X(ArrowFunctionExpression) X(UnaryExpression) X(UpdateExpression)            \
  X(BinaryExpression) X(LogicalExpression) X(AssignmentExpression)             \
  X(MemberExpression) X(ChainExpression) X(ConditionalExpression)              \
  X(CallExpression) X(NewExpression) X(SequenceExpression) X(YieldExpression)  \
  X(AwaitExpression) X(TemplateLiteral) X(TemplateElement)                     \
  X(TaggedTemplateExpression) X(ObjectPattern) X(ArrayPattern) X(RestElement)  \
  X(AssignmentPattern) X(SpreadElement) X(Super) X(MetaProperty)               \
  X(ImportExpression) X(ImportDeclaration) X(ImportSpecifier)                  \
  X(ImportDefaultSpecifier) X(ImportNamespaceSpecifier) X(ImportAttribute)     \
  X(ExportNamedDeclaration) X(ExportSpecifier) X(ExportDefaultDeclaration)     \
  X(ExportAllDeclaration) X(ParenthesizedExpression)

enum class NodeType : uint8_t {
#define DRAVO_JS_ENUM(name) name,
  DRAVO_JS_NODE_TYPES(DRAVO_JS_ENUM)
#undef DRAVO_JS_ENUM
};

// The ESTree name of a node type, e.g. "CallExpression".
std::string_view node_type_name(NodeType type);

#define DRAVO_JS_OPERATORS(X)                                                  \
  X(None, "") X(Assign, "=") X(AddAssign, "+=") X(SubAssign, "-=")             \
  X(MulAssign, "*=") X(DivAssign, "/=") X(ModAssign, "%=")                     \
  X(ExpAssign, "**=") X(ShlAssign, "<<=") X(ShrAssign, ">>=")                  \
  X(UshrAssign, ">>>=") X(BitAndAssign, "&=") X(BitOrAssign, "|=")             \
  X(BitXorAssign, "^=") X(AndAssign, "&&=") X(OrAssign, "||=")                 \
  X(NullishAssign, "?\?=") X(Or, "||") X(And, "&&") X(Nullish, "??")           \
  X(BitOr, "|") X(BitXor, "^") X(BitAnd, "&") X(Eq, "==") X(Ne, "!=")          \
  X(StrictEq, "===") X(StrictNe, "!==") X(Lt, "<") X(Gt, ">") X(Le, "<=")      \
  X(Ge, ">=") X(Shl, "<<") X(Shr, ">>") X(Ushr, ">>>") X(Add, "+")           \
  X(Sub, "-") X(Mul, "*") X(Div, "/") X(Mod, "%") X(Exp, "**")                 \
  X(In, "in") X(Instanceof, "instanceof") X(Not, "!") X(BitNot, "~")           \
  X(Typeof, "typeof") X(Void, "void") X(Delete, "delete") X(Inc, "++")         \
  X(Dec, "--")

enum class Operator : uint8_t {
#define DRAVO_JS_ENUM(name, text) name,
  DRAVO_JS_OPERATORS(DRAVO_JS_ENUM)
#undef DRAVO_JS_ENUM
};

// The operator as written, e.g. "+=" or "typeof".
std::string_view operator_text(Operator op);

enum class LiteralKind : uint8_t { String, Number, BigInt, Boolean, Null, RegExp };
enum class VariableKind : uint8_t { Var, Let, Const, Using, AwaitUsing };
enum class PropertyKind : uint8_t { Init, Get, Set };
enum class MethodKind : uint8_t { Method, Constructor, Get, Set };

struct Node;

// A read-only list of child nodes stored in the arena.
struct NodeList {
  Node** items = nullptr;
  uint32_t count = 0;

  Node* const* begin() const { return items; }
  Node* const* end() const { return items + count; }
  uint32_t size() const { return count; }
  bool empty() const { return count == 0; }
  Node* operator[](uint32_t i) const { return items[i]; }
};

struct Node {
  NodeType type;
  Operator op = Operator::None;
  uint8_t subkind = 0;  // LiteralKind, VariableKind, PropertyKind or MethodKind
  // Flags; their meaning depends on the kind, see the table above. One bit
  // each: a large module has a node per few bytes of source, and the bytes
  // saved here are bytes the parse does not write.
  bool computed : 1 = false;
  bool optional : 1 = false;
  bool shorthand : 1 = false;
  bool method : 1 = false;
  bool is_static : 1 = false;
  bool is_async : 1 = false;
  bool is_generator : 1 = false;
  bool is_expression : 1 = false;
  bool prefix : 1 = false;
  bool delegate : 1 = false;
  bool is_await : 1 = false;
  bool tail : 1 = false;
  bool has_cooked : 1 = true;
  bool is_directive : 1 = false;
  uint32_t start = 0;
  uint32_t end = 0;

  Node* a = nullptr;
  Node* b = nullptr;
  Node* c = nullptr;
  Node* d = nullptr;
  NodeList list;
  NodeList list2;

  // Identifier and PrivateIdentifier name, string value, template cooked
  // text, BigInt digits (without separators or 'n'), regular-expression
  // pattern.
  std::string_view text;
  // Literal raw source, template raw text, regular-expression flags.
  std::string_view text2;
  double number = 0;

  // Child accessors by ESTree field name.
  Node* id() const { return a; }
  Node* left() const { return a; }
  Node* object() const { return a; }
  Node* callee() const { return a; }
  Node* argument() const { return a; }
  Node* key() const { return a; }
  Node* expression() const { return a; }
  Node* tag() const { return a; }
  Node* label() const { return a; }
  Node* block() const { return a; }
  Node* discriminant() const { return a; }
  Node* param() const { return a; }
  Node* declaration() const { return a; }
  Node* local() const { return a; }
  Node* meta() const { return a; }
  Node* update() const { return a; }
  Node* test() const { return b; }
  Node* right() const { return b; }
  Node* property() const { return b; }
  Node* value() const { return b; }
  Node* quasi() const { return b; }
  Node* super_class() const { return b; }
  Node* handler() const { return b; }
  Node* source() const { return b; }
  Node* imported() const { return b; }
  Node* init() const { return c; }
  Node* consequent() const { return c; }
  Node* finalizer() const { return c; }
  Node* exported() const { return c; }
  Node* options() const { return c; }
  Node* body() const { return d; }
  Node* alternate() const { return d; }

  NodeList body_list() const { return list; }
  NodeList params() const { return list; }
  NodeList arguments() const { return list; }
  NodeList elements() const { return list; }
  NodeList properties() const { return list; }
  NodeList declarations() const { return list; }
  NodeList expressions() const { return type == NodeType::TemplateLiteral ? list2 : list; }
  NodeList quasis() const { return list; }
  NodeList cases() const { return list; }
  NodeList consequent_list() const { return list; }
  NodeList specifiers() const { return list; }
  NodeList attributes() const { return list2; }

  std::string_view name() const { return text; }
  std::string_view string_value() const { return text; }
  std::string_view cooked() const { return text; }
  std::string_view raw() const { return text2; }
  std::string_view regex_pattern() const { return text; }
  std::string_view regex_flags() const { return text2; }
  LiteralKind literal_kind() const { return static_cast<LiteralKind>(subkind); }
  VariableKind variable_kind() const { return static_cast<VariableKind>(subkind); }
  PropertyKind property_kind() const { return static_cast<PropertyKind>(subkind); }
  MethodKind method_kind() const { return static_cast<MethodKind>(subkind); }
  // Boolean literal value.
  bool boolean_value() const { return number != 0; }
};

// True for the two function kinds and arrow functions.
inline bool is_function(const Node* n) {
  return n->type == NodeType::FunctionDeclaration || n->type == NodeType::FunctionExpression ||
         n->type == NodeType::ArrowFunctionExpression;
}

// Removes any ParenthesizedExpression wrappers.
inline const Node* skip_parentheses(const Node* n) {
  while (n && n->type == NodeType::ParenthesizedExpression) n = n->expression();
  return n;
}

}  // namespace dravo::javascript

#endif  // DRAVO_JAVASCRIPT_AST_H_
