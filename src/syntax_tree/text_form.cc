/*
 * Renders syntax tree values as text in two forms: a nested record form and a top-level call form.
 * Plain values and containers go through the overloaded append_value, which hands any record type
 * to its append_record_form overload. Fields writes a record's name, opener, separators and closer
 * into a caller-owned string, and each flat record lists its fields once in write_fields for both
 * forms. Template, Node and TemplateElement nest without limit, so TreeWriter writes them from a
 * heap stack of pending tasks instead of recursion. The Template and Node call forms open a
 * Fields, let a TreeWriter write the nested body into the same string, then continue that same
 * Fields.
 */
#include "syntax_tree/text_form.h"

#include <string_view>
#include <utility>

#include "syntax_tree/escape.h"

namespace dravo::syntax_tree {
namespace {

// Record forms of plain values; records dispatch to append_record_form.

void append_value(std::string& out, std::size_t v) { out += std::to_string(v); }
void append_value(std::string& out, bool v) { out += v ? "true" : "false"; }
void append_value(std::string& out, char32_t v) { append_quoted_char(out, v); }
void append_value(std::string& out, std::string_view v) { append_quoted_text(out, v); }
void append_value(std::string& out, HtmlAttrKind v) { out += html_attr_kind_name(v); }

// A LineCol is written as "(line, col)", for example (1, 4) for the pair {1, 4}.
void append_value(std::string& out, const LineCol& v) {
  out += '(';
  append_value(out, v.first);
  out += ", ";
  append_value(out, v.second);
  out += ')';
}

// Matches only types that have an append_record_form overload, such as Token or HtmlAttr, so
// nested records write their own record form while the overloads below take containers.
template <typename T>
void append_value(std::string& out, const T& record)
  requires requires { append_record_form(out, record); }
{
  append_record_form(out, record);
}

// Declared ahead so that append_list and append_optional, defined before their bodies, can find
// these overloads for nested containers such as a vector inside an optional: in a template,
// ordinary lookup sees only names declared before its definition, and argument-dependent lookup
// would not reach this namespace for std types.
template <typename T>
void append_value(std::string& out, const std::optional<T>& v);

template <typename T>
void append_value(std::string& out, const OptionalBox<T>& v);

template <typename T>
void append_value(std::string& out, const List<T>& v);
template <typename T>
void append_value(std::string& out, const std::vector<T>& v);

// A List, a std::vector or a UsedVariables.
template <typename Items>
void append_list(std::string& out, const Items& v) {
  out += '[';
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i > 0) out += ", ";
    append_value(out, v[i]);
  }
  out += ']';
}

template <typename T>
void append_value(std::string& out, const List<T>& v) {
  append_list(out, v);
}

template <typename T>
void append_value(std::string& out, const std::vector<T>& v) {
  append_list(out, v);
}

void append_value(std::string& out, const UsedVariables& v) { append_list(out, v); }

// Written only through its interface shared with std::optional, so that
// both forms read the same.
template <typename Optional>
void append_optional(std::string& out, const Optional& v) {
  // An empty optional writes "None"; a present 5 writes "Some(5)", and a present empty list writes
  // "Some([])".
  if (!v) {
    out += "None";
    return;
  }
  out += "Some(";
  append_value(out, *v);
  out += ')';
}

template <typename T>
void append_value(std::string& out, const std::optional<T>& v) {
  append_optional(out, v);
}

template <typename T>
void append_value(std::string& out, const OptionalBox<T>& v) {
  append_optional(out, v);
}

// std::map iterates in key order, so entries come out sorted whatever the insertion order: keys b
// then a still print as {"a": ..., "b": ...}. Keys are written as quoted, escaped text.
template <typename T>
void append_value(std::string& out, const std::map<std::string, T>& v) {
  out += '{';
  bool first = true;
  for (const auto& [key, value] : v) {
    if (!first) out += ", ";
    first = false;
    append_value(out, key);
    out += ": ";
    append_value(out, value);
  }
  out += '}';
}

