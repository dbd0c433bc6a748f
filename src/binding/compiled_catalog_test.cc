// CompiledCatalog from Python's side, inside the embedded interpreter: only a
// compile makes instances, so the tests make one the way the compiler does.
#include "binding/compiled_catalog.h"

#include <gtest/gtest.h>

#include <string>

#include "binding/errors.h"
#include "catalog/catalog_test_support.h"

namespace dravo::binding {
namespace {

// Date, time and date-time profiles at medium (times: short) length, one
// per input mode, and one date-time profile that names the zone.
void add_temporal_profiles(i18n::FormatRegistrySpec& formats) {
  using i18n::InputMode;
  using i18n::TemporalLength;
  // The "d", "t" and "dt" profiles take strict text input and the "_seg" ones take segments. The
  // parse tests depend on this, because parsing with a profile of the other mode raises
  // I18N_DATE_INPUT_MODE.
  constexpr auto kText = InputMode::kStrictText;
  constexpr auto kSegments = InputMode::kSegments;
  formats.date["d"] = {TemporalLength::kMedium, i18n::DateInputProfile{kText, std::nullopt}};
  formats.date["d_seg"] = {TemporalLength::kMedium, i18n::DateInputProfile{kSegments, std::nullopt}};
  formats.time["t"] = {TemporalLength::kShort, i18n::TimeInputProfile{kText}};
  formats.time["t_seg"] = {TemporalLength::kShort, i18n::TimeInputProfile{kSegments}};
  formats.datetime["dt"] = {TemporalLength::kMedium, i18n::TimeZoneNameStyle::kNone,
                            i18n::DateTimeInputProfile{kText, std::nullopt}};
  formats.datetime["dt_seg"] = {TemporalLength::kMedium, i18n::TimeZoneNameStyle::kNone,
                                i18n::DateTimeInputProfile{kSegments, std::nullopt}};
  // "dt_zone" has no input profile, so parse_datetime_json raises I18N_DATETIME_INPUT_MODE for it.
  // Its kShort zone name style is what adds "EST" to the formatted output.
  formats.datetime["dt_zone"] = {TemporalLength::kMedium, i18n::TimeZoneNameStyle::kShort,
                                 std::nullopt};
}

// The build is deterministic: AttributesAndArtifact calls it a second time and expects
// artifact_json() to return exactly this text. It makes one default number profile "plain", the
// temporal profiles and one "en" artifact with two messages, and the manifest maps public ids to
// those messages.
std::string artifact_text() {
  i18n::CompileResult result;
  result.formats.number["plain"] = {};
  add_temporal_profiles(result.formats);
  result.artifacts["en"] = "dravo-1 = Hello, { DRAVO_TEXT($name) }!\ndravo-2 = Plain\n";
  // "hello" declares one parameter "name" of type "str", matching the args_json
  // {"name":["str","Ann"]} used by FormatAndResolve.
  result.manifest["en"]["hello"] = i18n::testing::entry_for("en", "dravo-1", {{"name", "str"}});
  result.manifest["en"]["plain"] = i18n::testing::entry_for("en", "dravo-2");
  return i18n::testing::sealed_text(std::move(result));
}

// This follows the compiler's own path: load the text into a runtime, then hand both the text and
// the runtime to new_compiled_catalog. EXPECT records a failure but does not stop the test.
Ref catalog() {
  const std::string text = artifact_text();
  auto runtime = i18n::load_compiled_artifact(text);
  EXPECT_TRUE(runtime);
  auto object = new_compiled_catalog(text, std::move(*runtime));
  EXPECT_TRUE(object);
  return std::move(*object);
}

// A null object, such as the result of a call that raised, gives "<error>". The UTF-8 pointer
// belongs to `text`, but it is copied into the returned std::string before `text` is released.
std::string text_of(PyObject* object) {
  if (!object) return "<error>";
  Ref text = Ref::steal(PyObject_Str(object));
  return PyUnicode_AsUTF8(text.get());
}

// Calls a method with keyword arguments given as a dict literal in Python.
Ref call(PyObject* self, const char* method, const char* args_python) {
  // A fresh globals dict with builtins is made for each call, so the evaluated expression sees
  // only `catalog`. On an exception PyRun_String returns null and leaves the error pending for
  // raised().
  Ref globals = Ref::steal(PyDict_New());
  PyDict_SetItemString(globals.get(), "__builtins__", PyEval_GetBuiltins());
  PyDict_SetItemString(globals.get(), "catalog", self);
  // For example, method "format" with "'en', 'plain'" evaluates "catalog.format('en', 'plain')".
  // Py_eval_input allows only a single expression.
  std::string code = std::string("catalog.") + method + "(" + args_python + ")";
  return Ref::steal(PyRun_String(code.c_str(), Py_eval_input, globals.get(), globals.get()));
}

// The raised exception's class name and str, clearing it.
std::string raised() {
  // This may only run while an exception is pending. Fetching clears the indicator, and
  // normalising makes `value` an instance whose class name can be read.
  PyObject *type, *value, *traceback;
  PyErr_Fetch(&type, &value, &traceback);
  PyErr_NormalizeException(&type, &value, &traceback);
  std::string out = std::string(reinterpret_cast<PyTypeObject*>(type)->tp_name) + ": " + text_of(value);
  // I18nCompileError instances carry `code`, which is appended as "[I18N_OUTPUT_MISSING]";
  // TypeError has no such attribute.
  if (PyObject_HasAttrString(value, "code")) {
    Ref code = Ref::steal(PyObject_GetAttrString(value, "code"));
    out += " [" + text_of(code.get()) + "]";
  }
  Py_XDECREF(type);
  Py_XDECREF(value);
  Py_XDECREF(traceback);
  return out;
}

// Only the length of revision (64 characters) is checked, not its content. schema_version is
// expected to print as "1".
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
  // resolve_json reports the selected locale, layer, path and fallback beside the text. The exact
  // JSON, key order included, is asserted.
  EXPECT_EQ(text_of(call(c.get(), "resolve_json", "locale='en', message_id='plain'").get()),
            R"({"text":"Plain","requested_locale":"en","selected_locale":"en","owner":"app",)"
            R"("owner_source_locale":"en","selected_layer":"base","selected_path":"app/en.ftl",)"
            R"("used_fallback":false})");
  // Only the first 50 characters are compared, which covers the segment list and the start of the
  // metadata.
  EXPECT_EQ(text_of(call(c.get(), "resolve_rich_json", "'en', 'plain', '{}', '[]'").get()).substr(0, 50),
            R"({"segments":[{"type":"text","value":"Plain"}],"req)");
  // German grouping and a decimal comma apply even though no "de" artifact exists. Number
  // formatting needs only the profile and a locale, not a compiled message.
  EXPECT_EQ(text_of(call(c.get(), "format_number", "'de', 'plain', '1234.5'").get()), "1.234,5");
}

// rfind(prefix, 0) == 0 is a prefix test, so only the start of the TypeError text is fixed. None
// for args_json and an int attribute are type errors, while a locale without output or an unknown
// profile raise I18nCompileError with its code.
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
}

