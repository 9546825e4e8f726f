// The one exported symbol of the extension module.
#include <Python.h>

#include "python/module.hpp"

PyMODINIT_FUNC PyInit__velmora_pptx() { return PyModuleDef_Init(velmora::python::module_definition()); }