// Writes "Name { a: 1, b: 2 }" (record form) or "Name(a=1, b=2)" (call form)
// one field at a time.
class Fields {
 public:
  // Construction writes the name and the opener at once, so a Fields must be made exactly where
  // the record starts in the output. Nothing closes it automatically: the caller must call close()
  // once, after the last field.
  static Fields record(std::string& out, std::string_view name) {
    return Fields(out, name, " { ", ": ", " }");
  }
  static Fields call(std::string& out, std::string_view name) {
    return Fields(out, name, "(", "=", ")");
  }
  // Continues a record form whose first fields are already written.
  static Fields resume_record(std::string& out) {
    Fields f(out, "", "", ": ", " }");
    f.first_ = false;
    return f;
  }

  // Writes the separator and "name: " or "name=", for a value written by the caller.
  Fields& name(std::string_view field) {
    if (!first_) out_ += ", ";
    first_ = false;
    out_ += field;
    out_ += assign_;
    return *this;
  }

  template <typename T>
  Fields& field(std::string_view field, const T& value) {
    name(field);
    append_value(out_, value);
    return *this;
  }

  void close() { out_ += close_; }

 private:
  Fields(std::string& out, std::string_view name, std::string_view open, std::string_view assign,
         std::string_view close)
      : out_(out), assign_(assign), close_(close) {
    out_ += name;
    out_ += open;
  }

  // Every copy of a Fields writes to this same string, so the string must outlive it. assign_ and
  // close_ view the string literals passed by the factories.
  std::string& out_;
  std::string_view assign_;
  std::string_view close_;
  // Decides whether the next field gets a leading ", ". A copy carries its own flag, so after
  // copying, only the copy should be used.
  bool first_ = true;
};

// The fields of a WithBody node after its body.
void append_with_body_rest(Fields& f, const Node::WithBody& v, bool with_contains_fills) {
  f.field("used_variables", v.used_variables)
      .field("introduced_variables", v.introduced_variables)
      .field("comments", v.comments);
  if (with_contains_fills) f.field("contains_fills", v.contains_fills);
}

// Takes Fields by value and closes it itself, so the caller passes a freshly opened record or
// call.
void append_self_closing(const Node::SelfClosing& v, Fields f, bool with_contains_fills) {
  f.field("start_tag", v.start_tag)
      .field("used_variables", v.used_variables)
      .field("introduced_variables", v.introduced_variables)
      .field("comments", v.comments);
  if (with_contains_fills) f.field("contains_fills", v.contains_fills);
  f.close();
}

// Writes the recursive records (Template, Node, TemplateElement) of any depth
// with an explicit stack of pending pieces instead of recursion.
class TreeWriter {
 public:
  explicit TreeWriter(std::string& out) : out_(out) {}

  void write_template(const Template& t) { run({Kind::kTemplate, &t}); }
  void write_node(const Node& n) { run({Kind::kNode, &n}); }
  void write_element(const TemplateElement& e) { run({Kind::kElement, &e}); }
  // Used by the Template call form, whose elements sit in brackets without the "Template { ... }"
  // wrapper.
  void write_element_list(const List<TemplateElement>& list) {
    out_ += '[';
    push({Kind::kLiteral, nullptr, "]"});
    push_elements(list);
    drain();
  }

 private:
  enum class Kind { kLiteral, kTemplate, kTemplateRest, kElement, kNode, kWithBodyRest };
  struct Task {
    Kind kind;
    const void* ptr;
    // Set only for kLiteral, and always to a string literal here, so the view never dangles.
    std::string_view text = {};
  };

  void push(Task task) { stack_.push_back(task); }

  // Pushes the elements so that they pop in order, separated by ", ".
  void push_elements(const List<TemplateElement>& list) {
    // Counting down with i-- > 0 does nothing for an empty list and never wraps the unsigned
    // index. For three elements it pushes e2, ", ", e1, ", ", e0, which pop as e0, ", ", e1, ", ",
    // e2.
    for (std::size_t i = list.size(); i-- > 0;) {
      push({Kind::kElement, &list[i]});
      if (i > 0) push({Kind::kLiteral, nullptr, ", "});
    }
  }