// A call's str, or the exception it raised (class: message [code]).
std::string outcome(PyObject* self, const char* method, const char* args_python) {
  // Either the str of the result or the raised exception comes back, so one expected string can
  // describe a success or a failure.
  Ref result = call(self, method, args_python);
  return result ? text_of(result.get()) : raised();
}

struct MethodCase {
  const char* method;
  const char* args;
  std::string expected;
};

// All cases share one catalog. Streaming the method and arguments into the assertion names the
// failing case.
void expect_outcomes(std::initializer_list<MethodCase> cases) {
  Ref c = catalog();
  for (const MethodCase& item : cases) {
    EXPECT_EQ(outcome(c.get(), item.method, item.args), item.expected)
        << item.method << "(" << item.args << ")";
  }
}

// 1900 is not a leap year, so day 29 fails the range check 1..=28. Month 256 fails earlier, at
// integer conversion, with OverflowError. Nanosecond 4294967295 still converts and is then
// rejected by range, while 4294967296 already overflows the conversion.
TEST(CompiledCatalogBinding, FormatDatesAndTimes) {
  expect_outcomes({
      {"format_date", "'en', 'd', 1987, 11, 23", "Nov 23, 1987"},
      {"format_date", "locale='en', profile='d', year=2024, month=2, day=29", "Feb 29, 2024"},
      {"format_date", "'en', 'd', 1900, 2, 29",
       "I18nCompileError: The day = 29 argument is out of range 1..=28 [I18N_DATE_VALUE]"},
      {"format_date", "'en', 'D', 1987, 11, 23",
       "I18nCompileError: unknown date format profile \"D\" [I18N_FORMAT_PROFILE_UNKNOWN]"},
      {"format_date", "'en', 'd', 1987, 256, 23",
       "OverflowError: out of range integral type conversion attempted"},
      {"format_date", "'en', 'd', '1987', 11, 23",
       "TypeError: argument 'year': 'str' object cannot be interpreted as an integer"},
      {"format_time", "'en', 't', 13, 47, 0, 0", "1:47\u202fPM"},
      {"format_time", "'en', 't', 13, 47, 61, 0",
       "I18nCompileError: The Second = 61 argument is out of range 0..=60 [I18N_TIME_VALUE]"},
      {"format_time", "'en', 't', 13, 47, 0, 4294967295",
       "I18nCompileError: The Nanosecond = 4294967295 argument is out of range 0..=999999999 "
       "[I18N_TIME_VALUE]"},
      {"format_time", "'en', 't', 13, 47, 0, 4294967296",
       "OverflowError: out of range integral type conversion attempted"},
      {"format_time", "'en', 't', 13, 47, 0, None",
       "TypeError: argument 'nanosecond': 'NoneType' object cannot be interpreted as an integer"},
  });
}

