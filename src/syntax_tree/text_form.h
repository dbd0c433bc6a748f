#ifndef DRAVO_SYNTAX_TREE_TEXT_FORM_H_
#define DRAVO_SYNTAX_TREE_TEXT_FORM_H_

// The two text forms of syntax tree values.
//
// The record form is the one-line form of a value nested inside another:
//   Token { content: "name", start_index: 3, end_index: 7, line_col: (1, 4) }
// texts quoted and escaped (escape.h), optionals as None or Some(...), lists
// in brackets, booleans as true/false, a Node as its variant's record
// (WithBody { ... } or SelfClosing { ... }), a TemplateElement as Node(...),
// Expr(...) or Text(...).
//
// The call form is what Python's repr() shows for an object:
//   Expr(token=Token { ... }, value=Token { ... }, used_variables=[...], comments=[])
// its placeholders hold record forms, except that a Token's call form writes
// its content raw. Some call forms leave a field out: Template's omits
// `comments`, a Node's omits `contains_fills`, ParseDiagnostic's `message`.
//
// Writing a tree of any depth uses an explicit work list, never recursion.

#include <string>

#include "syntax_tree/expr.h"
#include "syntax_tree/html_tag.h"
#include "syntax_tree/parse_diagnostic.h"
#include "syntax_tree/tag_rules.h"
#include "syntax_tree/template.h"
#include "syntax_tree/token.h"

namespace dravo::syntax_tree {

void append_record_form(std::string& out, const Token& v);
void append_record_form(std::string& out, const Comment& v);
void append_record_form(std::string& out, const Expr& v);
void append_record_form(std::string& out, const Text& v);
void append_record_form(std::string& out, const FillDataField& v);
void append_record_form(std::string& out, const FillDataPattern& v);
void append_record_form(std::string& out, const HtmlAttr& v);
void append_record_form(std::string& out, const HtmlStartTag& v);
void append_record_form(std::string& out, const HtmlEndTag& v);
void append_record_form(std::string& out, const StaticNamedSlot& v);
void append_record_form(std::string& out, const Template& v);
void append_record_form(std::string& out, const Node& v);
void append_record_form(std::string& out, const TemplateElement& v);

template <typename T>
std::string record_form(const T& v) {
  std::string out;
  append_record_form(out, v);
  return out;
}

std::string call_form(const Token& v);
std::string call_form(const Comment& v);
std::string call_form(const Expr& v);
std::string call_form(const Text& v);
std::string call_form(const FillDataField& v);
std::string call_form(const FillDataPattern& v);
std::string call_form(const HtmlAttr& v);
std::string call_form(const HtmlStartTag& v);
std::string call_form(const HtmlEndTag& v);
std::string call_form(const StaticNamedSlot& v);
std::string call_form(const Template& v);
std::string call_form(const Node& v);             // Node::WithBody(...) or Node::SelfClosing(...)
std::string call_form(const TemplateElement& v);  // TemplateElement::Expr(...) etc.
std::string call_form(const ParseDiagnostic& v);
std::string call_form(const TagRules& v);

// "HtmlAttrKind::Static" and so on: the text of an HtmlAttrKind object.
std::string html_attr_kind_text(HtmlAttrKind kind);

}  // namespace dravo::syntax_tree

#endif  // DRAVO_SYNTAX_TREE_TEXT_FORM_H_