  void run(Task task) {
    push(task);
    drain();
  }

  // A step may push new tasks, and those finish before older ones, so the output comes out
  // depth-first in document order.
  void drain() {
    while (!stack_.empty()) {
      // Copied before pop_back, because a reference into stack_ would be destroyed by the pop and
      // could be invalidated by pushes made during step.
      Task task = stack_.back();
      stack_.pop_back();
      step(task);
    }
  }

  void step(const Task& task) {
    switch (task.kind) {
      case Kind::kLiteral:
        out_ += task.text;
        return;
      case Kind::kTemplate: {
        const auto& t = *static_cast<const Template*>(task.ptr);
        out_ += "Template { elements: [";
        // Pushed before the elements so that it pops only after every element has been written.
        push({Kind::kTemplateRest, &t});
        push_elements(t.elements);
        return;
      }
      case Kind::kTemplateRest: {
        const auto& t = *static_cast<const Template*>(task.ptr);
        // Closes the element list, then resumes the record. The record form keeps comments, unlike
        // the Template call form.
        out_ += ']';
        Fields::resume_record(out_)
            .field("comments", t.comments)
            .field("used_variables", t.used_variables)
            .field("slots", t.slots)
            .close();
        return;
      }
      case Kind::kElement: {
        const auto& e = *static_cast<const TemplateElement*>(task.ptr);
        if (const auto* node = e.node()) {
          out_ += "Node(";
          // The closing ")" is pushed first so that it pops after the whole node. Expr and Text
          // hold no Template, so the branches below write them in one go.
          push({Kind::kLiteral, nullptr, ")"});
          push({Kind::kNode, node});
        } else if (const auto* expr = e.expr()) {
          out_ += "Expr(";
          append_record_form(out_, *expr);
          out_ += ')';
        } else {
          out_ += "Text(";
          append_record_form(out_, std::get<Text>(e.variant));
          out_ += ')';
        }
        return;
      }
      case Kind::kNode: {
        const auto& n = *static_cast<const Node*>(task.ptr);
        if (const auto* v = std::get_if<Node::SelfClosing>(&n.variant)) {
          append_self_closing(*v, Fields::record(out_, "SelfClosing"), true);
          return;
        }
        // std::get is used because the SelfClosing case has already returned.
        const auto& v = std::get<Node::WithBody>(n.variant);
        Fields::record(out_, "WithBody")
            .field("start_tag", v.start_tag)
            .field("end_tag", v.end_tag)
            .name("body");
        // Pushed before the body so that it pops after the body's closing " }".
        push({Kind::kWithBodyRest, &v});
        push({Kind::kTemplate, &v.body});
        return;
      }
      case Kind::kWithBodyRest: {
        Fields f = Fields::resume_record(out_);
        append_with_body_rest(f, *static_cast<const Node::WithBody*>(task.ptr), true);
        f.close();
        return;
      }
    }
  }

  std::string& out_;
  std::vector<Task> stack_;
};

}  // namespace

const char* html_attr_kind_name(HtmlAttrKind kind) {
  switch (kind) {
    case HtmlAttrKind::Static: return "Static";
    case HtmlAttrKind::Expression: return "Expression";
    case HtmlAttrKind::Template: return "Template";
    case HtmlAttrKind::Meta: return "Meta";
  }
  return "Static";  // Unreachable: the enumeration has four members.
}

std::string html_attr_kind_text(HtmlAttrKind kind) {
  return std::string("HtmlAttrKind::") + html_attr_kind_name(kind);
}

