// The Python side of the template syntax tree records.
//
// Every syntax tree object refers to one record of syntax_tree/ and never
// changes it; objects read out of a tree share that tree while the tree's
// root object lives, and take a copy of their own record when it goes.
// Native code hands records to Python with the wrappers below, which move the
// record into a new tree of its own, and reads records of objects given as
// arguments with the copy functions, which check the class and copy.
#ifndef DRAVO_BINDING_SYNTAX_TREE_CLASSES_H_
#define DRAVO_BINDING_SYNTAX_TREE_CLASSES_H_

#include <memory>

#include "binding/errors.h"
#include "syntax_tree/parse_diagnostic.h"
#include "syntax_tree/tag_rules.h"
#include "syntax_tree/template.h"

namespace dravo::binding {

// A new `Template` that takes over `record` without copying it.
PyResult<Ref> wrap_template(syntax_tree::Template record);
// A new `ParseDiagnostic`.
PyResult<Ref> wrap_parse_diagnostic(syntax_tree::ParseDiagnostic record);
// A new `Node_WithBody` or `Node_SelfClosing`, after the record's variant.
PyResult<Ref> wrap_node(syntax_tree::Node record);
// A new `TemplateElement_Node`, `_Expr` or `_Text`, after the record's variant.
PyResult<Ref> wrap_template_element(syntax_tree::TemplateElement record);

// A copy of the record of a `Template` (or `TagRules`) object, which holds
// the bytes its tokens view; any other object fails with TypeError
// "'{}' object cannot be cast as 'Template'".
PyResult<syntax_tree::Template> copy_template_record(PyObject* object);
PyResult<syntax_tree::TagRules> copy_tag_rules_record(PyObject* object);
// As copy_template_record, the record itself, shared with the object: it
// stays valid however long it is held, whatever becomes of the object.
PyResult<std::shared_ptr<const syntax_tree::Template>> borrow_template_record(PyObject* object);

}  // namespace dravo::binding

#endif  // DRAVO_BINDING_SYNTAX_TREE_CLASSES_H_
