// The I18nCompileError raiser, inside the embedded interpreter (no Python
// entry point reaches every field of the record).
#include "binding/i18n_error.h"

#include <gtest/gtest.h>

#include <string>

#include "locale/format_registry.h"

namespace dravo::binding {
namespace {

// A missing attribute gives "<missing>" and clears the pending exception, so the remaining lookups
// and assertions can still run.
std::string str_attr(PyObject* object, const char* name) {
  Ref value = Ref::steal(PyObject_GetAttrString(object, name));
  if (!value) {
    PyErr_Clear();
    return "<missing>";
  }
  Ref text = Ref::steal(PyObject_Str(value.get()));
  return PyUnicode_AsUTF8(text.get());
}

// The message mixes a quote, a newline and a non-ASCII letter. The expected JSON checks that each
// is escaped or kept, that every location field and the related entry appear, and that `args`
// holds the message alone.
TEST(I18nErrorToPyErr, SetsCodeThenDiagnosticJson) {
  i18n::I18nError error = i18n::i18n_error("I18N_DUPLICATE", "duplicate \"hello\"\n\u00e9");
  error.path = "en.ftl";
  error.start = 0;
  error.end = 5;
  error.line = 1;
  error.column = 1;
  error.message_id = "hello";
  error.related.push_back({"previous definition is here", "en.ftl", 10, 15, 2, 1});
  PythonError raised = i18n_error_to_py_err(std::move(error));
  PyObject* instance = raised.materialise();
  ASSERT_NE(instance, nullptr);
  EXPECT_TRUE(PyObject_IsInstance(instance, i18n_compile_error_type()));
  EXPECT_TRUE(PyObject_IsInstance(instance, PyExc_ValueError));
  EXPECT_EQ(str_attr(instance, "code"), "I18N_DUPLICATE");
  Ref text = Ref::steal(PyObject_Str(instance));
  EXPECT_STREQ(PyUnicode_AsUTF8(text.get()), "duplicate \"hello\"\n\u00e9");
  Ref args = Ref::steal(PyObject_GetAttrString(instance, "args"));
  EXPECT_EQ(PyTuple_Size(args.get()), 1);
  EXPECT_EQ(str_attr(instance, "diagnostic_json"),
            "{\"code\":\"I18N_DUPLICATE\",\"message\":\"duplicate \\\"hello\\\"\\n\u00e9\","
            R"("path":"en.ftl","start":0,"end":5,"line":1,"column":1,"message_id":"hello",)"
            R"("related":[{"message":"previous definition is here","path":"en.ftl","start":10,"end":15,"line":2,"column":1}]})");
}

// Looking up "compact" in an empty profile map must fail. Fields the error never set are written
// as null, and `related` is written as an empty array.
TEST(I18nErrorToPyErr, UnknownProfileIsByteExact) {
  i18n::ProfileMap<i18n::NumberProfile> profiles;
  auto lookup = i18n::find_number_profile(profiles, "compact");
  ASSERT_FALSE(lookup);
  PythonError raised = i18n_error_to_py_err(std::move(lookup.error()));
  PyObject* instance = raised.materialise();
  EXPECT_EQ(str_attr(instance, "code"), "I18N_FORMAT_PROFILE_UNKNOWN");
  EXPECT_EQ(str_attr(instance, "diagnostic_json"),
            R"({"code":"I18N_FORMAT_PROFILE_UNKNOWN","message":"unknown number format profile \"compact\"",)"
            R"("path":null,"start":null,"end":null,"line":null,"column":null,"message_id":null,"related":[]})");
}

// The byte 0xFF is not valid UTF-8. The message decodes with U+FFFD in its place, the `code`
// attribute keeps I18N_FORMAT_DATA, and diagnostic_json falls back to an I18N_INTERNAL_JSON record
// holding only a code and the message.
TEST(I18nErrorToPyErr, UnwritableRecordKeepsItsCodeAndValidJson) {
  i18n::I18nError error = i18n::i18n_error("I18N_FORMAT_DATA", "bad \xff");
  PythonError raised = i18n_error_to_py_err(std::move(error));
  PyObject* instance = raised.materialise();
  EXPECT_EQ(str_attr(instance, "code"), "I18N_FORMAT_DATA");
  EXPECT_EQ(str_attr(instance, "diagnostic_json"),
            "{\"code\":\"I18N_INTERNAL_JSON\",\"message\":\"bad \uFFFD\"}");
  Ref text = Ref::steal(PyObject_Str(instance));
  EXPECT_STREQ(PyUnicode_AsUTF8(text.get()), "bad \uFFFD");
}

}  // namespace
}  // namespace dravo::binding