namespace {

// The fields of each flat record, in declaration order, shared by its record
// form ("Name { a: .. }") and its call form ("Name(a=..)").

void write_fields(Fields f, const Token& v) {
  f.field("content", v.content())
      .field("start_index", v.start_index())
      .field("end_index", v.end_index())
      .field("line_col", v.line_col())
      .close();
}

void write_fields(Fields f, const Comment& v) {
  f.field("token", v.token).field("value", v.value).close();
}

void write_fields(Fields f, const Expr& v) {
  f.field("token", v.token)
      .field("value", v.value)
      .field("used_variables", v.used_variables)
      .field("comments", v.comments)
      .close();
}

void write_fields(Fields f, const Text& v) { f.field("token", v.token).close(); }

void write_fields(Fields f, const FillDataField& v) {
  f.field("source", v.source).field("target", v.target).close();
}

void write_fields(Fields f, const FillDataPattern& v) {
  f.field("token", v.token)
      .field("whole", v.whole)
      .field("fields", v.fields)
      .field("rest", v.rest)
      .close();
}

void write_fields(Fields f, const HtmlAttr& v) {
  f.field("token", v.token)
      .field("key", v.key)
      .field("value", v.value)
      .field("inner_value", v.inner_value)
      .field("quote_char", v.quote_char)
      .field("kind", v.kind)
      .field("comments", v.comments)
      .field("used_variables", v.used_variables)
      .field("fill_data_pattern", v.fill_data_pattern)
      .close();
}

void write_fields(Fields f, const HtmlStartTag& v) {
  f.field("token", v.token)
      .field("name", v.name)
      .field("attrs", v.attrs)
      .field("is_self_closing", v.is_self_closing)
      .field("comments", v.comments)
      .close();
}

void write_fields(Fields f, const HtmlEndTag& v) {
  f.field("token", v.token).field("name", v.name).field("comments", v.comments).close();
}

void write_fields(Fields f, const StaticNamedSlot& v) {
  f.field("token", v.token).field("required", v.required).close();
}

template <typename T>
void append_flat_record(std::string& out, std::string_view name, const T& v) {
  write_fields(Fields::record(out, name), v);
}

template <typename T>
std::string flat_call_form(std::string_view name, const T& v) {
  std::string out;
  write_fields(Fields::call(out, name), v);
  return out;
}

}  // namespace

void append_record_form(std::string& out, const Token& v) { append_flat_record(out, "Token", v); }
void append_record_form(std::string& out, const Comment& v) {
  append_flat_record(out, "Comment", v);
}
void append_record_form(std::string& out, const Expr& v) { append_flat_record(out, "Expr", v); }
void append_record_form(std::string& out, const Text& v) { append_flat_record(out, "Text", v); }
void append_record_form(std::string& out, const FillDataField& v) {
  append_flat_record(out, "FillDataField", v);
}
void append_record_form(std::string& out, const FillDataPattern& v) {
  append_flat_record(out, "FillDataPattern", v);
}
void append_record_form(std::string& out, const HtmlAttr& v) {
  append_flat_record(out, "HtmlAttr", v);
}
void append_record_form(std::string& out, const HtmlStartTag& v) {
  append_flat_record(out, "HtmlStartTag", v);
}
void append_record_form(std::string& out, const HtmlEndTag& v) {
  append_flat_record(out, "HtmlEndTag", v);
}
void append_record_form(std::string& out, const StaticNamedSlot& v) {
  append_flat_record(out, "StaticNamedSlot", v);
}

// Each call builds a fresh TreeWriter with an empty stack, writing into the caller's string.
void append_record_form(std::string& out, const Template& v) { TreeWriter(out).write_template(v); }

void append_record_form(std::string& out, const Node& v) { TreeWriter(out).write_node(v); }

void append_record_form(std::string& out, const TemplateElement& v) {
  TreeWriter(out).write_element(v);
}

std::string call_form(const Token& v) {
  // The content is written raw: the one place without escaping.
  std::string out = "Token(content='";
  // Wrapped in single quotes with no escaping, so a quote or newline in the content appears as is.
  out += v.content();
  out += "', start_index=";
  append_value(out, v.start_index());
  out += ", end_index=";
  append_value(out, v.end_index());
  out += ", line_col=";
  append_value(out, v.line_col());
  out += ')';
  return out;
}

