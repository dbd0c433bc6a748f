// Placeholder entry point; the real module assembly replaces this file.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

static PyModuleDef native_module = {PyModuleDef_HEAD_INIT, "_native", nullptr, 0,
                                    nullptr, nullptr, nullptr, nullptr, nullptr};

PyMODINIT_FUNC PyInit__native() { return PyModule_Create(&native_module); }
