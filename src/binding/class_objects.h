// The class objects of every class the module publishes.
//
// Each getter returns the class (borrowed, valid for the life of the process),
// creating it on first use from its ClassSpec (binding/class_object.h); the
// getter is defined in the file that defines the class. Module start-up calls
// them in registration order; bindings use them to create instances (wrap) and
// to check arguments (borrow, downcast).
#ifndef DRAVO_BINDING_CLASS_OBJECTS_H_
#define DRAVO_BINDING_CLASS_OBJECTS_H_

#include "binding/py_ref.h"

namespace dravo::binding {

// template_parser: the syntax tree (syntax_tree_classes.cc).
PyTypeObject* parse_diagnostic_type_object();
PyTypeObject* token_type_object();
PyTypeObject* comment_type_object();
PyTypeObject* html_attr_kind_type_object();
PyTypeObject* fill_data_field_type_object();
PyTypeObject* fill_data_pattern_type_object();
PyTypeObject* html_attr_type_object();
PyTypeObject* html_start_tag_type_object();
PyTypeObject* html_end_tag_type_object();
PyTypeObject* expr_type_object();
PyTypeObject* text_type_object();
PyTypeObject* node_type_object();
PyTypeObject* node_with_body_type_object();
PyTypeObject* node_self_closing_type_object();
PyTypeObject* template_element_type_object();
PyTypeObject* template_element_node_type_object();
PyTypeObject* template_element_expr_type_object();
PyTypeObject* template_element_text_type_object();
PyTypeObject* static_named_slot_type_object();
PyTypeObject* template_type_object();
PyTypeObject* tag_rules_type_object();

// i18n (i18n.cc).
PyTypeObject* text_catalog_type_object();
PyTypeObject* catalog_compiler_type_object();
PyTypeObject* compiled_catalog_type_object();

// template_formatter (template_formatter.cc).
PyTypeObject* embedded_format_plan_type_object();

}  // namespace dravo::binding

#endif  // DRAVO_BINDING_CLASS_OBJECTS_H_
