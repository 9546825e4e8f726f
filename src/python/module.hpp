#pragma once
#include <Python.h>

namespace velmora::python {

// The module definition of `_velmora_pptx`: multi-phase initialisation with
// one exec step that adds the classes, exceptions and constants.
PyModuleDef* module_definition();

}  // namespace velmora::python
