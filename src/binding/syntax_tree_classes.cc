// The syntax tree classes of `template_parser`: class objects with their
// names, docstrings, flags, bases and class attributes. Constructors bind
// their parameters; the records and attributes come with the syntax tree.
#include "binding/binder.h"
#include "binding/class_object.h"
#include "binding/class_objects.h"

namespace dravo::binding {
namespace {

// Binds the constructor's arguments, then reports that the records are not
// available yet.
template <const auto& Sig>
PyResult<Ref> pending_new(PyTypeObject* /*cls*/, const BoundArgs<Sig.names.size()>& /*args*/) {
  return not_built_yet(Sig.full_name);
}

template <const auto& Sig>
PyType_Slot* constructor_slots() {
  static PyType_Slot slots[] = {
      {Py_tp_new, reinterpret_cast<void*>(&new_entry<Sig, pending_new<Sig>>)},
      {0, nullptr},
  };
  return slots;
}

struct Empty {};

ClassSpec plain_class(const char* name, const char* doc, PyType_Slot* slots,
                      bool has_constructor) {
  return {.name = name,
          .doc = doc,
          .basicsize = sizeof(Instance<Empty>),
          .dealloc = &dealloc_instance<Empty>,
          .slots = slots,
          .has_constructor = has_constructor};
}

PyResult<Ref> names_tuple(std::initializer_list<const char*> names) {
  std::vector<Ref> items;
  for (const char* name : names) {
    DRAVO_ASSIGN_OR_RETURN(Ref item, py_str(name));
    items.push_back(std::move(item));
  }
  return py_tuple(items);
}

PyResult<Ref> class_ref(PyTypeObject* cls) { return Ref::borrow(reinterpret_cast<PyObject*>(cls)); }

// --- signatures -----------------------------------------------------------------

constexpr auto kTokenNew =
    signature("Token.__new__()", 4, "content", "start_index", "end_index", "line_col");
constexpr auto kCommentNew = signature("Comment.__new__()", 2, "token", "value");
constexpr auto kExprNew =
    signature("Expr.__new__()", 4, "token", "value", "used_variables", "comments");
constexpr auto kHtmlAttrNew =
    signature("HtmlAttr.__new__()", 8, "token", "key", "value", "inner_value", "quote_char",
              "kind", "comments", "used_variables", "fill_data_pattern");
constexpr auto kFillDataFieldNew = signature("FillDataField.__new__()", 2, "source", "target");
constexpr auto kFillDataPatternNew =
    signature("FillDataPattern.__new__()", 4, "token", "whole", "fields", "rest");
constexpr auto kHtmlStartTagNew = signature("HtmlStartTag.__new__()", 5, "token", "name", "attrs",
                                            "is_self_closing", "comments");
constexpr auto kHtmlEndTagNew = signature("HtmlEndTag.__new__()", 3, "token", "name", "comments");
constexpr auto kNodeWithBodyNew =
    signature("Node_WithBody.__new__()", 7, "start_tag", "end_tag", "body", "used_variables",
              "introduced_variables", "comments", "contains_fills");
constexpr auto kNodeSelfClosingNew =
    signature("Node_SelfClosing.__new__()", 5, "start_tag", "used_variables",
              "introduced_variables", "comments", "contains_fills");
constexpr auto kTemplateElementNodeNew = signature("TemplateElement_Node.__new__()", 1, "_0");
constexpr auto kTemplateElementExprNew = signature("TemplateElement_Expr.__new__()", 1, "_0");
constexpr auto kTemplateElementTextNew = signature("TemplateElement_Text.__new__()", 1, "_0");
constexpr auto kTextNew = signature("Text.__new__()", 1, "token");
constexpr auto kStaticNamedSlotNew = signature("StaticNamedSlot.__new__()", 2, "token", "required");
constexpr auto kTemplateNew =
    signature("Template.__new__()", 4, "elements", "comments", "used_variables", "slots");
constexpr auto kTagRulesNew =
    signature("TagRules.__new__()", 0, "allowed_attrs", "required_attrs", "allowed_slots",
              "required_slots", "slot_data_fields");

// --- class specifications ---------------------------------------------------------

const ClassSpec kParseDiagnostic = plain_class(
    "ParseDiagnostic",
    "Machine-readable details for one template parse failure.\n\n"
    "Indices are half-open UTF-8 byte offsets in the complete template source.\n"
    "Errors that the grammar reports at a single position have an empty range.\n"
    "Line and column values are 1-based, as in the grammar's rendered diagnostics.",
    nullptr, false);

const ClassSpec kToken = plain_class(
    "Token",
    "Token(content, start_index, end_index, line_col)\n--\n\n"
    "Represents a section in the template string.\n\n"
    "The section may represent anything from variable references, Python expressions,\n"
    "entire components or tags, plain text, or even comments.",
    constructor_slots<kTokenNew>(), true);

const ClassSpec kComment = plain_class(
    "Comment",
    "Comment(token, value)\n--\n\n"
    "Represents a template comment like `{# ... #}` or `<!-- ... -->`\n\n"
    "- `{# ... #}` comments are NOT included in the output.\n"
    "- `<!-- ... -->` comments ARE included in the output, and treated as text.",
    constructor_slots<kCommentNew>(), true);

const ClassSpec kHtmlAttrKind = plain_class(
    "HtmlAttrKind", "The kind of HTML attribute, determining how it should be processed", nullptr,
    false);

const ClassSpec kFillDataField = plain_class(
    "FillDataField",
    "FillDataField(source, target)\n--\n\n"
    "One source-to-target field in a `<d-fill data=\"{ ... }\">` binding.",
    constructor_slots<kFillDataFieldNew>(), true);

const ClassSpec kFillDataPattern = plain_class(
    "FillDataPattern",
    "FillDataPattern(token, whole, fields, rest)\n--\n\n"
    "Parsed binding form for a `<d-fill>` `data` attribute.",
    constructor_slots<kFillDataPatternNew>(), true);

const ClassSpec kHtmlAttr = plain_class(
    "HtmlAttr",
    "HtmlAttr(token, key, value, inner_value, quote_char, kind, comments, used_variables, "
    "fill_data_pattern=None)\n--\n\n"
    "Represents an HTML attribute\n\n"
    "Attributes can be:\n"
    "- Key-value pairs: `key=\"value\"`, `key='value'`, `key=value`\n"
    "- Boolean attributes: `disabled` (no value)",
    constructor_slots<kHtmlAttrNew>(), true);

const ClassSpec kHtmlStartTag = plain_class(
    "HtmlStartTag",
    "HtmlStartTag(token, name, attrs, is_self_closing, comments)\n--\n\n"
    "Represents an HTML tag (start tag, or self-closing tag)",
    constructor_slots<kHtmlStartTagNew>(), true);

const ClassSpec kHtmlEndTag = plain_class("HtmlEndTag",
                                          "HtmlEndTag(token, name, comments)\n--\n\n"
                                          "Represents an HTML end tag",
                                          constructor_slots<kHtmlEndTagNew>(), true);

const ClassSpec kExpr = plain_class("Expr",
                                    "Expr(token, value, used_variables, comments)\n--\n\n"
                                    "Represents a template expression `{{ ... }}`",
                                    constructor_slots<kExprNew>(), true);

const ClassSpec kText = plain_class("Text",
                                    "Text(token)\n--\n\n"
                                    "Represents plain text in a template",
                                    constructor_slots<kTextNew>(), true);

Status init_node_attributes(PyTypeObject* cls) {
  DRAVO_TRY(set_class_attribute(cls, "WithBody", class_ref(node_with_body_type_object())));
  return set_class_attribute(cls, "SelfClosing", class_ref(node_self_closing_type_object()));
}

ClassSpec node_spec() {
  ClassSpec spec = plain_class(
      "Node",
      "Represents a node in the template tree (AST version)\n\n"
      "A node can be:\n"
      "- An HTML element: `<div>...</div>`, `<img/>`\n"
      "- A component: `<d-MyComp>...</d-MyComp>`, `<d-img/>`",
      nullptr, false);
  spec.subclassable = true;
  spec.init_class_attributes = init_node_attributes;
  return spec;
}
const ClassSpec kNode = node_spec();

Status init_node_with_body_attributes(PyTypeObject* cls) {
  return set_class_attribute(cls, "__match_args__",
                             names_tuple({"start_tag", "end_tag", "body", "used_variables",
                                          "introduced_variables", "comments", "contains_fills"}));
}
Status init_node_self_closing_attributes(PyTypeObject* cls) {
  return set_class_attribute(cls, "__match_args__",
                             names_tuple({"start_tag", "used_variables", "introduced_variables",
                                          "comments", "contains_fills"}));
}
Status init_payload_variant_attributes(PyTypeObject* cls) {
  return set_class_attribute(cls, "__match_args__", names_tuple({"_0"}));
}

ClassSpec variant_spec(const char* name, const char* doc, PyType_Slot* slots,
                       PyTypeObject* (*base)(), Status (*init)(PyTypeObject*)) {
  ClassSpec spec = plain_class(name, doc, slots, true);
  spec.base = base;
  spec.init_class_attributes = init;
  return spec;
}

const ClassSpec kNodeWithBody = variant_spec(
    "Node_WithBody",
    "Node_WithBody(start_tag, end_tag, body, used_variables, introduced_variables, comments, "
    "contains_fills)\n--\n\n",
    constructor_slots<kNodeWithBodyNew>(), node_type_object, init_node_with_body_attributes);
const ClassSpec kNodeSelfClosing = variant_spec(
    "Node_SelfClosing",
    "Node_SelfClosing(start_tag, used_variables, introduced_variables, comments, "
    "contains_fills)\n--\n\n",
    constructor_slots<kNodeSelfClosingNew>(), node_type_object,
    init_node_self_closing_attributes);

Status init_template_element_attributes(PyTypeObject* cls) {
  DRAVO_TRY(set_class_attribute(cls, "Node", class_ref(template_element_node_type_object())));
  DRAVO_TRY(set_class_attribute(cls, "Expr", class_ref(template_element_expr_type_object())));
  return set_class_attribute(cls, "Text", class_ref(template_element_text_type_object()));
}

ClassSpec template_element_spec() {
  ClassSpec spec =
      plain_class("TemplateElement", "Represents a single element in a template", nullptr, false);
  spec.subclassable = true;
  spec.init_class_attributes = init_template_element_attributes;
  return spec;
}
const ClassSpec kTemplateElement = template_element_spec();

const ClassSpec kTemplateElementNode = variant_spec(
    "TemplateElement_Node", "TemplateElement_Node(_0)\n--\n\n",
    constructor_slots<kTemplateElementNodeNew>(), template_element_type_object,
    init_payload_variant_attributes);
const ClassSpec kTemplateElementExpr = variant_spec(
    "TemplateElement_Expr", "TemplateElement_Expr(_0)\n--\n\n",
    constructor_slots<kTemplateElementExprNew>(), template_element_type_object,
    init_payload_variant_attributes);
const ClassSpec kTemplateElementText = variant_spec(
    "TemplateElement_Text", "TemplateElement_Text(_0)\n--\n\n",
    constructor_slots<kTemplateElementTextNew>(), template_element_type_object,
    init_payload_variant_attributes);

const ClassSpec kStaticNamedSlot = plain_class(
    "StaticNamedSlot",
    "StaticNamedSlot(token, required)\n--\n\n"
    "Represents a slot WITH KNOWN NAME, defined by a `<d-slot>` tag\n\n"
    "At runtime, this will be used to validate whether the slots defined in the template\n"
    "match the slots defined on the component.\n\n"
    "E.g. if we had Python component:\n"
    "```py\n"
    "class Table(Component):\n"
    "    class Slots:\n"
    "        foo: str\n"
    "        bar: str\n"
    "```\n\n"
    "And the template contained:\n\n"
    "```html\n"
    "<d-table>\n"
    "    <d-slot name=\"foo\">\n"
    "        ...\n"
    "    </d-slot>\n"
    "    <d-slot name=\"fee\">\n"
    "        ...\n"
    "    </d-slot>\n"
    "</d-table>\n"
    "```\n\n"
    "Then we can infer and raise as error that the component declared \"bar\",\n"
    "but \"bar\" is missing, and instead there's \"fee\".",
    constructor_slots<kStaticNamedSlotNew>(), true);

const ClassSpec kTemplate = plain_class("Template",
                                        "Template(elements, comments, used_variables, slots)\n--\n\n"
                                        "Represents a complete parsed template",
                                        constructor_slots<kTemplateNew>(), true);

const ClassSpec kTagRules = plain_class(
    "TagRules",
    "TagRules(allowed_attrs=None, required_attrs=..., allowed_slots=None, required_slots=..., "
    "slot_data_fields=...)\n--\n\n"
    "Attribute validation rules for special tags\n\n"
    "Used to define custom attribute validation rules for user-defined tags.\n\n"
    "# Examples\n\n"
    "```python\n"
    "from dravo_core._native import template_parser\n"
    "\n"
    "rules = {\n"
    "    \"my-tag\": template_parser.TagRules(\n"
    "        allowed_attrs=[[\"id\", \"d-id\"]],\n"
    "        required_attrs=[[\"id\", \"d-id\"]],\n"
    "        allowed_slots=[\"default\"],\n"
    "        required_slots=[\"default\"],\n"
    "        slot_data_fields={},\n"
    "    ),\n"
    "}\n"
    "template_parser.parse_template('<my-tag id=\"test\"></my-tag>', user_rules=rules)\n"
    "```",
    constructor_slots<kTagRulesNew>(), true);

ClassCell parse_diagnostic_cell, token_cell, comment_cell, html_attr_kind_cell,
    fill_data_field_cell, fill_data_pattern_cell, html_attr_cell, html_start_tag_cell,
    html_end_tag_cell, expr_cell, text_cell, node_cell, node_with_body_cell,
    node_self_closing_cell, template_element_cell, template_element_node_cell,
    template_element_expr_cell, template_element_text_cell, static_named_slot_cell,
    template_cell, tag_rules_cell;

}  // namespace

PyTypeObject* parse_diagnostic_type_object() { return parse_diagnostic_cell.get(kParseDiagnostic); }
PyTypeObject* token_type_object() { return token_cell.get(kToken); }
PyTypeObject* comment_type_object() { return comment_cell.get(kComment); }
PyTypeObject* html_attr_kind_type_object() { return html_attr_kind_cell.get(kHtmlAttrKind); }
PyTypeObject* fill_data_field_type_object() { return fill_data_field_cell.get(kFillDataField); }
PyTypeObject* fill_data_pattern_type_object() {
  return fill_data_pattern_cell.get(kFillDataPattern);
}
PyTypeObject* html_attr_type_object() { return html_attr_cell.get(kHtmlAttr); }
PyTypeObject* html_start_tag_type_object() { return html_start_tag_cell.get(kHtmlStartTag); }
PyTypeObject* html_end_tag_type_object() { return html_end_tag_cell.get(kHtmlEndTag); }
PyTypeObject* expr_type_object() { return expr_cell.get(kExpr); }
PyTypeObject* text_type_object() { return text_cell.get(kText); }
PyTypeObject* node_type_object() { return node_cell.get(kNode); }
PyTypeObject* node_with_body_type_object() { return node_with_body_cell.get(kNodeWithBody); }
PyTypeObject* node_self_closing_type_object() {
  return node_self_closing_cell.get(kNodeSelfClosing);
}
PyTypeObject* template_element_type_object() { return template_element_cell.get(kTemplateElement); }
PyTypeObject* template_element_node_type_object() {
  return template_element_node_cell.get(kTemplateElementNode);
}
PyTypeObject* template_element_expr_type_object() {
  return template_element_expr_cell.get(kTemplateElementExpr);
}
PyTypeObject* template_element_text_type_object() {
  return template_element_text_cell.get(kTemplateElementText);
}
PyTypeObject* static_named_slot_type_object() {
  return static_named_slot_cell.get(kStaticNamedSlot);
}
PyTypeObject* template_type_object() { return template_cell.get(kTemplate); }
PyTypeObject* tag_rules_type_object() { return tag_rules_cell.get(kTagRules); }

}  // namespace dravo::binding
