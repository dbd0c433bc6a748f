// The `safe_eval` submodule: the expression sandbox.
#include <string>

#include "binding/binder.h"
#include "binding/module_builder.h"
#include "binding/stack_room.h"
#include "sandbox/transform.h"

namespace dravo::binding {
namespace {

// One parameter, `source`, which is required.
constexpr auto kSafeEval = signature("safe_eval()", 1, "source");

// The module argument is unused. A non-str source returns its conversion error before any
// transform work starts.
PyResult<Ref> safe_eval(PyObject* /*module*/, const BoundArgs<1>& args) {
  DRAVO_ASSIGN_OR_RETURN(std::string_view source, args.get(0, to_str_view));
  // The text is copied into the returned str, so one buffer per thread
  // serves every call (released when a huge result made it large).
  thread_local std::string buffer;
  // The reference is taken here, on the calling thread, because the work below may run on another
  // thread whose own thread_local buffer would be a different string.
  std::string& text = buffer;  // this thread's, wherever the transform runs
  // A buffer that grew past 256 KiB is released after the copy; one at or below this size is kept
  // for the next call on the thread.
  constexpr size_t kKeptCapacity = 256 * 1024;
  // The stack needed is scaled from kParserStack by the source's byte length. If no stack that
  // large is available, MemoryError is returned and the transform never runs. The lambda makes no
  // Python API calls because it may run away from the interpreter lock.
  DRAVO_ASSIGN_OR_RETURN(auto written, with_stack_room(kParserStack, source.size(), [&] {
                           return sandbox::write_sandbox_source(source, text);
                         }));
  // A source the transform rejects becomes a SyntaxError carrying the transform's message.
  if (!written) return fail(lazy_syntax_error(std::move(written).error()));
  // The str is built before the buffer may be released, since py_str copies from text.
  PyResult<Ref> result = py_str(text);
  // Swapping with an empty string frees the storage, which clear() alone would keep.
  if (text.capacity() > kKeptCapacity) std::string().swap(text);
  return result;
}

// The first line followed by "--" is CPython's text signature form, so introspection reports
// safe_eval(source).
constexpr const char* kSafeEvalDoc =
    "safe_eval(source)\n--\n\n"
    "Transform a Python expression string to make it safe for evaluation.\n"
    "\n"
    "This function takes a Python expression string and transforms it into safe code\n"
    "by wrapping potentially unsafe operations (like variable access, function calls,\n"
    "attribute access, etc.) with sandboxed function calls.\n"
    "\n"
    "**Args:**\n"
    "\n"
    "- source (str): The Python expression string to transform.\n"
    "\n"
    "**Returns:**\n"
    "\n"
    "- str: The transformed Python expression as a string.\n"
    "\n"
    "**Raises:**\n"
    "\n"
    "- SyntaxError: If the input is not valid Python syntax or contains forbidden constructs.\n"
    "\n"
    "**Examples:**\n"
    "\n"
    "    >>> safe_eval(\"my_var + 1\")\n"
    "    'variable(\"my_var\") + 1'\n"
    "\n"
    "    >>> safe_eval(\"lambda x: x + my_var\")\n"
    "    'lambda x: x + variable(\"my_var\")'\n"
    "\n"
    "**Transformations:**\n"
    "\n"
    "The following transformations are applied to make expressions safe for evaluation:\n"
    "\n"
    "1. **Variable access** - `my_var` \u2192 `variable(\"my_var\")`\n"
    "2. **Function calls** - `foo(1, 2, a=3, *args, **kwargs)` \u2192 "
    "`call(foo, 1, 2, a=x, *args, **kwargs)`\n"
    "3. **Attribute access** - `obj.attr` \u2192 `attribute(obj, \"attr\")`\n"
    "4. **Subscript access** - `obj[key]` \u2192 `subscript(obj, key)`\n"
    "5. **Walrus operator** - `(x := value)` \u2192 `assign(\"x\", value)`\n"
    "\n"
    "Because of the changes above, we also need to transform:\n"
    "\n"
    "6. **Slice notation** - `obj[1:10:2]` \u2192 `subscript(obj, slice(1, 10, 2))`\n"
    "   - Because slice syntax is valid only inside square brackets.\n"
    "7. **F-strings** - `f\"Hello {price!r:.2f}\"` \u2192 "
    "`format(\"Hello {}\", (variable(\"price\"), \"r\", \".2f\"))`\n"
    "   - To avoid issues with quote escaping and enable error reporting\n"
    "8. **T-strings** - `t\"Hello {name!r:>10}\"` \u2192 "
    "`template(\"Hello \", interpolation(variable(\"name\"), \"expr\", \"r\", \">10\"))`\n"
    "   - To avoid issues with quote escaping";

// Static storage is needed because the function object created from this definition keeps a
// pointer to it.
PyMethodDef safe_eval_def = fastcall_method<kSafeEval, safe_eval>("safe_eval", kSafeEvalDoc);

}  // namespace

// Adds safe_eval as a module attribute and appends its name to `__all__`.
Status add_safe_eval_members(PyObject* module) { return add_function(module, &safe_eval_def); }

}  // namespace dravo::binding
