// CompiledCatalog from Python's side, inside the embedded interpreter: only a
// compile makes instances, so the tests make one the way the compiler does.
#include "binding/compiled_catalog.h"

#include <gtest/gtest.h>

#include <string>

#include "binding/errors.h"
#include "i18n/catalog_test_support.h"

namespace dravo::binding {
namespace {

std::string artifact_text() {
  i18n::CompileResult result;
  result.formats.number["plain"] = {};
  result.artifacts["en"] = "dravo-1 = Hello, { DRAVO_TEXT($name) }!\ndravo-2 = Plain\n";
  result.manifest["en"]["hello"] = i18n::testing::entry_for("en", "dravo-1", {{"name", "str"}});
  result.manifest["en"]["plain"] = i18n::testing::entry_for("en", "dravo-2");
  return i18n::testing::sealed_text(std::move(result));
}

Ref catalog() {
  const std::string text = artifact_text();
  auto runtime = i18n::load_compiled_artifact(text);
  EXPECT_TRUE(runtime);
  auto object = new_compiled_catalog(text, std::move(*runtime));
  EXPECT_TRUE(object);
  return std::move(*object);
}

std::string text_of(PyObject* object) {
  if (!object) return "<error>";
  Ref text = Ref::steal(PyObject_Str(object));
  return PyUnicode_AsUTF8(text.get());
}

// Calls a method with keyword arguments given as a dict literal in Python.
Ref call(PyObject* self, const char* method, const char* args_python) {
  Ref globals = Ref::steal(PyDict_New());
  PyDict_SetItemString(globals.get(), "__builtins__", PyEval_GetBuiltins());
  PyDict_SetItemString(globals.get(), "catalog", self);
  std::string code = std::string("catalog.") + method + "(" + args_python + ")";
  return Ref::steal(PyRun_String(code.c_str(), Py_eval_input, globals.get(), globals.get()));
}

// The raised exception's class name and str, clearing it.
std::string raised() {
  PyObject *type, *value, *traceback;
  PyErr_Fetch(&type, &value, &traceback);
  PyErr_NormalizeException(&type, &value, &traceback);
  std::string out = std::string(reinterpret_cast<PyTypeObject*>(type)->tp_name) + ": " + text_of(value);
  if (PyObject_HasAttrString(value, "code")) {
    Ref code = Ref::steal(PyObject_GetAttrString(value, "code"));
    out += " [" + text_of(code.get()) + "]";
  }
  Py_XDECREF(type);
  Py_XDECREF(value);
  Py_XDECREF(traceback);
  return out;
}

TEST(CompiledCatalogBinding, AttributesAndArtifact) {
  Ref c = catalog();
  EXPECT_EQ(text_of(call(c.get(), "artifact_json", "").get()), artifact_text());
  Ref revision = Ref::steal(PyObject_GetAttrString(c.get(), "revision"));
  EXPECT_EQ(text_of(revision.get()).size(), 64u);
  Ref schema = Ref::steal(PyObject_GetAttrString(c.get(), "schema_version"));
  EXPECT_EQ(text_of(schema.get()), "1");
}

TEST(CompiledCatalogBinding, FormatAndResolve) {
  Ref c = catalog();
  EXPECT_EQ(text_of(call(c.get(), "format", "'en', 'plain'").get()), "Plain");
  EXPECT_EQ(text_of(call(c.get(), "format", R"('en', 'hello', '{"name":["str","Ann"]}', None)").get()),
            "Hello, \u2068Ann\u2069!");
  EXPECT_EQ(text_of(call(c.get(), "resolve_json", "locale='en', message_id='plain'").get()),
            R"({"text":"Plain","requested_locale":"en","selected_locale":"en","owner":"app",)"
            R"("owner_source_locale":"en","selected_layer":"base","selected_path":"app/en.ftl",)"
            R"("used_fallback":false})");
  EXPECT_EQ(text_of(call(c.get(), "resolve_rich_json", "'en', 'plain', '{}', '[]'").get()).substr(0, 50),
            R"({"segments":[{"type":"text","value":"Plain"}],"req)");
  EXPECT_EQ(text_of(call(c.get(), "format_number", "'de', 'plain', '1234.5'").get()), "1.234,5");
}

TEST(CompiledCatalogBinding, Failures) {
  Ref c = catalog();
  EXPECT_FALSE(call(c.get(), "format", "'en', 'plain', None"));
  EXPECT_EQ(raised().rfind("TypeError: argument 'args_json'", 0), 0u);
  EXPECT_FALSE(call(c.get(), "format", "'fr', 'plain'"));
  EXPECT_EQ(raised(), "I18nCompileError: no compiled output \"plain\" for \"fr\" [I18N_OUTPUT_MISSING]");
  EXPECT_FALSE(call(c.get(), "format", "'en', 'plain', attribute=3"));
  EXPECT_EQ(raised().rfind("TypeError: argument 'attribute'", 0), 0u);
  EXPECT_FALSE(call(c.get(), "format_number", "'en', 'nope', '1'"));
  EXPECT_EQ(raised(), "I18nCompileError: unknown number format profile \"nope\" [I18N_FORMAT_PROFILE_UNKNOWN]");
  EXPECT_FALSE(call(c.get(), "format_date", "'en', 'd', 2024, 1, 2"));
  EXPECT_EQ(raised().rfind("NotImplementedError", 0), 0u);
}

}  // namespace
}  // namespace dravo::binding