std::string call_form(const Comment& v) { return flat_call_form("Comment", v); }
std::string call_form(const Expr& v) { return flat_call_form("Expr", v); }
std::string call_form(const Text& v) { return flat_call_form("Text", v); }
std::string call_form(const FillDataField& v) { return flat_call_form("FillDataField", v); }
std::string call_form(const FillDataPattern& v) { return flat_call_form("FillDataPattern", v); }
std::string call_form(const HtmlAttr& v) { return flat_call_form("HtmlAttr", v); }
std::string call_form(const HtmlStartTag& v) { return flat_call_form("HtmlStartTag", v); }
std::string call_form(const HtmlEndTag& v) { return flat_call_form("HtmlEndTag", v); }
std::string call_form(const StaticNamedSlot& v) { return flat_call_form("StaticNamedSlot", v); }

// The elements are written by a TreeWriter between f.name and the next field. f has already
// written a field, so used_variables gets its leading ", ". The comments field is left out of this
// form.
std::string call_form(const Template& v) {
  std::string out;
  Fields f = Fields::call(out, "Template");
  f.name("elements");
  TreeWriter(out).write_element_list(v.elements);
  f.field("used_variables", v.used_variables).field("slots", v.slots).close();
  return out;
}

std::string call_form(const Node& v) {
  std::string out;
  if (const auto* node = std::get_if<Node::SelfClosing>(&v.variant)) {
    // Named "Node::SelfClosing" here, while the record form says "SelfClosing". Passing false
    // omits contains_fills.
    append_self_closing(*node, Fields::call(out, "Node::SelfClosing"), false);
    return out;
  }
  const auto& node = std::get<Node::WithBody>(v.variant);
  Fields f = Fields::call(out, "Node::WithBody");
  f.field("start_tag", node.start_tag).field("end_tag", node.end_tag).name("body");
  // The body is written in record form, so it keeps its comments field even though the Template
  // call form omits it.
  TreeWriter(out).write_template(node.body);
  append_with_body_rest(f, node, false);
  f.close();
  return out;
}

std::string call_form(const TemplateElement& v) {
  static constexpr const char* kNames[] = {"TemplateElement::Node(", "TemplateElement::Expr(",
                                           "TemplateElement::Text("};
  // The name is picked by variant index, which relies on the alternatives being ordered Node, Expr
  // and Text, as the branches below assume. The inner value is a record form, for example
  // TemplateElement::Node(WithBody { ... }).
  std::string out = kNames[v.variant.index()];
  if (const Node* node = v.node()) {
    append_record_form(out, *node);
  } else if (const Expr* expr = v.expr()) {
    append_record_form(out, *expr);
  } else {
    append_record_form(out, *v.text());
  }
  out += ')';
  return out;
}

// message is left out. The position fields print as Some(5) or None, and code is written as
// quoted, escaped text.
std::string call_form(const ParseDiagnostic& v) {
  std::string out;
  Fields::call(out, "ParseDiagnostic")
      .field("code", v.code)
      .field("start_index", v.start_index)
      .field("end_index", v.end_index)
      .field("start_line", v.start_line)
      .field("start_column", v.start_column)
      .field("end_line", v.end_line)
      .field("end_column", v.end_column)
      .close();
  return out;
}

// An empty optional list prints None, while a present but empty one prints Some([]).
// slot_data_fields prints sorted by key.
std::string call_form(const TagRules& v) {
  std::string out;
  Fields::call(out, "TagRules")
      .field("allowed_attrs", v.allowed_attrs)
      .field("required_attrs", v.required_attrs)
      .field("allowed_slots", v.allowed_slots)
      .field("required_slots", v.required_slots)
      .field("slot_data_fields", v.slot_data_fields)
      .close();
  return out;
}

}  // namespace dravo::syntax_tree
