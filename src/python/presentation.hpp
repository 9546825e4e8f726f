#pragma once
// The method table of `Presentation`. Each method joins the class with one
// line in `presentation_bindings` (presentation.cpp) once the engine behind
// it exists; its docstring, text signature, calling convention and borrow
// come from the signature table.
#include <Python.h>

#include <span>
#include <string_view>
#include <vector>

namespace velmora::python {

struct MethodBinding {
  std::string_view name;
  PyCFunction function;  // METH_NOARGS form for methods without parameters
};

// PyMethodDef entries (terminated) for the bindings, in order. Throws
// std::logic_error for a name the signature table does not know.
std::vector<PyMethodDef> build_method_table(std::span<const MethodBinding> bindings);

// The method table of `Presentation`, built once; null when the class has
// no methods yet.
PyMethodDef* presentation_method_table();

}  // namespace velmora::python