// -18000 seconds is -05:00, giving EST. 64801 seconds is one second beyond the ±18:00:00 limit.
// 2**31 overflows the offset's conversion, and a float epoch is a TypeError rather than being
// truncated.
TEST(CompiledCatalogBinding, FormatDatetimeZoneArguments) {
  expect_outcomes({
      // Without a zone name the zone arguments are converted, never examined.
      {"format_datetime", "'en', 'dt', 1987, 11, 23, 13, 47, 59, 0, 'Not/AZone', 100000, 0",
       "Nov 23, 1987, 1:47:59\u202fPM"},
      {"format_datetime",
       "'en', 'dt_zone', 2024, 1, 15, 13, 47, 59, 0, 'America/New_York', -18000, 1705344479",
       "Jan 15, 2024, 1:47:59\u202fPM EST"},
      {"format_datetime",
       "'en', 'dt_zone', 1987, 11, 23, 13, 47, 59, 0, 'Europe/Berlin', 64801, 564670079",
       "I18nCompileError: invalid UTC offset: The time zone offset was invalid. Must be within "
       "\u00b118:00:00. [I18N_TIME_ZONE_OFFSET]"},
      {"format_datetime", "'en', 'dt', 1987, 13, 23, 13, 47, 59, 0, 'UTC', 0, 0",
       "I18nCompileError: The month = 13 argument is out of range 1..=12 [I18N_DATETIME_VALUE]"},
      {"format_datetime", "'en', 'dt', 1987, 11, 23, 13, 47, 59, 0, None, 0, 0",
       "TypeError: argument 'time_zone': 'NoneType' object cannot be cast as 'str'"},
      {"format_datetime", "'en', 'dt', 1987, 11, 23, 13, 47, 59, 0, 'UTC', 2**31, 0",
       "OverflowError: out of range integral type conversion attempted"},
      {"format_datetime", "'en', 'dt', 1987, 11, 23, 13, 47, 59, 0, 'UTC', 0, 1.5",
       "TypeError: argument 'epoch_seconds': 'float' object cannot be interpreted as an integer"},
      {"format_datetime", "'en', 'dt', 1987, 11, 23, 13, 47, 59, 0, 'UTC', 0",
       "TypeError: CompiledCatalog.format_datetime() missing 1 required positional argument: "
       "'epoch_seconds'"},
  });
}

