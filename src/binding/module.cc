// The module's init function: `_native` is built once per process, in the
// first interpreter that imports it, and assembles the five submodules.
#include <atomic>
#include <cstdint>

#include "binding/binder.h"
#include "binding/errors.h"
#include "binding/module_builder.h"
#include "binding/once_cell.h"

namespace dravo::binding {
namespace {

// The module has no per-module state (size 0), no module-level methods and no slots. All of its
// members are added by init_native_module.
PyModuleDef native_module_def = {
    PyModuleDef_HEAD_INIT,
    "_native",
    "The native core of dravo_core: one Python interface that brings all native\n"
    "components together and exposes each of them as a submodule.\n"
    "\n"
    "The name of the init function (PyInit__native) must equal the module name\n"
    "set in the package's build configuration.",
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// -1 means that no interpreter has imported the module yet. The first importer's ID is stored
// here.
std::atomic<int64_t> owner_interpreter{-1};
OnceCell module_cell;

struct Submodule {
  const char* name;
  Status (*add_members)(PyObject* module);
};

// The submodules are created and filled in this order. A failure in one leaves the later ones out.
constexpr Submodule kSubmodules[] = {
    {"html_transform", add_html_transform_members},
    {"i18n", add_i18n_members},
    {"safe_eval", add_safe_eval_members},
    {"template_formatter", add_template_formatter_members},
    {"template_parser", add_template_parser_members},
};

// Fills the freshly created `_native` module.
Status init_native_module(PyObject* module) {
  for (const Submodule& submodule : kSubmodules) {
    // The child's name is read back from the new module object and used as its attribute name on
    // `_native`.
    DRAVO_ASSIGN_OR_RETURN(Ref child, checked(PyModule_New(submodule.name)));
    DRAVO_ASSIGN_OR_RETURN(Ref name, checked(PyModule_GetNameObject(child.get())));
    DRAVO_ASSIGN_OR_RETURN(std::string_view name_text, to_str_view(name.get()));
    DRAVO_TRY(add_member(module, std::string(name_text).c_str(), Ref::borrow(child.get())));
    DRAVO_TRY(submodule.add_members(child.get()));
  }
  return {};
}

// Creates and fills the module; null with the exception set on failure.
PyObject* build_module() {
  Ref module = Ref::steal(PyModule_Create2(&native_module_def, 1013));
  if (!module) return nullptr;
  Status status = init_native_module(module.get());
  if (!status) {
    std::move(status).error().restore();
    return nullptr;
  }
  return module.release();
}

PyResult<Ref> import_native_module() {
  int64_t id = PyInterpreterState_GetID(PyInterpreterState_Get());
  if (id == -1) return fetch_error();
  int64_t expected = -1;
  // The compare-exchange lets the first caller claim ownership, and later calls from that same
  // interpreter pass through. For example, if interpreter 0 imports first and interpreter 3
  // imports later, `expected` comes back as 0, which is not 3, so interpreter 3 gets an
  // ImportError.
  if (!owner_interpreter.compare_exchange_strong(expected, id) && expected != id) {
    return fail(PythonError(
        [] { return PyExc_ImportError; },
        "the _native module does not support sub-interpreters: it can only be imported "
        "once per process, by the first interpreter that imports it"));
  }
  // build_module reports failure as null with the exception set, which fetch_error then picks up.
  PyObject* module = module_cell.get_or_init(build_module);
  if (!module) return fetch_error();
  return Ref::borrow(module);
}

}  // namespace
}  // namespace dravo::binding

// Going through guard means that any C++ exception raised during init becomes the panic exception
// instead of crossing into the interpreter.
PyMODINIT_FUNC PyInit__native() {
  return dravo::binding::guard([] { return dravo::binding::import_native_module(); });
}
