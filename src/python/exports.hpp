#pragma once
// The module-level export functions, for the exec step.
#include <Python.h>

#include <span>

namespace velmora::python {

// One definition per module function, in registration order; each outlives
// the module.
std::span<PyMethodDef> module_function_table();

}  // namespace velmora::python