// Incomplete input is not an exception: it returns JSON with state "incomplete", a null value and
// an error code. Segment parsing accepts "Nov" as a month and None for an optional second, but a
// missing day period or a missing second fails. A non-str segment, a wrong input mode or an
// invalid locale raise.
TEST(CompiledCatalogBinding, ParseDatesAndTimes) {
  const std::string date = R"({"state":"valid","value":{"year":1987,"month":11,"day":23},"error":null})";
  const std::string time =
      R"({"state":"valid","value":{"hour":13,"minute":47,"second":0,"nanosecond":0},"error":null})";
  const std::string datetime =
      R"({"state":"valid","value":{"year":1987,"month":11,"day":23,"hour":13,"minute":47,)"
      R"("second":59,"nanosecond":0},"error":null})";
  expect_outcomes({
      {"parse_date_json", "'en', 'd', 'Nov 23, 1987'", date},
      {"parse_date_json", "'en', 'd', 'Nov 23'",
       R"({"state":"incomplete","value":null,"error":"unfinished_date_separator"})"},
      {"parse_date_json", "'en', 'd_seg', 'Nov 23, 1987'",
       "I18nCompileError: date format profile \"d_seg\" does not declare strict_text input "
       "[I18N_DATE_INPUT_MODE]"},
      {"parse_date_json", "'en', 'd', None",
       "TypeError: argument 'input': 'NoneType' object cannot be cast as 'str'"},
      {"parse_date_segments_json", "'en', 'd_seg', '1987', 'Nov', '23'", date},
      {"parse_date_segments_json", "'en', 'd_seg', '1987', '11', None",
       "TypeError: argument 'day': 'NoneType' object cannot be cast as 'str'"},
      {"parse_time_json", "'en', 't', '1:47\u202fPM'", time},
      {"parse_time_json", "'x_1', 't', '1:47'",
       "I18nCompileError: invalid format locale \"x_1\": The given language subtag is invalid "
       "[I18N_FORMAT_LOCALE]"},
      {"parse_time_segments_json", "'en', 't_seg', '1', '47', None, 'PM'", time},
      {"parse_time_segments_json", "'en', 't_seg', '1', '47', None, None",
       R"({"state":"incomplete","value":null,"error":"missing_day_period"})"},
      {"parse_time_segments_json", "'en', 't_seg', '1', '47', 0, 'PM'",
       "TypeError: argument 'second': 'int' object cannot be cast as 'str'"},
      {"parse_time_segments_json", "'en', 't_seg', '1', '47', None",
       "TypeError: CompiledCatalog.parse_time_segments_json() missing 1 required positional "
       "argument: 'day_period'"},
      {"parse_datetime_json", "'en', 'dt', 'Nov 23, 1987, 1:47:59\u202fPM'", datetime},
      {"parse_datetime_json", "'en', 'dt_zone', 'Nov 23, 1987, 1:47:59\u202fPM'",
       "I18nCompileError: datetime format profile \"dt_zone\" does not declare an input mode "
       "[I18N_DATETIME_INPUT_MODE]"},
      {"parse_datetime_segments_json", "'en', 'dt_seg', '1987', '11', '23', '1', '47', '59', 'PM'",
       datetime},
      {"parse_datetime_segments_json", "'en', 'dt_seg', '1987', '11', '23', '1', '47', None, 'PM'",
       R"({"state":"incomplete","value":null,"error":"missing_second"})"},
  });
}

}  // namespace
}  // namespace dravo::binding
