// The wrappers and record copies that native code uses to hand syntax tree
// records to Python and read them back; ParseDiagnostic has no constructor,
// so only these paths make one.
#include "binding/syntax_tree_classes.h"

#include <gtest/gtest.h>

#include <string>

#include "binding/class_object.h"
#include "binding/class_objects.h"
#include "syntax_tree/test_text.h"

namespace dravo::binding {
namespace {

namespace st = dravo::syntax_tree;

// Returns str(object) as UTF-8, so a failing str() fails the test instead of handing a null object
// to PyUnicode_AsUTF8.
std::string text_of(PyObject* object) {
  Ref text = Ref::steal(PyObject_Str(object));
  EXPECT_TRUE(text);
  return text ? PyUnicode_AsUTF8(text.get()) : "";
}

// A missing attribute fails the test with its name and gives back an empty Ref, which later reads
// in the same test also report.
Ref attribute(const Ref& object, const char* name) {
  Ref value = Ref::steal(PyObject_GetAttrString(object.get(), name));
  EXPECT_TRUE(value) << name;
  return value;
}

// Takes the pending exception as "<class name>: <message>".
std::string pending_error() {
  // Fetching clears the pending exception; materialise gives an instance even for an error raised
  // lazily, so its class name and str() can be read.
  PythonError error = PythonError::fetch();
  PyObject* instance = error.materialise();
  return std::string(Py_TYPE(instance)->tp_name) + ": " + text_of(instance);
}

st::Token tok(std::string content) {
  const std::size_t size = content.size();
  return st::Token{st::test_text(content), 0, size, {1, 1}};
}

// All six positions are empty, so each reads as None and the record form prints None for each; the
// message appears as an attribute but not in that form.
TEST(SyntaxTreeClasses, ParseDiagnosticWithoutPosition) {
  PyResult<Ref> wrapped = wrap_parse_diagnostic(
      {"dravo.parse.value", "Parse error: no", {}, {}, {}, {}, {}, {}});
  ASSERT_TRUE(wrapped);
  const Ref& diagnostic = *wrapped;
  EXPECT_EQ(Py_TYPE(diagnostic.get()), parse_diagnostic_type_object());
  EXPECT_EQ(text_of(attribute(diagnostic, "code").get()), "dravo.parse.value");
  EXPECT_EQ(text_of(attribute(diagnostic, "message").get()), "Parse error: no");
  for (const char* name :
       {"start_index", "end_index", "start_line", "start_column", "end_line", "end_column"}) {
    EXPECT_EQ(attribute(diagnostic, name).get(), Py_None) << name;
  }
  EXPECT_EQ(text_of(diagnostic.get()),
            "ParseDiagnostic(code=\"dravo.parse.value\", start_index=None, end_index=None, "
            "start_line=None, start_column=None, end_line=None, end_column=None)");
}

// Two wrappings of one record are two objects that compare unequal, while each equals itself and
// still has a hash, so equality goes by identity and not by field values.
TEST(SyntaxTreeClasses, ParseDiagnosticAtPositionComparesByIdentity) {
  const st::ParseDiagnostic record{"dravo.parse.syntax", "Parse error: x", 5, 5, 1, 6, 1, 6};
  PyResult<Ref> first = wrap_parse_diagnostic(record);
  PyResult<Ref> second = wrap_parse_diagnostic(record);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(text_of(first->get()),
            "ParseDiagnostic(code=\"dravo.parse.syntax\", start_index=Some(5), end_index=Some(5), "
            "start_line=Some(1), start_column=Some(6), end_line=Some(1), end_column=Some(6))");
  // Positions print as Some(n) in the record form but read as plain ints.
  EXPECT_EQ(PyLong_AsLong(attribute(*first, "end_column").get()), 6);
  Ref code = attribute(*first, "code");
  EXPECT_NE(code.get(), attribute(*first, "code").get());  // A new str per read.
  EXPECT_EQ(PyObject_RichCompareBool(first->get(), second->get(), Py_EQ), 0);
  EXPECT_EQ(PyObject_RichCompareBool(first->get(), first->get(), Py_EQ), 1);
  EXPECT_NE(PyObject_Hash(first->get()), -1);
  // A code with a quote and a backslash is escaped in the record form.
  PyResult<Ref> odd = wrap_parse_diagnostic({"a\"\\b", "m", {}, {}, {}, {}, {}, {}});
  ASSERT_TRUE(odd);
  EXPECT_TRUE(text_of(odd->get()).starts_with(R"(ParseDiagnostic(code="a\"\\b", )"));
}

// Each wrapper picks its class from the record's variant: SelfClosing gives Node_SelfClosing and
// WithBody gives Node_WithBody.
TEST(SyntaxTreeClasses, WrappersPickTheVariantClass) {
  const st::HtmlStartTag tag{tok("<br>"), tok("br"), {}, false, {}};
  const st::Node self_closing{st::Node::SelfClosing{tag, {}, {}, {}, false}};
  const st::HtmlEndTag end{tok("</br>"), tok("br"), {}};
  const st::Node with_body{st::Node::WithBody{tag, end, {}, {}, {}, {}, false}};
  PyResult<Ref> a = wrap_node(self_closing);
  PyResult<Ref> b = wrap_node(with_body);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(Py_TYPE(a->get()), node_self_closing_type_object());
  EXPECT_EQ(Py_TYPE(b->get()), node_with_body_type_object());
  // `name` reads the text of the start tag's name token.
  EXPECT_EQ(text_of(attribute(*a, "name").get()), "br");

  const st::Expr expr{tok("{{x}}"), tok("x"), {}, {}};
  // The order node, expr, text matches the class table below index by index.
  const st::TemplateElement elements[] = {{self_closing}, {expr}, {st::Text{tok("t")}}};
  PyTypeObject* classes[] = {template_element_node_type_object(),
                             template_element_expr_type_object(),
                             template_element_text_type_object()};
  for (int i = 0; i < 3; ++i) {
    PyResult<Ref> element = wrap_template_element(elements[i]);
    ASSERT_TRUE(element);
    EXPECT_EQ(Py_TYPE(element->get()), classes[i]);
  }

  // Wrapping and then copying the record back must give a record equal to the one wrapped.
  st::Template tree({elements[0], elements[2]}, {}, {tok("x")}, {});
  PyResult<Ref> wrapped = wrap_template(tree);
  ASSERT_TRUE(wrapped);
  EXPECT_EQ(Py_TYPE(wrapped->get()), template_type_object());
  PyResult<st::Template> copied = copy_template_record(wrapped->get());
  ASSERT_TRUE(copied);
  EXPECT_EQ(*copied, tree);
}

// Objects read out of a tree point into it and keep it alive: the root can go
// first, and what they read afterwards is what the tree held.
TEST(SyntaxTreeClasses, ReadObjectsOutliveTheirRoot) {
  const st::HtmlStartTag tag{tok("<p>"), tok("p"), {}, false, {}};
  const st::HtmlEndTag end{tok("</p>"), tok("p"), {}};
  const st::Expr expr{tok("{{x}}"), tok("x"), {tok("x")}, {}};
  st::Template body({st::TemplateElement{expr}}, {}, {tok("x")}, {});
  const st::Node node{st::Node::WithBody{tag, end, std::move(body), {tok("x")}, {}, {}, false}};
  // A root holding one WithBody node whose body holds one expression, so the body is a tree nested
  // in the root's tree.
  PyResult<Ref> root = wrap_template(st::Template({st::TemplateElement{node}}, {}, {tok("x")}, {}));
  ASSERT_TRUE(root);
  Ref elements = attribute(*root, "elements");
  ASSERT_TRUE(elements && PyList_Check(elements.get()) && PyList_Size(elements.get()) == 1);
  Ref element = Ref::borrow(PyList_GetItem(elements.get(), 0));
  // `_0` is the variant's payload, here the node, and `body` its nested template.
  Ref inner_body = attribute(attribute(element, "_0"), "body");
  const std::string expected = text_of(inner_body.get());
  *root = Ref();
  elements = Ref();
  EXPECT_EQ(text_of(inner_body.get()), expected);
  Ref inner = attribute(inner_body, "elements");
  ASSERT_TRUE(inner && PyList_Size(inner.get()) == 1);
  Ref payload = attribute(Ref::borrow(PyList_GetItem(inner.get(), 0)), "_0");
  EXPECT_EQ(text_of(attribute(attribute(payload, "value"), "content").get()), "x");
  // With the outer element gone too, the payload must still read what a freshly wrapped copy of
  // the same expression reads.
  element = Ref();
  PyResult<Ref> again = wrap_template_element(st::TemplateElement{expr});
  ASSERT_TRUE(again);
  EXPECT_EQ(text_of(attribute(*again, "_0").get()), text_of(payload.get()));
}

// Both copy functions reject an object of the wrong class with a TypeError that names the target
// class.
TEST(SyntaxTreeClasses, RecordCopiesCheckTheClass) {
  Ref number = Ref::steal(PyLong_FromLong(3));
  PyResult<st::Template> not_template = copy_template_record(number.get());
  ASSERT_FALSE(not_template);
  // Restoring sets the failure as the pending exception so pending_error can fetch it.
  std::move(not_template).error().restore();
  EXPECT_EQ(pending_error(), "TypeError: 'int' object cannot be cast as 'Template'");

  st::TagRules rules;
  rules.required_slots = {"default"};
  // TagRules has no wrapper of its own here; the generic wrap with its type object makes one.
  PyResult<Ref> wrapped = wrap(tag_rules_type_object(), rules);
  ASSERT_TRUE(wrapped);
  PyResult<st::TagRules> copied = copy_tag_rules_record(wrapped->get());
  ASSERT_TRUE(copied);
  EXPECT_EQ(copied->required_slots, rules.required_slots);
  PyResult<st::TagRules> not_rules = copy_tag_rules_record(number.get());
  ASSERT_FALSE(not_rules);
  std::move(not_rules).error().restore();
  EXPECT_EQ(pending_error(), "TypeError: 'int' object cannot be cast as 'TagRules'");
}

}  // namespace
}  // namespace dravo::binding
