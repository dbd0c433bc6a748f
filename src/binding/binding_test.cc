// Tests of the binding layer inside an embedded interpreter: the paths that
// Python code cannot reach on purpose (panics, failing class creation) and the
// converters of classes that Python cannot construct yet.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "binding/binder.h"
#include "binding/class_object.h"
#include "binding/errors.h"
#include "binding/module_builder.h"
#include "common/panic.h"

namespace dravo::binding {
namespace {

// Takes the pending exception; returns "<class name>: <message>".
std::string take_error() {
  // Materialising turns a deferred error into an exception instance, so its class and str() can be
  // read. Classes of the builtins module are shown bare ("ValueError: x"); others are qualified
  // ("dravo_core.PanicException: x").
  PythonError error = PythonError::fetch();
  PyObject* instance = error.materialise();
  Ref text = Ref::steal(PyObject_Str(instance));
  PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(instance));
  Ref module = Ref::steal(PyObject_GetAttrString(type, "__module__"));
  Ref name = Ref::steal(PyObject_GetAttrString(type, "__qualname__"));
  std::string out = PyUnicode_AsUTF8(module.get());
  out = (out == "builtins" ? "" : out + ".") + PyUnicode_AsUTF8(name.get()) + ": ";
  out += PyUnicode_AsUTF8(text.get());
  return out;
}

// Restores the error as the pending exception and reads it back, so deferred and materialised
// errors are described through the same path.
std::string describe(PythonError error) {
  std::move(error).restore();
  return take_error();
}

// Each expression gets fresh globals holding the builtins and __name__ set to "embedded". Classes
// made by type() inside take that as their module, which is why the subclass case expects
// "embedded.Sub". A failed evaluation fails the test and returns an empty Ref.
Ref eval(const char* expression) {
  Ref globals = Ref::steal(PyDict_New());
  PyDict_SetItemString(globals.get(), "__builtins__", PyEval_GetBuiltins());
  Ref name = Ref::steal(PyUnicode_FromString("embedded"));
  PyDict_SetItemString(globals.get(), "__name__", name.get());
  Ref result = Ref::steal(PyRun_String(expression, Py_eval_input, globals.get(), globals.get()));
  EXPECT_TRUE(result) << expression;
  return result;
}

// guard must return a new reference on success, and null with a pending exception for every kind
// of failure.
TEST(Guard, ConvertsResultsErrorsAndPanics) {
  PyObject* ok = guard([]() -> PyResult<Ref> { return py_str("fine"); });
  ASSERT_NE(ok, nullptr);
  EXPECT_STREQ(PyUnicode_AsUTF8(ok), "fine");
  Py_DECREF(ok);

  struct Case {
    std::function<PyResult<Ref>()> body;
    std::string expected;
  };
  // The rows cover, in order: a returned error, an exception class defined by the module, a panic,
  // a standard-library exception, a thrown value that is not an exception, and an empty Ref
  // returned with nothing pending.
  Case cases[] = {
      {[]() -> PyResult<Ref> { return fail(lazy_value_error("bad value")); },
       "ValueError: bad value"},
      {[]() -> PyResult<Ref> { return fail(lazy_template_format_error("refused")); },
       "dravo_core.template_formatter.TemplateFormatError: refused"},
      {[]() -> PyResult<Ref> { panic("invariant broken"); },
       "dravo_core.PanicException: invariant broken"},
      {[]() -> PyResult<Ref> { throw std::runtime_error("from the standard library"); },
       "dravo_core.PanicException: from the standard library"},
      {[]() -> PyResult<Ref> { throw 42; }, "dravo_core.PanicException: native code failed"},
      {[]() -> PyResult<Ref> { return Ref(); },
       "SystemError: attempted to fetch exception but none was set"},
  };
  for (Case& c : cases) {
    EXPECT_EQ(guard(c.body), nullptr);
    EXPECT_EQ(take_error(), c.expected);
  }
  // PanicException derives from BaseException but not from Exception, so an `except Exception`
  // clause in Python code does not catch it.
  EXPECT_TRUE(PyType_IsSubtype(reinterpret_cast<PyTypeObject*>(panic_exception_type()),
                               reinterpret_cast<PyTypeObject*>(PyExc_BaseException)));
  EXPECT_FALSE(PyType_IsSubtype(reinterpret_cast<PyTypeObject*>(panic_exception_type()),
                                reinterpret_cast<PyTypeObject*>(PyExc_Exception)));
}

TEST(PythonError, FetchWithoutPendingExceptionIsSystemError) {
  EXPECT_EQ(describe(PythonError::fetch()),
            "SystemError: attempted to fetch exception but none was set");
}

TEST(ArgumentError, PrefixesOnlyExactTypeErrors) {
  EXPECT_EQ(describe(argument_error("x", lazy_type_error("boom"))),
            "TypeError: argument 'x': boom");
  EXPECT_EQ(describe(argument_error("x", lazy_value_error("boom"))), "ValueError: boom");
  EXPECT_EQ(describe(argument_error("x", lazy_overflow_error("big"))), "OverflowError: big");

  // A materialised TypeError keeps its cause; a subclass passes unchanged.
  PyErr_SetString(PyExc_TypeError, "inner");
  // Fetching an error that was set yields a materialised one, which exercises the rebuild path.
  // The KeyError cause attached here must carry over to the new TypeError.
  PythonError inner = PythonError::fetch();
  PyException_SetCause(inner.materialise(), eval("KeyError('root')").release());
  PythonError prefixed = argument_error("arg", std::move(inner));
  Ref cause = Ref::steal(PyException_GetCause(prefixed.materialise()));
  ASSERT_TRUE(cause);
  EXPECT_TRUE(PyErr_GivenExceptionMatches(cause.get(), PyExc_KeyError));
  EXPECT_EQ(describe(std::move(prefixed)), "TypeError: argument 'arg': inner");

  // A TypeError subclass is not an exact TypeError, so argument_error returns it untouched.
  Ref subclass = eval("type('Sub', (TypeError,), {})('kept')");
  PythonError sub = argument_error("arg", PythonError::from_instance(std::move(subclass)));
  EXPECT_EQ(describe(std::move(sub)), "embedded.Sub: kept");
}

// An expected text ending in ": " is matched as a prefix, because those messages are worded by the
// host rather than by this code.
struct ConversionCase {
  const char* value;  // a Python expression
  std::function<PythonError(PyObject*)> convert;  // the conversion's error
  // "<class>: <message>"; ending in ": " when the host words the message.
  std::string expected;
};

// If the conversion succeeds, the test fails, and a ValueError "<converted>" is returned so
// describe still has an error to print.
template <class T>
std::function<PythonError(PyObject*)> error_of(PyResult<T> (*convert)(PyObject*)) {
  return [convert](PyObject* value) {
    auto result = convert(value);
    EXPECT_FALSE(result.has_value());
    return result ? lazy_value_error("<converted>") : std::move(result).error();
  };
}

// 2**32 for u32, 256 for u8 and 2**31 for offset seconds all read in 64 bits and then exceed the
// target, so they get kOutOfRange. -1 for u32, 2**64 for usize and 2**63 for epoch seconds fail
// inside the host's conversion instead.
TEST(Converters, Errors) {
  ConversionCase cases[] = {
      {"2**32", error_of(extract_u32_arg),
       "OverflowError: out of range integral type conversion attempted"},
      {"-1", error_of(extract_u32_arg), "OverflowError: "},
      {"2**64", error_of(to_usize), "OverflowError: "},
      {"'x'", error_of(extract_u32_arg),
       "TypeError: argument 'nanosecond': "},
      {"2**31", error_of(extract_offset_seconds_arg),
       "OverflowError: out of range integral type conversion attempted"},
      {"2**63", error_of(extract_epoch_seconds_arg),
       "OverflowError: "},
      {"1.5", error_of(to_usize), "TypeError: "},
      {"256", error_of(to_u8), "OverflowError: out of range integral type conversion attempted"},
      {"[1, 2]", error_of(to_usize_pair), "TypeError: 'list' object cannot be cast as 'tuple'"},
      {"(1, 2, 3)", error_of(to_usize_pair),
       "ValueError: expected tuple of length 2, but got tuple of length 3"},
      {"''", error_of(to_char), "ValueError: expected a string of length 1"},
      {"'e\\u0301'", error_of(to_char), "ValueError: expected a string of length 1"},
      {"34", error_of(to_char), "TypeError: 'int' object cannot be cast as 'str'"},
      {"1", error_of(to_bool), "TypeError: 'int' object cannot be cast as 'bool'"},
      {"None", error_of(to_bool), "TypeError: 'NoneType' object cannot be cast as 'bool'"},
      {"{'a'}", error_of(to_string_vector),
       "TypeError: 'set' object cannot be cast as 'Sequence'"},
      {"'ab'", error_of(to_string_vector), "TypeError: Can't extract `str` to `Vec`"},
  };
  for (ConversionCase& c : cases) {
    Ref value = eval(c.value);
    std::string actual = describe(c.convert(value.get()));
    if (c.expected.ends_with(": ")) {
      EXPECT_TRUE(actual.starts_with(c.expected)) << c.value << " gave " << actual;
    } else {
      EXPECT_EQ(actual, c.expected) << c.value;
    }
  }
}

// True converts to 1 because bool is an int subclass. The emoji is a single code point, so it
// passes to_char. extract_str_arg returns UTF-8, so é comes back as two bytes.
TEST(Converters, Values) {
  EXPECT_EQ(*extract_epoch_seconds_arg(eval("-1").get()), -1);
  EXPECT_EQ(*extract_offset_seconds_arg(eval("-2**31").get()), INT32_MIN);
  EXPECT_EQ(*extract_u32_arg(eval("2**32 - 1").get()), UINT32_MAX);
  EXPECT_EQ(*to_usize(eval("True").get()), 1u);
  EXPECT_EQ(*to_usize(eval("__import__('operator').index(7)").get()), 7u);
  EXPECT_EQ(*to_char(eval("'\\U0001F600'").get()), U'\U0001F600');
  EXPECT_EQ(*to_usize_pair(eval("(3, 4)").get()), (std::pair<size_t, size_t>(3, 4)));
  EXPECT_EQ(*to_string_vector(eval("('a', 'b')").get()), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(*extract_str_arg(eval("'t\\u00e9'").get(), "time_zone"), "t\xC3\xA9");
  EXPECT_EQ(describe(extract_str_arg(Py_None, "time_zone").error()),
            "TypeError: argument 'time_zone': 'NoneType' object cannot be cast as 'str'");
}

// Exercises the tuple/dict overload, the form tp_new receives. Without kwargs, b stays unbound and
// get_or returns the fallback. A failed conversion is prefixed with the parameter name a.
TEST(Binder, BindsPositionalKeywordAndDefaults) {
  static constexpr auto kSig = signature("f()", 1, "a", "b");
  Ref args = eval("('x',)");
  Ref kwargs = eval("{'b': 'y'}");
  auto bound = bind(kSig, args.get(), kwargs.get());
  ASSERT_TRUE(bound);
  EXPECT_EQ(*bound->get(0, to_string), "x");
  EXPECT_EQ(*bound->get(1, to_string), "y");
  Ref only_a = eval("('x',)");
  auto partial = bind(kSig, only_a.get(), nullptr);
  ASSERT_TRUE(partial);
  EXPECT_FALSE(partial->given(1));
  EXPECT_EQ(*partial->get_or(1, to_string, std::string("default")), "default");
  EXPECT_EQ(describe(bound->get(0, to_bool).error()),
            "TypeError: argument 'a': 'str' object cannot be cast as 'bool'");
}

struct Record {
  std::string text;
};

// Only the terminating slot is listed; the instance size and deallocation come from the spec's own
// fields.
PyType_Slot record_slots[] = {{0, nullptr}};
// The doc begins with "Rec(text)" and a "--" line, from which the type's __text_signature__
// "(text)" is derived, as the test below checks.
const ClassSpec kRecordClass = {
    .name = "Rec",
    .doc = "Rec(text)\n--\n\nA record.",
    .basicsize = sizeof(Instance<Record>),
    .dealloc = &dealloc_instance<Record>,
    .slots = record_slots,
};
ClassCell record_cell;

// A ClassCell creates its type on the first get and returns the same object afterwards. wrap
// stores the Record in a new instance; borrow hands it back only after checking the object's type.
TEST(ClassObject, WrapAndBorrow) {
  PyTypeObject* cls = record_cell.get(kRecordClass);
  EXPECT_EQ(cls, record_cell.get(kRecordClass));
  EXPECT_STREQ(cls->tp_name, "builtins.Rec");
  auto object = wrap(cls, Record{"held"});
  ASSERT_TRUE(object);
  auto record = borrow<Record>(object->get(), cls, "Rec");
  ASSERT_TRUE(record);
  EXPECT_EQ((*record)->text, "held");
  EXPECT_EQ(describe(borrow<Record>(Py_None, cls, "Rec").error()),
            "TypeError: 'NoneType' object cannot be cast as 'Rec'");
  Ref signature = Ref::steal(PyObject_GetAttrString(reinterpret_cast<PyObject*>(cls),
                                                    "__text_signature__"));
  EXPECT_STREQ(PyUnicode_AsUTF8(signature.get()), "(text)");
}

// bool cannot be subclassed in Python, so creating BadBase fails.
PyTypeObject* bool_type() { return &PyBool_Type; }
const ClassSpec kBadBase = {.name = "BadBase", .base = bool_type};
ClassCell bad_base_cell;

// The attribute value is already a failure, so class creation fails after the type itself has been
// made.
Status failing_attributes(PyTypeObject* cls) {
  return set_class_attribute(cls, "broken", fail(lazy_value_error("cannot compute")));
}
const ClassSpec kBadAttribute = {.name = "BadAttribute",
                                 .init_class_attributes = failing_attributes};
ClassCell bad_attribute_cell;

// Both refusals surface as a PanicException naming the class, not as the underlying error.
TEST(ClassObject, RefusedClassIsAnInternalFailure) {
  EXPECT_EQ(guard([]() -> PyResult<Ref> {
              bad_base_cell.get(kBadBase);
              return py_none();
            }),
            nullptr);
  EXPECT_EQ(take_error(), "dravo_core.PanicException: failed to create type object for `BadBase`");
  EXPECT_EQ(guard([]() -> PyResult<Ref> {
              bad_attribute_cell.get(kBadAttribute);
              return py_none();
            }),
            nullptr);
  EXPECT_EQ(take_error(),
            "dravo_core.PanicException: failed to create type object for `BadAttribute`");
}

OnceCell recursive_cell;

// The inner get_or_init runs on the same cell while its outer initialisation is still in progress,
// and that is reported as a panic.
TEST(OnceCell, RecursiveCreationPanics) {
  EXPECT_EQ(guard([]() -> PyResult<Ref> {
              recursive_cell.get_or_init([] { return recursive_cell.get_or_init([] {
                return Py_NewRef(Py_None);
              }); });
              return py_none();
            }),
            nullptr);
  EXPECT_EQ(take_error(),
            "dravo_core.PanicException: recursive initialisation of a cached Python object");
}

// add_member appends each name to __all__ in insertion order. Once __all__ is replaced by a tuple,
// adding a member fails with the cast_error TypeError for 'list'.
TEST(ModuleBuilder, AllListOrderAndRefusal) {
  Ref module = Ref::steal(PyModule_New("m"));
  ASSERT_TRUE(add_member(module.get(), "b", Ref::borrow(Py_None)));
  ASSERT_TRUE(add_member(module.get(), "a", Ref::borrow(Py_True)));
  Ref all = Ref::steal(PyObject_GetAttrString(module.get(), "__all__"));
  Ref expected = eval("['b', 'a']");
  EXPECT_EQ(PyObject_RichCompareBool(all.get(), expected.get(), Py_EQ), 1);

  Ref tuple_all = eval("('x',)");
  PyObject_SetAttrString(module.get(), "__all__", tuple_all.get());
  Status refused = add_member(module.get(), "c", Ref::borrow(Py_None));
  ASSERT_FALSE(refused);
  EXPECT_EQ(describe(std::move(refused).error()),
            "TypeError: 'tuple' object cannot be cast as 'list'");
}

}  // namespace
}  // namespace dravo::binding

// The interpreter starts in isolated mode with its home fixed at build time, so environment
// settings do not affect the tests. It is finalised after all tests have run.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  PyConfig config;
  PyConfig_InitIsolatedConfig(&config);
  PyConfig_SetBytesString(&config, &config.home, DRAVO_PYTHON_HOME);
  PyStatus status = Py_InitializeFromConfig(&config);
  PyConfig_Clear(&config);
  if (PyStatus_Exception(status)) Py_ExitStatusException(status);
  int result = RUN_ALL_TESTS();
  Py_Finalize();
  return result;
}
