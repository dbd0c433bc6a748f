/*
 * Renders an expression tree as nested text. Each node writes its kind and byte range, then its
 * own value, then its children in for_each_child order, recursing through the same function.
 */
#include "sandbox/debug_form.h"

#include "python_syntax/generator.h"

namespace dravo::sandbox {
namespace {

namespace ps = python_syntax;

// Each matching `as` test appends ", name: value". Strings, names and attributes are quoted with
// single quotes, bytes are quoted in bytes form, and numbers keep their source text. Other kinds
// of node add nothing here.
void append_value(std::string& out, const ps::Expr& e) {
  auto field = [&](const char* name, const std::string& text) {
    out += ", ";
    out += name;
    out += ": ";
    out += text;
  };
  if (const auto* n = e.as<ps::Name>()) field("id", ps::quote_string(n->id, '\'', false));
  if (const auto* n = e.as<ps::Attribute>()) field("attr", ps::quote_string(n->attr, '\'', false));
  if (const auto* n = e.as<ps::NumberLiteral>()) field("value", n->text);
  if (const auto* n = e.as<ps::StringLiteral>()) field("value", ps::quote_string(n->value, '\'', false));
  if (const auto* n = e.as<ps::BytesLiteral>()) field("value", ps::quote_string(n->value, '\'', true));
  if (const auto* n = e.as<ps::BooleanLiteral>()) field("value", n->value ? "True" : "False");
  if (const auto* n = e.as<ps::IpyEscapeCommand>()) field("value", ps::quote_string(n->value, '\'', false));
}

void append_debug_form(std::string& out, const ps::Expr& e) {
  out += ps::expr_kind_name(e.kind());
  out += " { range: ";
  out += std::to_string(e.range.start);
  out += "..";
  out += std::to_string(e.range.end);
  append_value(out, e);
  // `first` records whether the operand list has been opened, so "]" is written only after at
  // least one child. A leaf such as a name therefore ends straight after its value.
  bool first = true;
  ps::for_each_child(e, [&](const ps::Expr& child) {
    out += first ? ", operands: [" : ", ";
    first = false;
    append_debug_form(out, child);
  });
  if (!first) out += ']';
  out += " }";
}

}  // namespace

std::string debug_form(const ps::Expr& expr) {
  std::string out;
  append_debug_form(out, expr);
  return out;
}

}  // namespace dravo::sandbox
